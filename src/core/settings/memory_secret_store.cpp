/*
 * Keeps secrets in a hash and answers through queued calls on context, so callers see the same
 * order of events as with a store that answers later. The hash is read or changed during the call
 * itself; only the answer waits.
 */
#include "settings/memory_secret_store.h"

#include <QMetaObject>

namespace quenra {

void MemorySecretStore::readSecret(const QString &name, QObject *context, ReadDone done) {
    // Looked up now, so a write made before the answer arrives does not change it.
    const std::optional<QString> value = stored(name);
    // Queued, as the real store answers later.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), value] { done(value, QString()); }, Qt::QueuedConnection);
}

void MemorySecretStore::writeSecret(const QString &name, const QString &value, QObject *context,
                                    WriteDone done) {
    // Copied for the queued answer, so a later setFailure() does not alter it. While a failure is
    // set, the stored values stay untouched.
    const QString error = m_failure;
    if (error.isEmpty()) {
        if (value.isEmpty())
            m_values.remove(name);
        else
            m_values.insert(name, value);
    }
    QMetaObject::invokeMethod(
        context, [done = std::move(done), error] { done(error); }, Qt::QueuedConnection);
}

std::optional<QString> MemorySecretStore::stored(const QString &name) const {
    const auto it = m_values.constFind(name);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace quenra
