#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

namespace quenra::ui {

class TitleBarButton;

// The bar that replaces the native title bar: icon, "Quenra v" and the major and minor version, minimise, maximise/restore
// and close. A drag anywhere on it moves the window through the window system; a double click
// maximises or restores it.
class CustomTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit CustomTitleBar(QWidget *window);

    bool isMaximized() const { return m_isMaximized; }
    TitleBarButton *maximizeButton() const { return m_maximize; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void setMaximized(bool maximized);
    void toggleMaximized();

    QWidget *m_window;
    TitleBarButton *m_maximize;
    bool m_isMaximized = false;
    std::optional<QPoint> m_pressedAt; // where a press that may become a drag began
};

} // namespace quenra::ui
