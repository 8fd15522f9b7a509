#pragma once

#include "tunnel/tunnel_service.h"

#include <QObject>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace quenra {
class DatabaseService;
class SecretStore;
} // namespace quenra

namespace quenra::ui {

class HomeScreen;

// The one tunnel client of a run, with the settings it reads: the back-end address from the
// data store and the account key from the credential store. The key is read anew before each
// piece of work, so a change in Settings applies at once; it is kept only in memory.
class TunnelClient : public QObject {
    Q_OBJECT
public:
    TunnelClient(DatabaseService *db, SecretStore *secrets, QNetworkAccessManager *manager,
                 QObject *parent = nullptr);
    ~TunnelClient() override;

    // The client of this run, made on first use beside the home screen.
    static TunnelClient *shared(HomeScreen *home);

    TunnelService *service() { return &m_service; }
    // Reads the account key, then runs next on the GUI thread while context lives. A key that
    // cannot be read counts as none: the back-end then answers with its own refusal.
    void refreshKey(QObject *context, std::function<void()> next);
    // Where the Windows 64-bit installer of cloudflared is downloaded from.
    QString installerUrl() const;

private:
    DatabaseService *m_db;
    std::unique_ptr<SecretStore> m_ownSecrets;
    SecretStore *m_secrets;
    QString m_accountKey;
    TunnelService m_service;
};

} // namespace quenra::ui
