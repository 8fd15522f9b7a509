#pragma once

#include <QObject>

#include <functional>

namespace quenra {
class AppProvider;
}

namespace quenra::ui {

// Calls redraw once on the next event-loop turn after any number of hub notifications, so a
// scan that notifies per result costs one redraw per turn. Lives as long as its owner. Keyboard
// focus inside the owner's keyed items stays on its item across the redraw (FocusKeeper).
class HubRedraw : public QObject {
    Q_OBJECT
public:
    HubRedraw(AppProvider *hub, QObject *owner, std::function<void()> redraw);

    void schedule();

private:
    std::function<void()> m_redraw;
    bool m_pending = false;
};

} // namespace quenra::ui
