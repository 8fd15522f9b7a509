#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace quenra::ui {

// A glyph on a rounded tile of its colour at low opacity, 36 px square: the mark at the start
// of a card's row.
QWidget *glyphTile(const QString &icon, const QColor &color, QWidget *parent = nullptr);

} // namespace quenra::ui
