#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace quenra::ui {

// A small turning arc for work whose end is not known. It turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(int diameter, const QColor &color, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    bool isTurning() const { return m_turn.state() == QAbstractAnimation::Running; }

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
