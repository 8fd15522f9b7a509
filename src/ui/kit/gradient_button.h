#pragma once

#include "kit/icon_text_button.h"

#include <QColor>

#include <optional>

namespace quenra::ui {

// The primary action, filled with the accent on every screen, so that the one thing a screen is
// for looks the same everywhere; a screen's own accent stays in its header tile and badges. The
// one other fill is red, for an action that stops work or deletes (Stop, Delete Selected).
// Without an action it is disabled and dimmed.
class GradientButton : public IconTextButton {
    Q_OBJECT
public:
    GradientButton(const QString &label, const QString &icon, std::function<void()> onTap = {},
                   QWidget *parent = nullptr);

    // An empty action disables the button.
    void setOnTap(std::function<void()> onTap);
    QColor fillColor() const;
    void setDestructive(bool destructive);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_destructive = false;
};

} // namespace quenra::ui
