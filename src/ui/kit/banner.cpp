/*
 * Builds a notice from a single colour, faint in the fill and stronger in the border.
 */
#include "kit/banner.h"

#include "glyph.h"
#include "kit/label.h"
#include "theme.h"

#include <QHBoxLayout>

namespace quenra::ui {

Banner::Banner(const QString &icon, const QString &text, const QColor &color, QWidget *parent)
    : Card(Palette::withOpacity(color, 0.08), Palette::withOpacity(color, 0.3), 10, parent), m_text(text) {
    auto *label = new Label(text, 12, 500, color, this);
    label->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new GlyphLabel(icon, 18, color, this), 0, Qt::AlignVCenter);
    // Only the label stretches, so it takes the width the glyph leaves and wraps within it.
    row->addWidget(label, 1);
}

} // namespace quenra::ui
