#pragma once

#include <QList>
#include <QRectF>

#include <vector>

namespace quenra::ui {

// Squarified treemap layout: rectangles whose areas are proportional to the sizes, tiling the
// area with no gap or overlap, as close to squares as rows laid along the shorter side allow.
class TreemapLayout {
public:
    // One rectangle per size, in the same order. Sizes must be largest first; those of 0 or
    // less get an empty rectangle. With no positive size every rectangle is empty.
    static QList<QRectF> squarify(const std::vector<double> &sizes, const QRectF &area);
};

} // namespace quenra::ui
