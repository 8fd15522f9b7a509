/*
 * A painted button whose enabled state follows from its stored action: setOnTap keeps the callback
 * and enables the button only if there is one, and the fill and text colours are then chosen from
 * that state.
 */
#include "kit/small_button.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

SmallButton::SmallButton(const QString &label, const QColor &fill, std::function<void()> onTap,
                         QWidget *parent)
    : QAbstractButton(parent), m_fill(fill) {
    setText(label);
    setFont(AppTheme::font(12, 600));
    setCursor(Qt::PointingHandCursor);
    setOnTap(std::move(onTap));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so the check covers a button enabled from outside
        // while it has no action.
        if (m_onTap)
            m_onTap();
    });
}

void SmallButton::setOnTap(std::function<void()> onTap) {
    m_onTap = std::move(onTap);
    setEnabled(bool(m_onTap));
    update();
}

QColor SmallButton::fillColor() const {
    return isEnabled() ? m_fill : Palette::border;
}

QColor SmallButton::textColor() const {
    return isEnabled() ? Palette::textOn(m_fill) : Palette::textSmall;
}

QSize SmallButton::sizeHint() const {
    // Leaves 16 pixels on each side of the text: a 50 pixel label gives 82 by 36.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 32, 36};
}

void SmallButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // While held down, the fill's brightness is divided by 1.15.
    p.setBrush(isEnabled() && isDown() ? fillColor().darker(115) : fillColor());
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setFont(font());
    p.setPen(textColor());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace quenra::ui
