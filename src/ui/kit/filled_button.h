#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quenra::ui {

// A compact action inside a row or card, filled with a colour of the caller's choice; dimmed
// while disabled.
class FilledButton : public QAbstractButton {
    Q_OBJECT
public:
    FilledButton(const QString &label, const QColor &fill, QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    QColor fill() const { return m_fill; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill;
};

} // namespace quenra::ui
