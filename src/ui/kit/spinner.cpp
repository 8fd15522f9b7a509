#include "kit/spinner.h"

#include <QPainter>

namespace quenra::ui {

Spinner::Spinner(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_color(color) {
    setFixedSize(diameter, diameter);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(900);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::setColor(const QColor &color) {
    m_color = color;
    update();
}

void Spinner::showEvent(QShowEvent *) {
    m_turn.start();
}

void Spinner::hideEvent(QHideEvent *) {
    m_turn.stop();
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax(1.5, m_diameter / 8.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPen pen(m_color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt angles run counter-clockwise in sixteenths of a degree; the arc turns clockwise.
    const int start = int(-m_turn.currentValue().toDouble() * 16);
    p.drawArc(ring, start, 270 * 16);
}

} // namespace quenra::ui
