#pragma once

#include "settings/named_secret_store.h"

namespace quenra {

// Keys in the operating system's credential store through QtKeychain (Windows Credential
// Manager, the Secret Service on Linux), each under "Quenra/<name>". Never falls back to a
// plain-text file: where no store answers, writes fail with the store's message.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(const QString &service = QStringLiteral("Quenra"));

    void readSecret(const QString &name, QObject *context, ReadDone done) override {
        m_named.readSecret(name, context, std::move(done));
    }
    void writeSecret(const QString &name, const QString &value, QObject *context, WriteDone done) override {
        m_named.writeSecret(name, value, context, std::move(done));
    }

private:
    NamedSecretStore m_named;
};

} // namespace quenra
