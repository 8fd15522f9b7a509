/*
 * Holds what the labelled buttons share: size, font, click handling and the drawing of glyph and
 * label. A subclass paints its background in its own paintEvent and then calls paintContent with
 * the colour it chose.
 */
#include "kit/icon_text_button.h"

#include "glyph.h"
#include "theme.h"

#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kGlyph = 16;
constexpr int kGap = 8;
constexpr int kPadX = 18;
} // namespace

IconTextButton::IconTextButton(const QString &label, const QString &icon, int pixelSize,
                               std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_onTap(std::move(onTap)), m_icon(icon) {
    setText(label);
    setFont(AppTheme::font(pixelSize, 600));
    setFixedHeight(Metrics::buttonHeight);
    setCursor(Qt::PointingHandCursor);
    // The action is looked up at click time, so a subclass may replace m_onTap later without
    // connecting again; an empty one is skipped.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

void IconTextButton::setLabel(const QString &label) {
    setText(label);
    updateGeometry();
    update();
}

QSize IconTextButton::sizeHint() const {
    // A label 50 pixels wide asks for 50 + 16 + 8 + 36 = 110 pixels.
    return {QFontMetrics(font()).horizontalAdvance(text()) + kGlyph + kGap + 2 * kPadX,
            Metrics::buttonHeight};
}

void IconTextButton::paintContent(QPainter &p, const QColor &color) {
    const QFontMetrics fm(font());
    // The label gives way first when space is short: at width 110 there is room for 70, so a
    // 50-pixel label stays whole and x is 18; at width 80 it is cut to 40 and x is 8. Below 40 the
    // room would be negative, hence the floor of zero.
    const int textW = std::max(0, std::min(fm.horizontalAdvance(text()), width() - 16 - kGlyph - kGap));
    const int x = (width() - (kGlyph + kGap + textW)) / 2;
    Glyph::paint(p, QRectF(x, 0, kGlyph, height()), m_icon, kGlyph, color);
    p.setFont(font());
    p.setPen(color);
    // elidedText may cut a text whose width equals the room exactly, so cut only what does not fit.
    const QString shown = fm.horizontalAdvance(text()) <= textW ? text() : fm.elidedText(text(), Qt::ElideRight, textW);
    p.drawText(QRect(x + kGlyph + kGap, 0, textW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace quenra::ui
