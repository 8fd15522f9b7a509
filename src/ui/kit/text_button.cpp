/*
 * A text button that paints a background only while hovered or pressed. The enter and leave events
 * keep the hover flag and request the repaint that reads it.
 */
#include "kit/text_button.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

TextButton::TextButton(const QString &label, const QColor &color, int pixelSize, int weight, QWidget *parent)
    : QAbstractButton(parent), m_color(color) {
    setText(label);
    setFont(AppTheme::font(pixelSize, weight));
    setCursor(Qt::PointingHandCursor);
}

QSize TextButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Allows 12 pixels on each side and a height of at least 32: a font height of 16 gives 28 and
    // is raised to 32, while 24 gives 36.
    return {fm.horizontalAdvance(text()) + 24, std::max(32, fm.height() + 12)};
}

void TextButton::enterEvent(QEnterEvent *) {
    m_hover = true;
    update();
}

void TextButton::leaveEvent(QEvent *) {
    m_hover = false;
    update();
}

void TextButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover || isDown()) {
        p.setPen(Qt::NoPen);
        // Pressed wins over hovered, and it also shows for a press from the keyboard with the
        // pointer elsewhere.
        p.setBrush(Palette::withOpacity(m_color, isDown() ? 0.16 : 0.08));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    p.setFont(font());
    p.setPen(isEnabled() ? Palette::legible(m_color) : Palette::textSmall);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace quenra::ui
