#pragma once

#include "kit/card.h"
#include "screens/tunnel/tunnel_screen_state.h"

#include <functional>

namespace quenra::ui {

// What an unregistered device sees: the steps ahead and the button that registers it, busy
// while the registration runs.
class SetupWizard : public Card {
    Q_OBJECT
public:
    SetupWizard(const TunnelScreenState &state, std::function<void()> onRegister, QWidget *parent = nullptr);
};

} // namespace quenra::ui
