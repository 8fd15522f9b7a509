#include "kit/badge.h"

#include "theme.h"

#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kPadX = 6;
constexpr int kPadY = 2;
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

QSize Badge::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 2 * kPadX, fm.height() + 2 * kPadY};
}

void Badge::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setPen(m_textColor);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace quenra::ui
