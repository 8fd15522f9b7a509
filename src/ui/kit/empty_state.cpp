/*
 * Stacks a glyph, a title and a subtitle between two equal stretches, which keep the group in the
 * middle. The texts given at construction stay stored beside the labels that show them. That lets
 * setProblem borrow the title label for a problem and later restore the usual look by itself.
 */
#include "kit/empty_state.h"

#include "glyph.h"
#include "kit/label.h"
#include "theme.h"

#include <QVBoxLayout>

namespace quenra::ui {

// Fills in only the colours, as sizes and weight have initialisers in the struct. A Style made
// without this call holds invalid colours until they are set.
EmptyState::Style EmptyState::defaultStyle() {
    Style s;
    s.glyphColor = Palette::withOpacity(Palette::textSmall, 0.3);
    s.titleColor = Palette::textMedium;
    s.subtitleColor = Palette::textSmall;
    return s;
}

EmptyState::EmptyState(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : EmptyState(icon, title, subtitle, defaultStyle(), parent) {}

EmptyState::EmptyState(const QString &icon, const QString &title, const QString &subtitle, const Style &style,
                       QWidget *parent)
    : QWidget(parent), m_title(title), m_subtitle(subtitle) {
    setObjectName(QStringLiteral("emptyState"));
    m_titleColor = style.titleColor;
    auto *titleLabel = m_titleLabel =
        new Label(title, style.titlePx, style.titleWeight, style.titleColor, this);
    titleLabel->setObjectName(QStringLiteral("emptyTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    auto *subtitleLabel = m_subtitleLabel =
        new Label(subtitle, style.subtitlePx, 400, style.subtitleColor, this);
    subtitleLabel->setAlignment(Qt::AlignCenter);
    subtitleLabel->setWordWrap(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new GlyphLabel(icon, style.glyphSize, style.glyphColor, this), 0, Qt::AlignHCenter);
    // Adds to the column's own spacing, so the glyph stands further from the title than the
    // subtitle does.
    column->addSpacing(8);
    column->addWidget(titleLabel);
    column->addWidget(subtitleLabel);
    column->addStretch(1);
}

void EmptyState::setProblem(const QString &problem) {
    const bool shown = !problem.isEmpty();
    m_titleLabel->setText(shown ? problem : m_title);
    m_titleLabel->setColor(shown ? Palette::softRed : m_titleColor);
    // When the problem clears, the subtitle returns only if it has text, as a hidden label takes
    // no room in the column.
    m_subtitleLabel->setVisible(!shown && !m_subtitle.isEmpty());
}

} // namespace quenra::ui
