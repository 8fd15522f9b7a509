#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quenra::ui {

// Keyboard use across the whole application, in one place: the focused control gets a 2-pixel
// ring in the accent while the keyboard is in use (a mouse press hides it until the next key), and Enter
// presses a focused button as Space does. Tab goes through a window in reading order, left to
// right and top to bottom, as the window looks when Tab is pressed; scroll areas are no stop of their
// own, and they scroll to the focused control whatever moved focus. A control whose look is drawn by its
// parent (the text input of a path field) sets the property "focusRingOnParent" on itself; a control with
// other corners sets "focusRingRadius"; a list that rings its current item itself (drawn by its delegate
// while the list has focus) sets "focusRingOnItems".
class KeyboardFocus : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; AppTheme::apply calls it once.
    static KeyboardFocus *install();
    // The ring shown now around the focused control, or nothing.
    static QWidget *ring();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardFocus(QObject *parent);
    void place(QWidget *focused, bool byKeyboard);

    QPointer<QWidget> m_ring;
    QPointer<QWidget> m_host;
    bool m_keyboard = false; // the keyboard moved focus last, not the mouse
};

} // namespace quenra::ui
