#include "kit/spinner.h"

#include <QPainter>

namespace quenra::ui {

Spinner::Spinner(int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_size(size), m_color(color) {
    setFixedSize(size, size);
    m_timer.setInterval(30);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(2.0, m_size / 8.0);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

} // namespace quenra::ui
