/*
 * Paints a lone glyph over an optional round wash; the enter and leave handlers only flip a hover
 * flag and ask for a repaint, and painting combines that flag with the enabled state.
 */
#include "kit/icon_button.h"

#include "glyph.h"
#include "theme.h"

#include <QEvent>
#include <QPainter>

namespace quenra::ui {

IconButton::IconButton(const QString &icon, const QColor &color, int pixelSize, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color), m_pixelSize(pixelSize) {
    setCursor(Qt::PointingHandCursor);
    // Reads m_pixelSize, which the initialiser list has already set; the default 18 gives a 32 by
    // 32 button.
    setFixedSize(sizeHint());
}

bool IconButton::event(QEvent *event) {
    // A glyph says nothing to a screen reader: the tooltip names the button.
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QAbstractButton::event(event);
}

void IconButton::enterEvent(QEnterEvent *) {
    m_hover = true;
    update();
}

void IconButton::leaveEvent(QEvent *) {
    m_hover = false;
    update();
}

void IconButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The enabled state is tested here rather than in the hover handlers, so a disabled button
    // shows no wash whatever the flag holds.
    if (isEnabled() && m_hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(m_color, 0.12));
        p.drawEllipse(QRectF(rect()));
    }
    const QColor glyph = isEnabled() ? m_color : Palette::withOpacity(Palette::textSmall, 0.4);
    Glyph::paint(p, QRectF(rect()), m_icon, m_pixelSize, glyph);
}

} // namespace quenra::ui
