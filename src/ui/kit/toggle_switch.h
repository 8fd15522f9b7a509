#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quenra::ui {

// An on/off switch: a rounded track with a knob, the track in the accent when on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QColor &accent, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {38, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_accent;
};

} // namespace quenra::ui
