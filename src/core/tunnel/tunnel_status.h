#pragma once

#include "tunnel/tunnel_url.h"

#include <QList>

namespace quenra {

// The device's tunnel as the back-end reports it.
struct TunnelStatus {
    bool registered = false;
    QString tunnelStatus = QStringLiteral("unknown");
    std::optional<QString> tunnelId;
    std::optional<QString> tunnelToken;
    QString tokenRefusal; // why the back-end's token was dropped; empty when none was
    QList<TunnelUrl> urls;
    int maxUrls = 2;
    QString domain;

    // Missing or null members take their defaults; a member of another type is an error.
    static std::optional<TunnelStatus> fromJson(const Json &json, QString *error);
};

} // namespace quenra
