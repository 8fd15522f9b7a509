/*
 * Stores each key under a prefixed entry name and moves a value found under the bare name over to
 * it. Reads and writes go to the prefixed entry first and touch the bare one only while the name
 * is not in settled. The pending callbacks share that set, which lives in memory and starts empty
 * for each store object.
 */
#include "settings/named_secret_store.h"

namespace quenra {

NamedSecretStore::NamedSecretStore(std::shared_ptr<SecretStore> backing, const QString &prefix)
    : m_shared(std::make_shared<Shared>(Shared{std::move(backing), {}})), m_prefix(prefix) {}

void NamedSecretStore::readSecret(const QString &name, QObject *context, ReadDone done) {
    const QString entry = entryName(name);
    auto shared = m_shared;
    shared->backing->readSecret(entry, context, [shared, name, entry, context, done = std::move(done)](
                                                     std::optional<QString> value, const QString &error) {
        // An error ends the read here: the prefixed entry may exist unread, and falling back could
        // return an older key.
        if (value || !error.isEmpty() || shared->settled.contains(name)) {
            done(value, error);
            return;
        }
        shared->backing->readSecret(name, context, [shared, name, entry, context, done](
                                                       std::optional<QString> old, const QString &oldError) {
            if (!old) {
                if (oldError.isEmpty())
                    shared->settled.insert(name);
                done(std::nullopt, oldError);
                return;
            }
            const QString value = *old;
            // Copy first, remove second: if the write fails, the bare entry is still there for a
            // later read. The caller gets its value without waiting for the removal.
            shared->backing->writeSecret(entry, value, context, [shared, name, value, context, done](const QString &moveError) {
                // The key is the user's either way; a move that failed is tried again next run.
                if (moveError.isEmpty())
                    shared->backing->writeSecret(name, QString(), context, [shared, name](const QString &removeError) {
                        if (removeError.isEmpty())
                            shared->settled.insert(name);
                    });
                done(value, QString());
            });
        });
    });
}

void NamedSecretStore::writeSecret(const QString &name, const QString &value, QObject *context, WriteDone done) {
    auto shared = m_shared;
    shared->backing->writeSecret(entryName(name), value, context, [shared, name, value, context, done = std::move(done)](
                                                                       const QString &error) {
        if (!error.isEmpty() || shared->settled.contains(name)) {
            done(error);
            return;
        }
        // A bare entry left from before would outlive the key the user replaced or removed.
        shared->backing->writeSecret(name, QString(), context, [shared, name, value, done](const QString &removeError) {
            if (removeError.isEmpty())
                shared->settled.insert(name);
            // After storing a value, a leftover bare entry stays hidden, since reads try the
            // prefixed one first. After a removal the next read would find it and move it back, so
            // that failure is reported.
            done(value.isEmpty() ? removeError : QString());
        });
    });
}

} // namespace quenra
