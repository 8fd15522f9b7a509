/*
 * Paints a whole tile by hand: frame, tinted icon box, arrow, and a title over a subtitle. Enter
 * and leave events switch a Fade, whose current mix of colours sets the border and the wash at the
 * next paint. Clicks are left to QAbstractButton.
 */
#include "screens/dashboard/quick_action.h"

#include "glyph.h"
#include "kit/fade.h"
#include "theme.h"

#include <QPainter>

namespace quenra::ui {

QuickAction::QuickAction(const QString &icon, const QString &title, const QString &subtitle,
                         const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_title(title), m_subtitle(subtitle), m_color(color),
      m_hover(new Fade(this, 200)) {
    // The painting uses m_title; the button's own text is set as well because Qt takes a button's
    // accessible name from it.
    setText(title);
    setFixedHeight(76);
    setMinimumWidth(minimumWidth);
    setCursor(Qt::PointingHandCursor);
}

bool QuickAction::hovering() const {
    return m_hover->isOn();
}

void QuickAction::enterEvent(QEnterEvent *) {
    m_hover->setOn(true);
}
void QuickAction::leaveEvent(QEvent *) {
    m_hover->setOn(false);
}

void QuickAction::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_hover->mix(Palette::border, Palette::withOpacity(m_color, 0.5)), 1));
    // The wash goes over the card's own surface, so the tile never turns see-through.
    p.setBrush(Palette::surface);
    // Half a pixel inwards, so the one pixel pen falls on whole pixels and is not cut off at the
    // edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(frame, 14, 14);
    // Starts from the same colour at zero opacity, so the fade changes strength and not hue.
    p.setBrush(m_hover->mix(Palette::withOpacity(m_color, 0), Palette::withOpacity(m_color, 0.15)));
    p.drawRoundedRect(frame, 14, 14);

    const QRectF box(16, (height() - 44) / 2.0, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withOpacity(m_color, 0.15));
    p.drawRoundedRect(box, 12, 12);
    Glyph::paint(p, box, m_icon, 22, m_color);

    const QRectF arrow(width() - 16 - 16, 0, 16, height());
    Glyph::paint(p, arrow, QStringLiteral("arrow_forward_ios"), 14, m_color);

    // Title and subtitle centred as a block; a long subtitle takes a second line.
    const qreal textLeft = box.right() + 14;
    // At the minimum width of 240 the arrow starts at 208 and the text at 74, which leaves 126
    // pixels.
    const int textW = int(arrow.left() - 8 - textLeft);
    const QFont titleFont = AppTheme::font(13, 600);
    const QFont subFont = AppTheme::font(11);
    const QFontMetrics tfm(titleFont), sfm(subFont);
    const QRect subBounds =
        sfm.boundingRect(QRect(0, 0, textW, 2 * sfm.height()), Qt::TextWordWrap, m_subtitle);
    // The wrapped height is capped at two lines; it also feeds the centring below, so a one-line
    // subtitle sits closer to the middle.
    const int subH = std::min(subBounds.height(), 2 * sfm.height());
    const qreal top = (height() - (tfm.height() + 2 + subH)) / 2.0;
    p.setFont(titleFont);
    p.setPen(Palette::textMedium);
    p.drawText(QRectF(textLeft, top, textW, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tfm.elidedText(m_title, Qt::ElideRight, textW));
    p.setFont(subFont);
    p.setPen(Palette::textSmall);
    p.drawText(QRectF(textLeft, top + tfm.height() + 2, textW, subH), Qt::AlignLeft | Qt::TextWordWrap,
               m_subtitle);
}

} // namespace quenra::ui
