/*
 * Paints a checkable pill, looking at the checked state first and at the pointer only when
 * unchecked; nothing here unchecks its neighbours, so a single choice has to be kept by whoever
 * groups the chips.
 */
#include "kit/filter_chip.h"

#include "theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kPixelSize = 12;
} // namespace

FilterChip::FilterChip(const QString &label, QWidget *parent) : QAbstractButton(parent) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTheme::font(kPixelSize, 600));
}

QSize FilterChip::sizeHint() const {
    const QFontMetrics fm(font());
    // Leaves 14 pixels on each side of the centred label.
    return {fm.horizontalAdvance(text()) + 28, 30};
}

void FilterChip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the one-pixel outline falls inside the widget and is not clipped at
    // its edges.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    p.setPen(on ? Palette::primary : Palette::controlOutline);
    p.setBrush(on ? Palette::withOpacity(Palette::primary, 0.2)
                  : (underMouse() ? Palette::whiteAlpha(0.05) : Palette::surface));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(on ? Palette::accentLight : Palette::textSmall);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace quenra::ui
