/*
 * Paints a tinted, bordered button in which fill, border and label all derive from one colour, the
 * muted text colour when disabled.
 */
#include "kit/outline_button.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

// Unlike GradientButton, an empty action does not disable this button; a click then does nothing.
OutlineButton::OutlineButton(const QString &label, const QString &icon, const QColor &color,
                             std::function<void()> onTap, QWidget *parent)
    : IconTextButton(label, icon, 12, std::move(onTap), parent), m_color(color) {}

void OutlineButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = isEnabled() ? m_color : Palette::textSmall;
    const QColor fill = Palette::withOpacity(c, isDown() ? 0.2 : 0.1);
    p.setPen(QPen(Palette::legible(Palette::withOpacity(c, 0.4), Palette::background, 3.0), 1));
    p.setBrush(fill);
    // The half-pixel inset keeps the whole 1-pixel border inside the widget, centred on its
    // outermost pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    paintContent(p, isEnabled() ? Palette::legible(c, fill) : c);
}

} // namespace quenra::ui
