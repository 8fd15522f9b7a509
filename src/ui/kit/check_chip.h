#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quenra::ui {

// One choice of a filter row: a rounded label; the chosen one shows a check mark and a border
// in the accent, the others a dimmed label.
class CheckChip : public QAbstractButton {
    Q_OBJECT
public:
    CheckChip(const QString &label, const QColor &accent, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_accent;
    bool m_selected = false;
};

} // namespace quenra::ui
