#include "kit/path_field.h"

#include "fs/path_text.h"
#include "glyph.h"
#include "kit/text_button.h"
#include "kit/toast.h"
#include "theme.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>

namespace quenra::ui {

PathField::PathField(const QString &text, const QString &hint, const QString &pickerTitle, QWidget *parent)
    : Card(Palette::surface, Palette::controlOutline, 10, parent), m_edit(new QLineEdit(text, this)),
      m_pickerTitle(pickerTitle) {
    setFixedHeight(Metrics::buttonHeight);
    m_edit->setObjectName(QStringLiteral("pathEdit"));
    m_edit->setPlaceholderText(hint);
    m_edit->setFrame(false);
    m_edit->setFont(AppTheme::font(13));
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::textMedium);
    pal.setColor(QPalette::PlaceholderText, Palette::textSmall);
    m_edit->setPalette(pal);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));

    auto *browse = m_browse = new TextButton(QStringLiteral("Browse"), Palette::accentLight, 12, 600, this);
    browse->setObjectName(QStringLiteral("browseButton"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 6, 0);
    row->setSpacing(8);
    row->addWidget(new GlyphLabel(QStringLiteral("folder"), 18, Palette::textSmall, this), 0,
                   Qt::AlignVCenter);
    row->addWidget(m_edit, 1);
    row->addWidget(browse, 0, Qt::AlignVCenter);

    m_picker = [](QWidget *parent, const QString &title, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    connect(browse, &QAbstractButton::clicked, this, &PathField::browse);
    connect(m_edit, &QLineEdit::textChanged, this, &PathField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_submit && m_submit->isVisible() && m_submit->isEnabled())
            m_submit->click();
    });
    // The ring goes round the whole field, which draws the input's frame.
    m_edit->setProperty("focusRingOnParent", true);
    setProperty("focusRingRadius", 10);
}

QString PathField::text() const {
    return m_edit->text();
}

void PathField::setText(const QString &text) {
    m_edit->setText(text);
}

std::optional<QString> PathField::takeRoot() {
    // A path copied from Explorer ("Copy as path") comes in double quotes, which no folder name
    // can hold on Windows: the one change made to what was typed.
    QString typed = m_edit->text();
    if (typed.size() >= 2 && typed.startsWith(u'"') && typed.endsWith(u'"'))
        typed = typed.mid(1, typed.size() - 2);
    const fs::TypedRoot root = fs::typedRoot(typed, false);
    if (!root.error.isEmpty()) {
        Toast::show(this, root.error, Palette::red);
        return std::nullopt;
    }
    if (!root.path.isEmpty() && root.path != m_edit->text())
        m_edit->setText(root.path);
    return root.path;
}

void PathField::setBrowseVisible(bool visible) {
    m_browse->setVisible(visible);
}

void PathField::browse() {
    const QString chosen = m_picker(this, m_pickerTitle, m_edit->text());
    if (!chosen.isEmpty())
        m_edit->setText(QDir::toNativeSeparators(chosen));
}

} // namespace quenra::ui
