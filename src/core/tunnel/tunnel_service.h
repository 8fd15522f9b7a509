#pragma once

#include "net/json_http.h"
#include "tunnel/tunnel_status.h"

#include <QFuture>
#include <QObject>

#include <functional>

class QNetworkAccessManager;

namespace quenra {

// The result of one tunnel operation: a value, or the message the screen shows.
template <class T>
struct TunnelResult {
    T value{};
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Talks to the tunnel back-end and runs cloudflared. Independent of the hub; the Tunnel screen
// is its only user. The base address and the account key are read through the given functions
// at each request, so changes in Settings apply at once.
class TunnelService : public QObject {
    Q_OBJECT
public:
    using TextSource = std::function<QString()>;

    TunnelService(QNetworkAccessManager *manager, TextSource baseUrl, TextSource accountKey,
                  QObject *parent = nullptr);

    static constexpr int kStatusTimeoutMs = 15000;
    static constexpr int kRequestTimeoutMs = 30000;
    // Tests shorten the limits; the app keeps the defaults.
    void setTimeouts(int statusMs, int requestMs) {
        m_statusTimeoutMs = statusMs;
        m_requestTimeoutMs = requestMs;
    }

    const QString &deviceId();
    const QString &deviceName();
    static QString computeDeviceId();
    static QString computeDeviceName();

    QFuture<bool> isCloudflaredInstalled();
    QFuture<TunnelResult<TunnelStatus>> getStatus();
    QFuture<TunnelResult<Json>> registerDevice();
    QFuture<TunnelResult<QString>> installService(const QString &token);
    QFuture<TunnelResult<TunnelUrl>> createUrl(int port, const QString &serviceType, const QString &subdomain);
    QFuture<TunnelResult<bool>> deleteUrl(qint64 id);

    static QString notConfiguredText() { return QStringLiteral("Set the back-end address in Settings."); }

private:
    QUrl endpoint(const QString &path, QString *error) const;

    net::JsonHttp m_http;
    TextSource m_baseUrl;
    TextSource m_accountKey;
    int m_statusTimeoutMs = kStatusTimeoutMs;
    int m_requestTimeoutMs = kRequestTimeoutMs;
    QString m_deviceId;
    QString m_deviceName;
};

} // namespace quenra
