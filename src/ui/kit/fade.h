#pragma once

#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace quenra::ui {

// A 0..1 blend that eases towards on (1) or off (0) and repaints its widget on every step;
// hover and selection looks mix their colours by it.
class Fade : public QObject {
    Q_OBJECT
public:
    Fade(QWidget *widget, int durationMs);

    void setOn(bool on);
    // Jumps to the end without animating, for the first look of a widget.
    void snap(bool on);
    double value() const { return m_value; }
    bool isOn() const { return m_on; }

    // Colour between off and on at the current blend.
    QColor mix(const QColor &off, const QColor &on) const;

private:
    QWidget *m_widget;
    QVariantAnimation m_anim;
    double m_value = 0;
    bool m_on = false;
};

} // namespace quenra::ui
