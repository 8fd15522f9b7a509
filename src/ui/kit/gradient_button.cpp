/*
 * Paints a filled button whose colour follows two states, enabled and destructive, which the
 * setters change before asking for a repaint.
 */
#include "kit/gradient_button.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

GradientButton::GradientButton(const QString &label, const QString &icon, std::function<void()> onTap,
                               QWidget *parent)
    : IconTextButton(label, icon, 13, {}, parent) {
    // The base starts with an empty action because setOnTap stores the real one and derives the
    // enabled state from it.
    setOnTap(std::move(onTap));
}

void GradientButton::setOnTap(std::function<void()> onTap) {
    m_onTap = std::move(onTap);
    setEnabled(bool(m_onTap));
    update();
}

QColor GradientButton::fillColor() const {
    if (!isEnabled())
        return Palette::withOpacity(Palette::textSmall, 0.3);
    return m_destructive ? Palette::red : Palette::primary;
}

void GradientButton::setDestructive(bool destructive) {
    m_destructive = destructive;
    update();
}

void GradientButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() && isDown() ? fillColor().darker(115) : fillColor());
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    // The content colour is picked against the unpressed fill, so it stays the same while a press
    // darkens the background.
    paintContent(p, isEnabled() ? Palette::textOn(fillColor()) : Palette::white);
}

} // namespace quenra::ui
