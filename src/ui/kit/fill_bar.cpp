/*
 * Paints a faint track and over it a filled part whose length is read from a running animation at
 * each repaint.
 */
#include "kit/fill_bar.h"

#include "theme.h"

#include <QPainter>

#include <algorithm>

namespace quenra::ui {

FillBar::FillBar(double fraction, const QColor &color, int growMs, int height, QWidget *parent)
    : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_color(color) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_grow.setStartValue(0.0);
    m_grow.setEndValue(m_fraction);
    // Qt rejects negative durations, so zero or less becomes 1 ms.
    m_grow.setDuration(std::max(1, growMs));
    m_grow.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_grow, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_grow.start();
}

void FillBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    p.setBrush(Palette::withOpacity(m_color, 0.1));
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    const qreal w = width() * shown();
    if (w <= 0)
        return;
    p.setBrush(m_color);
    // The filled part is at least as wide as it is high, so a small share shows as a round dot: 1%
    // of 200 pixels is 2, drawn 5 wide in a bar 5 high.
    p.drawRoundedRect(QRectF(0, 0, std::max(w, qreal(height())), height()), radius, radius);
}

} // namespace quenra::ui
