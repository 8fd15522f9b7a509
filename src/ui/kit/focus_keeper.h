#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace quenra::ui {

// Keeps keyboard focus in place while a redraw makes cards or rows anew: focus inside an item
// marked with a key goes back to the same control of the item with that key once the redraw is
// over, or, when that item went away, to the same control of its neighbour (the next item, else
// the one before). Without it focus falls to the window and a keyboard user starts over.
class FocusKeeper {
public:
    // Marks item as the one that shows key (a path, an id) in a list that a redraw may make anew.
    static void setKey(QWidget *item, const QString &key);
    // Marks a control that deletes at once: focus never moves onto it by itself, only the user
    // puts it there.
    static void markDestructive(QWidget *control);
    // Where focus goes when the control the user pressed goes away in a redraw (a button that
    // gives way to another) and no item keeps it: the first of homes that can take it, else
    // where the system moved it inside the scope, else the scope's first control.
    static void setHome(QWidget *scope, const QList<QWidget *> &homes);

    // Remembers where focus is inside scope; the destructor puts it back if the redraw took it.
    explicit FocusKeeper(QWidget *scope);
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper &) = delete;
    FocusKeeper &operator=(const FocusKeeper &) = delete;

private:
    QWidget *itemWithKey(const QString &key) const;
    // Puts focus on the scope's home (setHome) when it has wandered off the scope or away.
    void goHome();

    QPointer<QWidget> m_scope;
    QPointer<QWidget> m_plain; // focused control outside any keyed item
    QPointer<QWidget> m_focused;
    QPointer<QWidget> m_item;
    QString m_key;       // of the item that held focus; empty when focus was on no such item
    QString m_control;   // the focused control's object name inside its item
    QStringList m_keys;  // the items beside it, in reading order
    qsizetype m_at = -1; // its place among them
};

} // namespace quenra::ui
