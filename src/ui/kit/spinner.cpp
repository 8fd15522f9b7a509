/*
 * Turns a 270 degree arc by repainting on each animation step. The show and hide events start and
 * stop the animation, so a hidden spinner causes no repaints.
 */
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
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::showEvent(QShowEvent *) {
    // Starting after a stop rewinds, so each showing begins at angle 0.
    m_turn.start();
}

void Spinner::hideEvent(QHideEvent *) {
    m_turn.stop();
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the diameter but never falls below 2 pixels: 36 gives 4, while 12
    // would give 1.33 and is raised to 2.
    const qreal pen = qMax(2.0, m_diameter / 9.0);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    const int start = int(-m_turn.currentValue().toDouble() * 16);
    p.drawArc(box, start, 270 * 16);
}

} // namespace quenra::ui
