#pragma once

#include <QByteArray>

class QWidget;

namespace quenra::ui {

// Lets Windows snap and tile a frameless window: a window without a resizable frame style is
// never snapped (dragged to an edge, Win+arrow keys), so the window gets the style and its frame
// is then given no room, leaving all of the window to our own title bar and border. Does nothing
// on other systems, whose window managers tile frameless windows as they are.
class SnapFrame {
public:
    // Gives the native window of window the styles Windows snaps by.
    static void enable(QWidget *window);
    // Answers the window's frame-size questions (from nativeEvent): true when it answered.
    static bool handle(const QByteArray &eventType, void *message, qintptr *result);
};

} // namespace quenra::ui
