#pragma once

#include "settings/secret_store.h"

namespace quenra {

// Keys in the operating system's credential store through QtKeychain (Windows Credential
// Manager, the Secret Service on Linux). Never falls back to a plain-text file: where no store
// answers, writes fail with the store's message.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(const QString &service = QStringLiteral("Quenra")) : m_service(service) {}

    void readSecret(const QString &name, QObject *context, ReadDone done) override;
    void writeSecret(const QString &name, const QString &value, QObject *context, WriteDone done) override;

private:
    QString m_service;
};

} // namespace quenra
