#pragma once

#include "kit/icon_text_button.h"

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

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace quenra::ui
