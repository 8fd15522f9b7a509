/*
 * Paints a rounded rectangle from a stored fill, border and radius, and repaints when one of them
 * is set.
 */
#include "kit/card.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

Card::Card(QWidget *parent) : Card(Palette::surface, Palette::border, 12, parent) {}

Card::Card(const QColor &fill, const QColor &border, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius) {}

void Card::setFill(const QColor &fill) {
    m_fill = fill;
    update();
}

void Card::setBorder(const QColor &border) {
    m_border = border;
    update();
}

void Card::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void Card::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A fully transparent border means no outline.
    p.setPen(m_border.alpha() ? QPen(m_border, 1) : Qt::NoPen);
    p.setBrush(m_fill);
    // The half-pixel inset keeps the line inside the widget: at width 100 its centre runs from 0.5
    // to 99.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

} // namespace quenra::ui
