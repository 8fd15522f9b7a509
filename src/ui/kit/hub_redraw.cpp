/*
 * Folds bursts of change signals into one deferred redraw call.
 */
#include "kit/hub_redraw.h"

#include "hub/app_provider.h"
#include "kit/focus_keeper.h"

#include <QTimer>
#include <QWidget>

namespace quenra::ui {

HubRedraw::HubRedraw(AppProvider *hub, QObject *owner, std::function<void()> redraw)
    : QObject(owner), m_redraw(std::move(redraw)) {
    connect(hub, &AppProvider::changed, this, &HubRedraw::schedule);
}

void HubRedraw::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the redraw, so that a change arriving while it runs schedules another
        // turn instead of being dropped.
        m_pending = false;
        const FocusKeeper keep(qobject_cast<QWidget *>(parent()));
        m_redraw();
    });
}

} // namespace quenra::ui
