#pragma once

#include "kit/card.h"
#include "screens/tunnel/tunnel_screen_state.h"

namespace quenra::ui {

// The tunnel's health in its colour, the start of its id and how many addresses it uses.
class TunnelStatusCard : public Card {
    Q_OBJECT
public:
    explicit TunnelStatusCard(const TunnelScreenState &state, QWidget *parent = nullptr);
};

} // namespace quenra::ui
