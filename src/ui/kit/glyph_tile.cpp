/*
 * Builds a card that owns its layout and glyph, so deleting the card frees all of them; zero
 * margins leave the 18-pixel glyph the whole square to centre in.
 */
#include "kit/glyph_tile.h"

#include "glyph.h"
#include "kit/card.h"
#include "theme.h"

#include <QHBoxLayout>

namespace quenra::ui {

QWidget *glyphTile(const QString &icon, const QColor &color, QWidget *parent) {
    auto *tile = new Card(Palette::withOpacity(color, 0.15), Qt::transparent, 8, parent);
    tile->setFixedSize(36, 36);
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new GlyphLabel(icon, 18, color, tile), 0, Qt::AlignCenter);
    return tile;
}

} // namespace quenra::ui
