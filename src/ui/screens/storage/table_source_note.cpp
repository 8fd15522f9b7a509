#include "screens/storage/table_source_note.h"

#include "kit/label.h"
#include "kit/outline_button.h"
#include "platform/elevated_run.h"
#include "theme.h"

#include <QCoreApplication>
#include <QHBoxLayout>

namespace quenra::ui {

TableSourceNote::TableSourceNote(std::function<QStringList()> restartArgs, QWidget *parent)
    : QWidget(parent), m_args(std::move(restartArgs)) {
    setObjectName(QStringLiteral("tableSourceNote"));
    m_text = new Label(QString(), 12, 400, Palette::textSmall, this);
    m_text->setObjectName(QStringLiteral("tableSourceText"));
    m_text->setWordWrap(true);
    m_restart = new OutlineButton(QStringLiteral("Restart as administrator"), QStringLiteral("security"),
                                  Palette::accentLight, {}, this);
    m_restart->setObjectName(QStringLiteral("restartAsAdmin"));
    m_restart->setOnTap([this] {
        const QString problem = platform::relaunchElevated(m_args ? m_args() : QStringList());
        if (problem.isEmpty()) {
            // The elevated copy takes over the window and the data folder.
            QCoreApplication::quit();
            return;
        }
        m_text->setText(QStringLiteral("Could not restart as administrator: %1").arg(problem));
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_text, 1);
    row->addWidget(m_restart);
    setVisible(false);
}

void TableSourceNote::showSource(const ListingSource &source) {
    m_restart->setVisible(!source.fromTable && source.rightsMissing);
    if (source.fromTable)
        m_text->setText(source.note());
    else if (source.rightsMissing)
        m_text->setText(QStringLiteral("Measured folder by folder: reading the drive's file table at once needs "
                                       "administrator rights."));
    else if (!source.problem.isEmpty())
        m_text->setText(QStringLiteral("Measured folder by folder: %1.").arg(source.problem));
    else
        m_text->setText(QString());
    setVisible(!m_text->text().isEmpty());
}

QStringList TableSourceNote::reopenArgs(const QString &destination, const QString &root) {
    return {QStringLiteral("--restarted"), QStringLiteral("--open"), destination, QStringLiteral("--root"), root};
}

} // namespace quenra::ui
