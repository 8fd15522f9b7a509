#pragma once

#include "kit/icon_text_button.h"

#include <QColor>

#include <optional>

namespace quenra::ui {

// The primary action, filled with the accent. Without an action it is disabled and dimmed.
class GradientButton : public IconTextButton {
    Q_OBJECT
public:
    GradientButton(const QString &label, const QString &icon, std::function<void()> onTap = {},
                   QWidget *parent = nullptr);

    // An empty action disables the button.
    void setOnTap(std::function<void()> onTap);
    QColor fillColor() const;
    // A screen's own accent instead of the shared one (a red "Stop", an orange "Scan").
    void setFill(const QColor &fill);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QColor> m_fill;
};

} // namespace quenra::ui
