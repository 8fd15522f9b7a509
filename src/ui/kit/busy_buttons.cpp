/*
 * Puts two buttons in one header and shows one of them, as the busy flag says.
 */
#include "kit/busy_buttons.h"

#include "kit/gradient_button.h"
#include "kit/screen_header.h"

namespace quenra::ui {

BusyButtons::BusyButtons(ScreenHeader *header, const Face &idle, const Face &busy,
                         std::function<void()> onTap, QWidget *parent) {
    m_idle = new GradientButton(idle.label, idle.icon, std::move(onTap), parent);
    m_idle->setObjectName(idle.objectName);
    m_idle->setMinimumWidth(130);
    header->addTrailing(m_idle);
    // Gets an empty callback where the idle button gets onTap.
    m_busy = new GradientButton(busy.label, busy.icon, {}, parent);
    m_busy->setObjectName(busy.objectName);
    m_busy->setMinimumWidth(130);
    header->addTrailing(m_busy);
    // Hides the busy button at the start, since both were just added.
    setBusy(false);
}

void BusyButtons::setBusy(bool busy) {
    m_idle->setVisible(!busy);
    m_busy->setVisible(busy);
}

} // namespace quenra::ui
