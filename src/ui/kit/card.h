#pragma once

#include <QColor>
#include <QWidget>

namespace quenra::ui {

// A rounded surface with a thin border; the frame every card, tile and row sits in.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);
    Card(const QColor &fill, const QColor &border, qreal radius, QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    void setBorder(const QColor &border);
    void setRadius(qreal radius);
    QColor fill() const { return m_fill; }
    QColor border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

} // namespace quenra::ui
