#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace quenra::ui {

// A compact filled button with a text only, for actions inside a row. Without an action it is
// disabled: border-coloured fill and muted text.
class SmallButton : public QAbstractButton {
    Q_OBJECT
public:
    SmallButton(const QString &label, const QColor &fill, std::function<void()> onTap = {},
                QWidget *parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    QColor fillColor() const;
    QColor textColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill;
    std::function<void()> m_onTap;
};

} // namespace quenra::ui
