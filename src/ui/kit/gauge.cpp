#include "kit/gauge.h"

#include "theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quenra::ui {

namespace {
constexpr double kStroke = 8;
// Start at the lower left and run clockwise over the top, so that the gap is at the bottom.
constexpr double kStartDegrees = -135; // Qt's angles: counter-clockwise from the positive x axis
constexpr double kSweepDegrees = 270;
} // namespace

Gauge::Gauge(double percent, const QColor &color, int size, QWidget *parent)
    : QWidget(parent), m_percent(percent), m_color(color) {
    setFixedSize(size, size);
}

void Gauge::setValue(double percent, const QColor &color) {
    if (percent == m_percent && color == m_color)
        return;
    m_percent = percent;
    m_color = color;
    update();
}

void Gauge::paint(QPainter &painter, const QSizeF &size, double percent, const QColor &color) {
    const QPointF centre(size.width() / 2, size.height() / 2);
    const double radius = size.width() / 2 - 6;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const double fraction = (std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0)) / 100.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles counter-clockwise in sixteenths of a degree.
    const auto arc = [&](const QColor &c, double sweep) {
        painter.setPen(QPen(c, kStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(box, int(std::lround(kStartDegrees * 16)), int(std::lround(-sweep * 16)));
    };
    arc(Palette::whiteAlpha(0.06), kSweepDegrees);
    if (fraction > 0)
        arc(color, fraction * kSweepDegrees);
    painter.restore();
}

void Gauge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p, size(), m_percent, m_color);
}

} // namespace quenra::ui
