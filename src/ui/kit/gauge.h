#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace quenra::ui {

// A round gauge: a 270-degree track open at the bottom and, over it, an arc of the same start
// sweeping the percentage's share, in the gauge's colour. Whatever sits inside is the
// caller's (a layout on this widget).
class Gauge : public QWidget {
    Q_OBJECT
public:
    Gauge(double percent, const QColor &color, int size = 100, QWidget *parent = nullptr);

    // Repaints only when the percentage or the colour changes.
    void setValue(double percent, const QColor &color);
    double percent() const { return m_percent; }
    QColor color() const { return m_color; }

    // Draws the gauge on an area of the given width and height.
    static void paint(QPainter &painter, const QSizeF &size, double percent, const QColor &color);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_percent;
    QColor m_color;
};

} // namespace quenra::ui
