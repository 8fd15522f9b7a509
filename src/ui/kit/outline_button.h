#pragma once

#include "kit/icon_text_button.h"

#include <QColor>

namespace quenra::ui {

// A secondary action in its own colour: tinted fill and tinted border.
class OutlineButton : public IconTextButton {
    Q_OBJECT
public:
    OutlineButton(const QString &label, const QString &icon, const QColor &color,
                  std::function<void()> onTap = {}, QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
};

} // namespace quenra::ui
