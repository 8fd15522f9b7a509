/*
 * Paints a checkless button whose selected look is blended by a fade instead of switching at once.
 * setSelected records the state and starts the fade; the paint reads only the fade, mixing idle
 * and selected colours for border, wash and glyph. The label lives in the tooltip, which is also
 * what label() returns.
 */
#include "kit/sidebar_btn.h"

#include "glyph.h"
#include "kit/fade.h"
#include "theme.h"

#include <QEvent>
#include <QPainter>
#include <QToolTip>

namespace quenra::ui {

SidebarBtn::SidebarBtn(const QString &icon, const QString &label, std::optional<QColor> color,
                       QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_color(color), m_fade(new Fade(this, 200)) {
    setToolTip(label);
    setFixedSize(46, 46);
    setCursor(Qt::PointingHandCursor);
    // The same radius as the corners drawn in paintEvent; change both together.
    setProperty("focusRingRadius", 12);
    setAccessibleName(label);
}

QColor SidebarBtn::accent() const {
    return m_color.value_or(Palette::primary);
}

QColor SidebarBtn::glyphColor(bool selected) const {
    if (selected)
        return accent();
    // Without a colour of its own the idle glyph is muted text colour, although accent() falls
    // back to the primary colour once selected.
    return m_color ? Palette::withOpacity(*m_color, 0.6) : Palette::textSmall;
}

void SidebarBtn::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_fade->setOn(selected);
}

bool SidebarBtn::event(QEvent *event) {
    // The label shows above the button rather than under the pointer.
    if (event->type() == QEvent::ToolTip) {
        const QFontMetrics fm(QToolTip::font());
        // Centres the tip over the button, allowing 10 pixels beyond the text width: for a 60
        // pixel text, x is 23 - 35 = -12. A font height of 14 puts y at -30, above the top edge.
        const QPoint above(width() / 2 - (fm.horizontalAdvance(toolTip()) + 10) / 2, -fm.height() - 16);
        QToolTip::showText(mapToGlobal(above), toolTip(), this);
        // Reporting the event as handled keeps the base class from showing its own tooltip as
        // well.
        return true;
    }
    return QAbstractButton::event(event);
}

void SidebarBtn::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor a = accent();
    // Both ends use the same accent and differ only in opacity, so the wash fades in without
    // passing through another hue.
    p.setPen(QPen(m_fade->mix(Palette::withOpacity(a, 0), Palette::withOpacity(a, 0.5)), 1));
    p.setBrush(m_fade->mix(Palette::withOpacity(a, 0), Palette::withOpacity(a, 0.2)));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    Glyph::paint(p, rect(), m_icon, 22, m_fade->mix(glyphColor(false), glyphColor(true)));
}

} // namespace quenra::ui
