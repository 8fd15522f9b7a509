/*
 * Paints a card from geometry that layoutFor computes afresh for a given size. layoutFor picks
 * font sizes by height, places the glyph box at the top left, the title pill at the top right, the
 * subtitle at the bottom and the value above it, and elides or shrinks text to the width. It draws
 * nothing and changes no state, so it can be asked about sizes the card does not have.
 */
#include "kit/stat_card.h"

#include "glyph.h"
#include "theme.h"

#include <QPainter>

namespace quenra::ui {

namespace {
constexpr int kShadow = 4; // room around the card for its soft shadow
constexpr int kPad = 16;

QFont titleFont(int px) {
    // Used for both measuring and drawing the title; the added letter spacing would make the pill
    // too narrow if only one of them had it.
    QFont f = AppTheme::font(px, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}
} // namespace

StatCard::StatCard(const QString &title, const QString &value, const QString &icon, const QColor &color,
                   const QString &subtitle, QWidget *parent)
    : QWidget(parent), m_title(title), m_value(value), m_icon(icon), m_subtitle(subtitle), m_color(color) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StatCard::setValue(const QString &value) {
    // An equal value skips the repaint. The size hint does not depend on the texts, so a new one
    // needs no new layout either.
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void StatCard::setSubtitle(const QString &subtitle) {
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    update();
}

StatCard::Layout StatCard::layoutFor(const QSize &size) const {
    const bool compact = size.height() < compactBelow;
    Layout l;
    l.glyphPx = compact ? 16 : 20;
    l.titlePx = compact ? 9 : 10;
    l.subtitlePx = compact ? 10 : 12;
    const int box = compact ? 32 : 40;
    // Squeezed cards give up padding before they give up text.
    const int pad = compact ? std::clamp((size.height() - 2 * kShadow - box - 46) / 2, 4, kPad) : kPad;
    const QRectF inner = QRectF(QPointF(0, 0), QSizeF(size))
                             .adjusted(kShadow + kPad, kShadow + pad, -kShadow - kPad, -kShadow - pad);
    l.glyphBox = QRectF(inner.left(), inner.top(), box, box);

    const QFontMetrics tfm(titleFont(l.titlePx));
    // The pill may use what the glyph box and an 8 pixel gap leave, and no less than zero on a
    // very narrow card.
    const qreal pillMax = std::max<qreal>(0, inner.width() - box - 8);
    l.titleText = tfm.elidedText(m_title, Qt::ElideRight, int(pillMax) - 16);
    // The 16 pixels are 8 on each side of the text; a short title gets a pill of its own width,
    // set against the right edge.
    const qreal pillW = std::min<qreal>(pillMax, tfm.horizontalAdvance(l.titleText) + 16);
    const qreal pillH = tfm.height() + 6;
    l.titlePill = QRectF(inner.right() - pillW, l.glyphBox.center().y() - pillH / 2, pillW, pillH);

    const QFontMetrics sfm(AppTheme::font(l.subtitlePx));
    l.subtitleText = sfm.elidedText(m_subtitle, Qt::ElideRight, int(inner.width()));
    l.subtitle = QRectF(inner.left(), inner.bottom() - sfm.height(), inner.width(), sfm.height());

    // The value shrinks until it fits the width on one line.
    l.valuePx = compact ? 20 : 24;
    // Stops at 8 pixels even if the value is still too wide, which also bounds the loop.
    while (l.valuePx > 8 &&
           QFontMetrics(AppTheme::font(l.valuePx, 700)).horizontalAdvance(m_value) > inner.width())
        --l.valuePx;
    const qreal valueH = QFontMetrics(AppTheme::font(l.valuePx, 700)).height();
    const qreal valueTop = l.glyphBox.bottom() + 4;
    const qreal valueBottom = l.subtitle.top() - 2;
    // The value sits just above the subtitle but never closer than 4 pixels to the glyph box. At
    // height 140, with line heights of 30 for the value and 15 for the subtitle, the top is
    // max(64, 103 - 30) = 73.
    l.value = QRectF(inner.left(), std::max(valueTop, valueBottom - valueH), inner.width(), valueH);
    return l;
}

void StatCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);

    // Soft shadow: a few widening rings of the card's colour fading out.
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= kShadow; ++i) {
        // The opacity falls linearly from 0.08 on the innermost ring to 0.02 on the fourth.
        p.setPen(QPen(Palette::withOpacity(m_color, 0.08 * (kShadow + 1 - i) / kShadow), 1));
        // The half pixel centres the 1 pixel pen, so the last ring covers the outermost pixel of
        // the margin and is not cut off by the widget's edge.
        p.drawRoundedRect(card.adjusted(-i + 0.5, -i + 0.5, i - 0.5, i - 0.5), 16 + i, 16 + i);
    }
    p.setPen(QPen(Palette::withOpacity(m_color, 0.25), 1));
    p.setBrush(Palette::surface);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);

    const Layout l = layoutFor(size());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withOpacity(m_color, 0.15));
    p.drawRoundedRect(l.glyphBox, 10, 10);
    Glyph::paint(p, l.glyphBox, m_icon, l.glyphPx, m_color);

    p.setBrush(Palette::withOpacity(m_color, 0.12));
    p.drawRoundedRect(l.titlePill, l.titlePill.height() / 2, l.titlePill.height() / 2);
    p.setFont(titleFont(l.titlePx));
    p.setPen(Palette::legible(m_color, Palette::withOpacity(m_color, 0.12)));
    p.drawText(l.titlePill, Qt::AlignCenter, l.titleText);

    p.setFont(AppTheme::font(l.valuePx, 700));
    p.setPen(Palette::textMedium);
    p.drawText(l.value, Qt::AlignLeft | Qt::AlignVCenter, m_value);

    p.setFont(AppTheme::font(l.subtitlePx));
    p.setPen(Palette::textSmall);
    p.drawText(l.subtitle, Qt::AlignLeft | Qt::AlignVCenter, l.subtitleText);
}

} // namespace quenra::ui
