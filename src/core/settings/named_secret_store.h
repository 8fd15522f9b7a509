#pragma once

#include "settings/secret_store.h"

#include <QSet>

#include <memory>

namespace quenra {

// Keeps each key under the program's own prefix ("Quenra/aiApiKey") in a backing store, so that
// a user can recognise the entry and no other program shares it. A key found only under its
// bare name, where earlier versions kept it, is moved on its first read.
class NamedSecretStore : public SecretStore {
public:
    NamedSecretStore(std::shared_ptr<SecretStore> backing, const QString &prefix);

    // The entry name a key is kept under.
    QString entryName(const QString &name) const { return m_prefix + u'/' + name; }

    void readSecret(const QString &name, QObject *context, ReadDone done) override;
    void writeSecret(const QString &name, const QString &value, QObject *context, WriteDone done) override;

private:
    struct Shared {
        std::shared_ptr<SecretStore> backing;
        QSet<QString> settled; // names whose bare entry is known to be gone
    };
    // Answers may come after this object is gone: they hold the backing store themselves.
    std::shared_ptr<Shared> m_shared;
    QString m_prefix;
};

} // namespace quenra
