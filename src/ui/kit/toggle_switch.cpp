/*
 * Paints a checkable button as a track with a round knob. The checked state of the base class
 * decides the colours and the knob's side, with no animation between them.
 */
#include "kit/toggle_switch.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

ToggleSwitch::ToggleSwitch(const QColor &accent, QWidget *parent)
    : QAbstractButton(parent), m_accent(accent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setProperty("focusRingRadius", sizeHint().height() / 2); // round like its track
}

void ToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At 38 by 22 the track is 36 by 16 and the knob 20 wide, so it overhangs the track by 2
    // pixels above and below; its left edge is at 1 when off and 38 - 20 - 1 = 17 when on.
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? Palette::withOpacity(m_accent, 0.5) : Palette::border);
    p.drawRoundedRect(track, r, r);
    const qreal knob = height() - 2;
    const qreal x = isChecked() ? width() - knob - 1 : 1;
    p.setBrush(isChecked() ? m_accent : Palette::textSmall);
    p.drawEllipse(QRectF(x, 1, knob, knob));
}

} // namespace quenra::ui
