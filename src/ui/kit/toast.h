#pragma once

#include <QLabel>

namespace quenra::ui {

// A short-lived notice at the bottom of a window: a line of white text on a coloured pill that
// removes itself after a few seconds. A new notice replaces the one still showing.
class Toast : public QLabel {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 4000;

    static Toast *show(QWidget *anchor, const QString &text, const QColor &fill,
                       int durationMs = kDurationMs);

private:
    Toast(const QString &text, const QColor &fill, QWidget *host);
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace quenra::ui
