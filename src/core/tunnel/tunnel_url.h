#pragma once

#include "store/clean_record.h"

#include <QString>

#include <optional>

namespace quenra {

// One public address that forwards to a local port.
struct TunnelUrl {
    qint64 id = 0;
    QString subdomain;
    int port = 0;
    QString serviceType = QStringLiteral("http");
    QString fullUrl;
    std::optional<bool> active;
    std::optional<QString> createdAt;

    // Reads a back-end object; a required member missing or of another type is an error.
    static std::optional<TunnelUrl> fromJson(const Json &json, QString *error);
};

} // namespace quenra
