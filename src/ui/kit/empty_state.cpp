/*
 * Builds a centred column of glyph, title and subtitle, and switches its text between the usual
 * wording and a problem message. The usual wording is kept in members apart from the labels, so a
 * problem can cover it and clearing the problem brings back the latest one.
 */
#include "kit/empty_state.h"

#include "glyph.h"
#include "kit/label.h"
#include "theme.h"

#include <QVBoxLayout>

namespace quenra::ui {

EmptyState::EmptyState(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), m_title(title), m_subtitle(subtitle) {
    setObjectName(QStringLiteral("emptyState"));
    auto *titleLabel = m_titleLabel = new Label(title, 18, 600, Palette::textMedium, this);
    titleLabel->setObjectName(QStringLiteral("emptyTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    auto *subtitleLabel = m_subtitleLabel =
        new Label(subtitle, 13, 400, Palette::textSmall, this);
    subtitleLabel->setAlignment(Qt::AlignCenter);
    subtitleLabel->setWordWrap(true);
    // Hidden when empty, so that the column keeps no row or spacing for it.
    subtitleLabel->setVisible(!subtitle.isEmpty());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new GlyphLabel(icon, 64, Palette::withOpacity(Palette::textSmall, 0.3), this), 0,
                      Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(titleLabel);
    column->addWidget(subtitleLabel);
    column->addStretch(1);
}

void EmptyState::setTitle(const QString &title) {
    m_title = title;
    // While a problem shows, the new title is only stored; setProblem with an empty text puts it
    // on the label.
    if (m_problem.isEmpty())
        m_titleLabel->setText(title);
}

void EmptyState::setSubtitle(const QString &subtitle) {
    m_subtitle = subtitle;
    // Safe under a problem too, as the label is hidden then. setProblem only toggles its
    // visibility and relies on this text being current.
    m_subtitleLabel->setText(subtitle);
    m_subtitleLabel->setVisible(m_problem.isEmpty() && !subtitle.isEmpty());
}

void EmptyState::setProblem(const QString &problem) {
    m_problem = problem;
    const bool shown = !problem.isEmpty();
    m_titleLabel->setText(shown ? problem : m_title);
    m_titleLabel->setColor(shown ? Palette::softRed : Palette::textMedium);
    m_subtitleLabel->setVisible(!shown && !m_subtitle.isEmpty());
}

} // namespace quenra::ui
