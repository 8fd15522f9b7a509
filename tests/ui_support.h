#pragma once

#include "kit/hub_redraw.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace quenra::test {

// Runs a screen's pending redraw now, and nothing else: work finishing on a worker thread
// cannot overtake it, so a short-lived state (scanning, deleting) can be looked at reliably.
inline void redrawNow(QObject *screen) {
    for (ui::HubRedraw *redraw : screen->findChildren<ui::HubRedraw *>())
        QCoreApplication::sendPostedEvents(redraw, QEvent::MetaCall);
}

} // namespace quenra::test
