#pragma once

#include <QWidget>

namespace quenra::ui {

// A circle with a number or a check mark: the marker of a numbered step.
class StepMarker : public QWidget {
public:
    StepMarker(int diameter, const QString &number, bool done, bool filled, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_number;
    bool m_done;
    bool m_filled;
};

} // namespace quenra::ui
