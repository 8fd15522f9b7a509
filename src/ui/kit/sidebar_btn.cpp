/*
 * Turns selection into a cross-fade: setSelected records the state and switches the Fade, and
 * paintEvent blends idle and selected colours by the Fade's current mix. Outline, corners and
 * glyph all scale from the side set in setSide. The tooltip text doubles as the button's label,
 * and event places the tip by hand.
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
    setSide(kFullSide);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
}

QColor SidebarBtn::accent() const {
    return m_color.value_or(Palette::primary);
}

QColor SidebarBtn::glyphColor(bool selected) const {
    if (selected)
        return accent();
    return m_color ? Palette::withOpacity(*m_color, 0.6) : Palette::textSmall;
}

void SidebarBtn::setSide(int side) {
    setFixedSize(side, side);
    // One more than the painted corner, rounded down: 46 / 4 + 1 = 12 against a corner radius of
    // 11.5.
    setProperty("focusRingRadius", side / 4 + 1);
    update();
}

void SidebarBtn::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_fade->setOn(selected);
}

bool SidebarBtn::event(QEvent *event) {
    // The label shows to the right of the sidebar, level with the button: above or below it
    // would cover the neighbouring button in a column this dense. Qt puts a tip 2 px right of
    // and 16 px below the point it is given.
    if (event->type() == QEvent::ToolTip) {
        const QWidget *column = window();
        // The loop runs on after a match, so the outermost "sidebar" wins; with none, the window's
        // right edge is used.
        for (const QWidget *p = parentWidget(); p; p = p->parentWidget())
            if (p->objectName() == u"sidebar")
                column = p;
        const int rightOfColumn = column->mapToGlobal(QPoint(column->width(), 0)).x();
        const QFontMetrics fm(QToolTip::font());
        const QPoint centre = mapToGlobal(QPoint(0, height() / 2));
        QToolTip::showText(QPoint(rightOfColumn + 6, centre.y() - fm.height() / 2 - 4 - 16), toolTip(), this);
        return true;
    }
    return QAbstractButton::event(event);
}

void SidebarBtn::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor a = accent();
    // The idle end is the accent at zero opacity, so the fade changes strength and not hue.
    p.setPen(QPen(m_fade->mix(Palette::withOpacity(a, 0), Palette::withOpacity(a, 0.5)), 1));
    p.setBrush(m_fade->mix(Palette::withOpacity(a, 0), Palette::withOpacity(a, 0.2)));
    const qreal radius = width() / 4.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // Side 46 gives a glyph of 22; side 36 would give 17 and is raised to 18.
    Glyph::paint(p, rect(), m_icon, qMax(18, width() * 22 / kFullSide),
                 m_fade->mix(glyphColor(false), glyphColor(true)));
}

} // namespace quenra::ui
