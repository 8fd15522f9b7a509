/*
 * Joins the tunnel service to the settings it needs. The service gets two callbacks instead of
 * values, so it sees the address and key as they are when it asks. Callers run refreshKey first
 * and start their request in its continuation.
 */
#include "screens/tunnel/tunnel_client.h"

#include "hub/app_provider.h"
#include "screens/home/home_screen.h"
#include "settings/keychain_secret_store.h"
#include "settings/setting_keys.h"
#include "store/database_service.h"

namespace quenra::ui {

namespace {
const QString kObjectName = QStringLiteral("tunnelClient");
const QString kDefaultInstaller = QStringLiteral(
    "https://github.com/cloudflare/cloudflared/releases/latest/download/cloudflared-windows-amd64.msi");
} // namespace

// The initialisers depend on the order of the members: the fallback store must exist before
// m_secrets can point to it. A store passed in is not owned.
TunnelClient::TunnelClient(DatabaseService *db, SecretStore *secrets, QNetworkAccessManager *manager,
                           QObject *parent)
    : QObject(parent), m_db(db), m_ownSecrets(secrets ? nullptr : std::make_unique<KeychainSecretStore>()),
      m_secrets(secrets ? secrets : m_ownSecrets.get()),
      m_service(
          manager, [this] { return m_db->getSetting(SettingKeys::backendBaseUrl).value_or(QString()); },
          [this] { return m_accountKey; }, this) {
    setObjectName(kObjectName);
}

// Defined here because the header just forward-declares SecretStore, which unique_ptr must know in
// full to delete.
TunnelClient::~TunnelClient() = default;

TunnelClient *TunnelClient::shared(HomeScreen *home) {
    // The object name and parent act as the registry.
    if (auto *client = home->findChild<TunnelClient *>(kObjectName, Qt::FindDirectChildrenOnly))
        return client;
    return new TunnelClient(home->hub()->db, home->hub()->secrets.get(), &home->hub()->network, home);
}

void TunnelClient::refreshKey(QObject *context, std::function<void()> next) {
    m_secrets->readSecret(SecretNames::accountKey, context,
                          [this, next = std::move(next)](std::optional<QString> value, const QString &) {
                              // Stored before next runs, so a request started there finds the new
                              // key.
                              m_accountKey = value.value_or(QString());
                              next();
                          });
}

QString TunnelClient::installerUrl() const {
    const QString url = m_db->getSetting(SettingKeys::cloudflaredInstallerUrl).value_or(QString()).trimmed();
    // A setting of nothing but spaces also falls back to the default.
    return url.isEmpty() ? kDefaultInstaller : url;
}

} // namespace quenra::ui
