/*
 * Draws a 270 degree arc whose start angle follows an endlessly looping animation: each animation
 * step asks for a repaint, and the paint reads the current angle back.
 */
#include "kit/progress_ring.h"

#include <QPainter>

namespace quenra::ui {

ProgressRing::ProgressRing(int size, qreal strokeWidth, const QColor &color, QWidget *parent)
    : QWidget(parent), m_size(size), m_stroke(strokeWidth), m_color(color) {
    setFixedSize(size, size);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(1000);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_spin.start();
}

void ProgressRing::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the stroke falls outside the arc's path, so the box shrinks by that half plus one
    // pixel; a stroke of 4 gives an inset of 3.
    const qreal inset = m_stroke / 2 + 1;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // drawArc counts in sixteenths of a degree, counter-clockwise, so the negated angle turns the
    // arc clockwise: 90 degrees becomes -1440.
    const int start = int(-m_spin.currentValue().toDouble() * 16);
    p.drawArc(box, start, 270 * 16);
}

} // namespace quenra::ui
