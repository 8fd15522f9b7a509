/*
 * Runs a looping animation from 0 to 1 while the bar is shown. Each new value only requests a
 * repaint, and paintEvent turns the current value into the segment's position, so no position is
 * stored.
 */
#include "kit/linear_progress.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

LinearProgress::LinearProgress(const QColor &color, int height, QWidget *parent)
    : QWidget(parent), m_color(color) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sweep.setStartValue(0.0);
    m_sweep.setEndValue(1.0);
    m_sweep.setDuration(1400);
    // A count of -1 repeats until stop() is called, which hideEvent does, so a hidden bar causes
    // no timer work.
    m_sweep.setLoopCount(-1);
    m_sweep.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void LinearProgress::showEvent(QShowEvent *) {
    m_sweep.start();
}

void LinearProgress::hideEvent(QHideEvent *) {
    m_sweep.stop();
}

void LinearProgress::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal r = height() / 2.0;
    p.setBrush(Palette::withOpacity(m_color, 0.2));
    p.drawRoundedRect(QRectF(rect()), r, r);
    // A segment a third of the width long, entering on the left and leaving on the right.
    const qreal w = width();
    const qreal segment = w / 3;
    // With a width of 300 the segment is 100 long and x runs from -100 through 100 at the halfway
    // value to 300, so both ends of a loop are out of sight and the jump back is not seen.
    const qreal x = -segment + m_sweep.currentValue().toDouble() * (w + segment);
    p.setBrush(m_color);
    p.setClipRect(rect());
    p.drawRoundedRect(QRectF(x, 0, segment, height()), r, r);
}

} // namespace quenra::ui
