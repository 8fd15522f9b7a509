#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace quenra::ui {

// A spinning arc for work of unknown length, at a size and in a colour.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int size, qreal strokeWidth, const QColor &color, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_size;
    qreal m_stroke;
    QColor m_color;
    QVariantAnimation m_spin;
};

} // namespace quenra::ui
