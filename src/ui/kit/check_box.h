#pragma once

#include <QCheckBox>

namespace quenra::ui {

// A check box in the theme: an outline that stands out on the cards when unchecked (3:1),
// filled with the accent and a check mark when checked; its label, if any, follows it.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString &label = {}, QWidget *parent = nullptr);

    static constexpr int boxSize = 18;
    QColor outlineColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent *) override;
};

} // namespace quenra::ui
