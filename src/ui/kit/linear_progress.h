#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace quenra::ui {

// A thin bar with a segment sweeping across it: work of unknown length is going on.
class LinearProgress : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgress(const QColor &color, int height = 3, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QColor m_color;
    QVariantAnimation m_sweep;
};

} // namespace quenra::ui
