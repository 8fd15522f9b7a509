/*
 * Paints a rounded pill with an optional icon before its text. The size hint and the painting use
 * the same font metrics and padding, so the space asked for matches what is drawn. Setters that
 * change the width therefore tell the layout, while a colour change only repaints.
 */
#include "kit/badge.h"

#include "glyph.h"
#include "theme.h"

#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kPadX = 6;
constexpr int kPadY = 2;
constexpr int kIconGap = 4;

// The glyph is as tall as the text line.
int iconWidth(const QFontMetrics &fm, const QString &icon) {
    // At a line height of 12 this gives 16, gap included; without an icon no gap is added either.
    return icon.isEmpty() ? 0 : fm.height() + kIconGap;
}
} // namespace

Badge::Badge(const QString &text, const QColor &textColor, const QColor &fill, int pixelSize, int weight,
             QWidget *parent)
    : QWidget(parent), m_text(text), m_textColor(textColor), m_fill(fill) {
    setFont(AppTheme::font(pixelSize, weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Badge *Badge::tinted(const QString &text, const QColor &color, int pixelSize, int weight, double opacity,
                     QWidget *parent) {
    return new Badge(text, color, Palette::withOpacity(color, opacity), pixelSize, weight, parent);
}

void Badge::setText(const QString &text) {
    m_text = text;
    updateGeometry();
    update();
}

void Badge::setColors(const QColor &textColor, const QColor &fill) {
    m_textColor = textColor;
    m_fill = fill;
    update();
}

void Badge::setLetterSpacing(double pixels) {
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    setFont(f);
    updateGeometry();
}

void Badge::setIcon(const QString &glyph) {
    m_icon = glyph;
    updateGeometry();
    update();
}

QSize Badge::sizeHint() const {
    const QFontMetrics fm(font());
    return {iconWidth(fm, m_icon) + fm.horizontalAdvance(m_text) + 2 * kPadX, fm.height() + 2 * kPadY};
}

void Badge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    QRect textRect = rect();
    if (!m_icon.isEmpty()) {
        const QFontMetrics fm(font());
        const int size = fm.height();
        Glyph::paint(p, QRectF(kPadX, (height() - size) / 2.0, size, size), m_icon, size, shownTextColor());
        // With a line height of 12 the icon spans 6 to 18 and this area starts at 16. At the
        // hinted size, centring leaves 6 on each side, so the text begins at 22, 4 past the icon.
        textRect.setLeft(iconWidth(fm, m_icon));
    }
    p.setPen(shownTextColor());
    p.setFont(font());
    p.drawText(textRect, Qt::AlignCenter, m_text);
}

} // namespace quenra::ui
