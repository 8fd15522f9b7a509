#include "screens/storage/treemap_layout.h"

#include <algorithm>
#include <limits>

namespace quenra::ui {

namespace {

// The worst aspect ratio of a row of areas summing to sum, from largest to smallest, laid
// along a side of length side.
double worstRatio(double largest, double smallest, double sum, double side) {
    const double side2 = side * side, sum2 = sum * sum;
    return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
}

} // namespace

QList<QRectF> TreemapLayout::squarify(const std::vector<double> &sizes, const QRectF &area) {
    const qsizetype n = qsizetype(sizes.size());
    QList<QRectF> rects(n, QRectF(area.topLeft(), QSizeF(0, 0)));
    qsizetype count = 0; // the positive sizes come first
    double total = 0;
    while (count < n && sizes[std::size_t(count)] > 0)
        total += sizes[std::size_t(count++)];
    if (count == 0 || area.isEmpty())
        return rects;
    const double scale = area.width() * area.height() / total;

    // What is left to fill, as edges rather than a rectangle, so that the last row ends
    // exactly on the area's far edges.
    double left = area.left(), top = area.top();
    const double right = area.right(), bottom = area.bottom();
    double remaining = total * scale;
    qsizetype i = 0;
    while (i < count) {
        const double width = right - left, height = bottom - top;
        const double side = std::min(width, height);
        // Grow the row while its worst ratio improves.
        double rowSum = sizes[std::size_t(i)] * scale;
        double worst = worstRatio(rowSum, rowSum, rowSum, side);
        qsizetype end = i + 1;
        while (end < count) {
            const double next = sizes[std::size_t(end)] * scale;
            const double candidate = worstRatio(sizes[std::size_t(i)] * scale, next, rowSum + next, side);
            if (candidate > worst)
                break;
            worst = candidate;
            rowSum += next;
            ++end;
        }
        const bool last = end == count;
        if (last)
            rowSum = remaining;
        remaining -= rowSum;
        // The row is a strip along the shorter side; the last one takes all that is left.
        const bool strip = width >= height; // a column at the left
        const double thickness = last ? (strip ? width : height) : rowSum / side;
        double along = strip ? top : left;
        for (qsizetype k = i; k < end; ++k) {
            const bool lastInRow = k + 1 == end;
            const double extent =
                lastInRow ? (strip ? bottom : right) - along : sizes[std::size_t(k)] * scale / thickness;
            rects[k] = strip ? QRectF(left, along, thickness, extent) : QRectF(along, top, extent, thickness);
            along += extent;
        }
        if (strip)
            left = last ? right : left + thickness;
        else
            top = last ? bottom : top + thickness;
        i = end;
    }
    return rects;
}

TreemapLayout::Cells TreemapLayout::withSmallerItems(const std::vector<double> &sizes, double restSize,
                                                     qsizetype restCount, const QRectF &area, double minArea) {
    Cells cells;
    const qsizetype n = qsizetype(sizes.size());
    const double rest = std::max(0.0, restSize);
    double total = rest;
    for (const double size : sizes)
        total += std::max(0.0, size);
    const double scale = total > 0 && !area.isEmpty() ? area.width() * area.height() / total : 0;
    // Largest first, so the first size too small to draw ends those drawn.
    qsizetype drawn = 0;
    while (drawn < n && sizes[std::size_t(drawn)] > 0 && sizes[std::size_t(drawn)] * scale >= minArea)
        ++drawn;
    if (drawn == n - 1 && restCount == 0 && rest <= 0 && sizes[std::size_t(drawn)] > 0)
        ++drawn;
    cells.drawn = drawn;
    cells.smallerCount = n - drawn + std::max<qsizetype>(0, restCount);
    cells.smallerSize = rest;
    for (qsizetype i = drawn; i < n; ++i)
        cells.smallerSize += std::max(0.0, sizes[std::size_t(i)]);

    std::vector<double> laid(sizes.begin(), sizes.begin() + drawn);
    const auto at = std::upper_bound(laid.begin(), laid.end(), cells.smallerSize, std::greater<double>());
    const qsizetype smallerAt = qsizetype(at - laid.begin());
    laid.insert(at, cells.smallerSize);
    const QList<QRectF> rects = squarify(laid, area);
    for (qsizetype i = 0; i < qsizetype(laid.size()); ++i) {
        if (i == smallerAt)
            cells.smaller = cells.smallerCount > 0 ? rects[i] : QRectF();
        else
            cells.rects.push_back(rects[i]);
    }
    return cells;
}

} // namespace quenra::ui
