/*
 * Wraps items into lines, with one routine, place(), doing both the measuring and the moving.
 * heightForWidth runs it without touching the items and setGeometry runs it again to position
 * them, so the height promised and the lines drawn follow the same rules. The layout owns its
 * items and deletes them at the end.
 */
#include "kit/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace quenra::ui {

FlowLayout::FlowLayout(int hSpacing, int vSpacing, QWidget *parent)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const {
    // An index out of range gives nullptr, which callers walking a layout take as its end.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // Room for the largest single item is enough, since a line may hold just one.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

void FlowLayout::addStretch() {
    addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

int FlowLayout::place(const QRect &rect, bool apply) const {
    // Hidden widgets take no room; stretches stay, to share what a line leaves over.
    QList<QLayoutItem *> shown;
    int widgets = 0;
    for (QLayoutItem *item : m_items)
        if (item->spacerItem() || !item->isEmpty()) {
            shown << item;
            widgets += item->spacerItem() ? 0 : 1;
        }
    int uniform = 0;
    if (m_uniformMin > 0) {
        // Each item takes its width and a gap except the last, so one gap is added to the width:
        // 320 wide with a minimum of 100 and gaps of 10 gives 330 / 110 = 3 per line.
        int perLine = std::max(1, (rect.width() + m_hSpacing) / (m_uniformMin + m_hSpacing));
        // The items fill their lines: never more places than items, and lines evenly filled
        // (four items on two lines of two, not three and one).
        if (widgets > 0) {
            // Both divisions round up: four items at 3 per line need 2 lines, so 2 go on each, and
            // at 320 wide each gets (320 - 10) / 2 = 155.
            const int lines = (widgets + perLine - 1) / perLine;
            perLine = (widgets + lines - 1) / lines;
        }
        uniform = (rect.width() - (perLine - 1) * m_hSpacing) / perLine;
    }
    const auto widthOf = [uniform](const QLayoutItem *item) {
        return uniform > 0 ? uniform : item->sizeHint().width();
    };

    int y = rect.y();
    int height = 0;
    for (qsizetype first = 0; first < shown.size();) {
        // A line: as many items as fit, at least one; a stretch that would begin it is dropped.
        while (first < shown.size() && shown[first]->spacerItem())
            ++first;
        qsizetype end = first;
        int used = 0;
        int stretches = 0;
        int lineHeight = 0;
        for (; end < shown.size(); ++end) {
            if (shown[end]->spacerItem()) {
                ++stretches;
                continue;
            }
            const int width = used > 0 ? used + m_hSpacing + widthOf(shown[end]) : widthOf(shown[end]);
            // The first item of a line is taken even when wider than the line; otherwise the loop
            // would never get past it.
            if (used > 0 && width > rect.width())
                break;
            used = width;
            lineHeight = std::max(lineHeight, shown[end]->sizeHint().height());
        }
        // Only stretches were left, so there is no further line.
        if (end == first)
            break;
        // Stretches share the leftover equally: 300 wide with 200 used and two stretches gives 50
        // each. An overfull line gives 0.
        const int spare = stretches > 0 ? std::max(0, rect.width() - used) / stretches : 0;
        int x = rect.x();
        bool placed = false;
        for (qsizetype i = first; i < end; ++i) {
            if (shown[i]->spacerItem()) {
                x += spare;
                continue;
            }
            if (placed)
                x += m_hSpacing;
            if (apply)
                shown[i]->setGeometry(
                    QRect(QPoint(x, y), QSize(widthOf(shown[i]), shown[i]->sizeHint().height())));
            x += widthOf(shown[i]);
            placed = true;
        }
        // Measured from the top of rect and without the gap below the last line.
        height = y + lineHeight - rect.y();
        y += lineHeight + m_vSpacing;
        first = end;
    }
    return height;
}

} // namespace quenra::ui
