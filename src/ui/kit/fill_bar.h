#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace quenra::ui {

// A thin bar with rounded ends: a tinted track and a filled part that grows from 0 to its
// fraction with an ease-out curve when the bar is made.
class FillBar : public QWidget {
    Q_OBJECT
public:
    FillBar(double fraction, const QColor &color, int growMs, int height = 5, QWidget *parent = nullptr);
    double fraction() const { return m_fraction; }
    // The part filled right now, 0 while growing starts and fraction once grown.
    double shown() const { return m_grow.currentValue().toDouble(); }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_fraction;
    QColor m_color;
    QVariantAnimation m_grow;
};

} // namespace quenra::ui
