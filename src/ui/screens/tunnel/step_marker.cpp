/*
 * Paints a step's circle from values fixed at construction: done picks the colour and a check mark
 * in place of the number, and filled picks a solid disc over a ring.
 */
#include "screens/tunnel/step_marker.h"

#include "glyph.h"
#include "screens/tunnel/tunnel_look.h"

#include <QPainter>

namespace quenra::ui {

StepMarker::StepMarker(int diameter, const QString &number, bool done, bool filled, QWidget *parent)
    : QWidget(parent), m_number(number), m_done(done), m_filled(filled) {
    setFixedSize(diameter, diameter);
}

void StepMarker::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_done ? tunnel::kSuccess : tunnel::kAccent;
    // A pen 2 pixels wide reaches 1 pixel beyond its path, so the inset keeps the ring from being
    // clipped.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(m_filled ? Qt::NoPen : QPen(color, 2));
    p.setBrush(m_filled ? color : Palette::withOpacity(color, 0.15));
    p.drawEllipse(r);
    if (m_done) {
        // The size is cut to whole pixels: a width of 30 gives 16.
        Glyph::paint(p, r, QStringLiteral("check"), int(width() * 0.55), color);
    } else {
        p.setPen(m_filled ? Palette::white : color);
        p.setFont(AppTheme::font(int(width() * 0.45), 700));
        p.drawText(r, Qt::AlignCenter, m_number);
    }
}

} // namespace quenra::ui
