#include "window/snap_frame.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace quenra::ui {

#ifdef Q_OS_WIN

void SnapFrame::enable(QWidget *window) {
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return; // offscreen and other platforms have no native window to change
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR wanted = style | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
    if (wanted == style)
        return;
    SetWindowLongPtrW(hwnd, GWL_STYLE, wanted);
    // The frame is measured again (and given no room) before the window is next drawn.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool SnapFrame::handle(const QByteArray &eventType, void *message, qintptr *result) {
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_NCCALCSIZE || !msg->wParam)
        return false;
    if (!(GetWindowLongPtrW(msg->hwnd, GWL_STYLE) & WS_THICKFRAME))
        return false;
    // All of the window is client area. A maximised window is placed with its frame beyond the
    // screen's edges; its client area is then the work area, so nothing is cut off and the
    // taskbar stays uncovered.
    if (IsZoomed(msg->hwnd)) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        if (GetMonitorInfoW(MonitorFromWindow(msg->hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
            reinterpret_cast<NCCALCSIZE_PARAMS *>(msg->lParam)->rgrc[0] = monitor.rcWork;
    }
    *result = 0;
    return true;
}

#else

void SnapFrame::enable(QWidget *) {}

bool SnapFrame::handle(const QByteArray &, void *, qintptr *) {
    return false;
}

#endif

} // namespace quenra::ui
