#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace quenra::ui {

// A small turning arc for work whose end is not known; it turns only while visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(int size, const QColor &color, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }

private:
    int m_size;
    QColor m_color;
    int m_angle = 0;
    QTimer m_timer;
};

} // namespace quenra::ui
