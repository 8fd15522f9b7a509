#pragma once

#include <QAbstractButton>

namespace quenra::ui {

// A pill that picks one filter of a row; the chosen one is tinted in the accent.
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilterChip(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace quenra::ui
