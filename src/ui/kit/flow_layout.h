#pragma once

#include <QLayout>

namespace quenra::ui {

// Lays its items left to right and wraps to the next line when the width runs out. A stretch
// pushes the items after it to the right end of their line; where the line breaks it goes.
class FlowLayout : public QLayout {
public:
    FlowLayout(int hSpacing, int vSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    // Gives every item the same width: as many items of at least minWidth as fit on a line,
    // sharing the line's width.
    void setUniformWidth(int minWidth) { m_uniformMin = minWidth; }

    void addStretch();
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_hSpacing;
    int m_vSpacing;
    int m_uniformMin = 0;
};

} // namespace quenra::ui
