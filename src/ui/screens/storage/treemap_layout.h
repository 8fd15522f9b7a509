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

    struct Cells {
        QList<QRectF> rects;   // the first drawn sizes, each its own rectangle
        qsizetype drawn = 0;
        QRectF smaller;        // the one tile of everything else; empty when that holds nothing
        qsizetype smallerCount = 0;
        double smallerSize = 0;
    };
    // As squarify, with one more tile for what is not drawn on its own: restCount entries of
    // restSize in all that sizes leaves out, and every size whose rectangle would be smaller
    // than minArea (or that is 0). The rectangles still tile the area; a lone small size
    // with nothing else left out is drawn as itself.
    static Cells withSmallerItems(const std::vector<double> &sizes, double restSize, qsizetype restCount,
                                  const QRectF &area, double minArea);
};

} // namespace quenra::ui
