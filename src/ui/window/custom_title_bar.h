#pragma once

#include <QWidget>

namespace quenra::ui {

class TitleBarButton;

// The bar that replaces the native title bar: icon, "Quenra v0.3", minimise, maximise/restore
// and close. A drag anywhere on it moves the window through the window system.
class CustomTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit CustomTitleBar(QWidget *window);

    bool isMaximized() const { return m_isMaximized; }
    TitleBarButton *maximizeButton() const { return m_maximize; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void setMaximized(bool maximized);

    QWidget *m_window;
    TitleBarButton *m_maximize;
    bool m_isMaximized = false;
};

} // namespace quenra::ui
