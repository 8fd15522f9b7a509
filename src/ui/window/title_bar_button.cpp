/*
 * Paints a flat button whose background colour is animated. Entering and leaving both go through
 * setHovering, which recolours the glyph at once and restarts the fade; each animation step stores
 * its colour in m_background and asks for a repaint. The callback runs on release, not on press.
 */
#include "window/title_bar_button.h"

#include "glyph.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace quenra::ui {

TitleBarButton::TitleBarButton(const QString &icon, int iconSize, const QColor &hoverColor,
                               std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_glyph(new GlyphLabel(icon, iconSize, Palette::textSmall, this)),
      m_hoverColor(hoverColor), m_onTap(std::move(onTap)) {
    setFixedSize(Metrics::titleBarButtonWidth, Metrics::titleBarHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_glyph, 0, Qt::AlignCenter);
    m_fade.setDuration(150);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_background = v.value<QColor>();
        update();
    });
}

void TitleBarButton::setLabel(const QString &label) {
    setToolTip(label);
    setAccessibleName(label);
}

void TitleBarButton::setIcon(const QString &icon, int iconSize) {
    m_glyph->setGlyph(icon);
    m_glyph->setPixelSize(iconSize);
}

QString TitleBarButton::icon() const {
    return m_glyph->glyph();
}

void TitleBarButton::setHovering(bool hovering) {
    m_hovering = hovering;
    m_glyph->setColor(hovering ? Palette::white : Palette::textSmall);
    m_fade.stop();
    // Starting from the colour now shown lets a fade that is reversed halfway turn back without a
    // jump.
    m_fade.setStartValue(m_background.isValid() ? m_background : QColor(Qt::transparent));
    QColor clear = m_hoverColor;
    // Qt::transparent is black at alpha 0; keeping the hover colour's own channels stops the
    // fade-out from darkening on its way.
    clear.setAlpha(0);
    m_fade.setEndValue(hovering ? m_hoverColor : clear);
    m_fade.start();
}

void TitleBarButton::enterEvent(QEnterEvent *) {
    setHovering(true);
}
void TitleBarButton::leaveEvent(QEvent *) {
    setHovering(false);
}

void TitleBarButton::mousePressEvent(QMouseEvent *event) {
    // An ignored press would pass on to the parent widget, which could take it as the start of a
    // drag.
    event->accept();
}

void TitleBarButton::mouseReleaseEvent(QMouseEvent *event) {
    // Sliding off the button before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void TitleBarButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), m_background);
}

} // namespace quenra::ui
