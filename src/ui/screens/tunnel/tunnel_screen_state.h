#pragma once

#include "tunnel/tunnel_url.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenra::ui {

// What the tunnel page shows; loaded afresh from the back-end each time the screen opens.
struct TunnelScreenState {
    bool loading = false;
    bool registering = false;
    bool creating = false;
    std::optional<QString> error;
    bool registered = false;
    QString tunnelStatus = QStringLiteral("unknown");
    std::optional<QString> tunnelToken;
    std::optional<QString> tunnelId;
    QList<TunnelUrl> urls;
    int maxUrls = 2;
    QString domain;
    std::optional<bool> cloudflaredInstalled;
    QString serviceType = QStringLiteral("http");

    bool healthy() const { return tunnelStatus == QLatin1String("healthy"); }
    // The command that connects this device, as shown and copied.
    QString connectionCommand() const {
        return QStringLiteral("cloudflared.exe service install ") + tunnelToken.value_or(QString());
    }
};

} // namespace quenra::ui
