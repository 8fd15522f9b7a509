/*
 * Paints a rounded button whose pressed, disabled and text colours all follow from its state and
 * one fill colour.
 */
#include "kit/filled_button.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kPadX = 18;
constexpr int kHeight = 34;
} // namespace

FilledButton::FilledButton(const QString &label, const QColor &fill, QWidget *parent)
    : QAbstractButton(parent), m_fill(fill) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTheme::font(12, 600));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilledButton::setFill(const QColor &fill) {
    m_fill = fill;
    update();
}

QSize FilledButton::sizeHint() const {
    // The width follows the label with padding on both sides: 60 pixels of text give 60 + 2 * 18 =
    // 96.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * kPadX, kHeight};
}

void FilledButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = isEnabled() ? m_fill : Palette::withOpacity(m_fill, 0.45);
    if (isEnabled() && isDown())
        fill = fill.darker(115);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setFont(font());
    // Picked from m_fill and not from the darkened shade, so the text keeps its colour while the
    // button is pressed.
    p.setPen(isEnabled() ? Palette::textOn(m_fill) : Palette::whiteAlpha(0.35));
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace quenra::ui
