#pragma once

#include "kit/card.h"
#include "screens/tunnel/tunnel_screen_state.h"

#include <functional>

namespace quenra::ui {

// The steps from a registered device to a running tunnel, each marked done once reached. Until
// the tunnel is healthy it offers the download, the service install and the connection command;
// afterwards it holds what the caller makes to manage the addresses.
class ActivationGuide : public Card {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> download;
        std::function<void()> install;
        std::function<void()> refresh;
        // Makes the part shown under the all-set notice of a healthy tunnel.
        std::function<QWidget *()> makeUrlSection;
    };

    ActivationGuide(const TunnelScreenState &state, const Actions &actions, QWidget *parent = nullptr);

private:
    QWidget *commandBox(const QString &command);
};

} // namespace quenra::ui
