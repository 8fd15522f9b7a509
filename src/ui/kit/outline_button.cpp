#include "kit/outline_button.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

OutlineButton::OutlineButton(const QString &label, const QString &icon, const QColor &color,
                             std::function<void()> onTap, QWidget *parent)
    : IconTextButton(label, icon, 12, std::move(onTap), parent), m_color(color) {}

void OutlineButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = isEnabled() ? m_color : Palette::textSmall;
    p.setPen(QPen(Palette::withOpacity(c, 0.4), 1));
    p.setBrush(Palette::withOpacity(c, isDown() ? 0.2 : 0.1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    paintContent(p, c);
}

} // namespace quenra::ui
