#pragma once

#include "settings/secret_store.h"

#include <QHash>

namespace quenra {

// Keys held in memory for the length of the run; for tests and machines under test.
class MemorySecretStore : public SecretStore {
public:
    void readSecret(const QString &name, QObject *context, ReadDone done) override;
    void writeSecret(const QString &name, const QString &value, QObject *context, WriteDone done) override;

    // Makes every write fail with this text, as a store without a back-end does; empty to stop.
    void setFailure(const QString &error) { m_failure = error; }
    std::optional<QString> stored(const QString &name) const;

private:
    QHash<QString, QString> m_values;
    QString m_failure;
};

} // namespace quenra
