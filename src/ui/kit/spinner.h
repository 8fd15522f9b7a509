#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace quenra::ui {

// A small turning arc that says "working" where a result will appear. It turns only while
// it is shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(int diameter, const QColor &color, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int m_diameter;
    QColor m_color;
    QVariantAnimation m_turn;
};

} // namespace quenra::ui
