/*
 * Runs one animation between two states and keeps its latest value as the blend that mix() applies
 * to colours.
 */
#include "kit/fade.h"

#include <QColor>
#include <QWidget>

namespace quenra::ui {

Fade::Fade(QWidget *widget, int durationMs) : QObject(widget), m_widget(widget) {
    m_anim.setDuration(durationMs);
    m_anim.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toDouble();
        m_widget->update();
    });
}

void Fade::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    m_anim.stop();
    // Starting from the blend on screen avoids a jump on reversal: switched off at 0.4, it runs
    // from 0.4 to 0.
    m_anim.setStartValue(m_value);
    m_anim.setEndValue(on ? 1.0 : 0.0);
    m_anim.start();
}

void Fade::snap(bool on) {
    // Stopped first, so that a running animation cannot overwrite the value set here.
    m_anim.stop();
    m_on = on;
    m_value = on ? 1.0 : 0.0;
    m_widget->update();
}

QColor Fade::mix(const QColor &off, const QColor &on) const {
    const double t = m_value;
    // Alpha is blended like the other channels: at t = 0.25, 0.2 towards 0.6 gives 0.3.
    auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    QColor c;
    c.setRgbF(lerp(off.redF(), on.redF()), lerp(off.greenF(), on.greenF()), lerp(off.blueF(), on.blueF()),
              lerp(off.alphaF(), on.alphaF()));
    return c;
}

} // namespace quenra::ui
