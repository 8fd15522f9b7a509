#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quenra {

// Where keys live: the operating system's credential store in the product, memory in tests.
// Answers arrive later on the event loop, and only while context lives.
class SecretStore {
public:
    // The value, or nothing when none is stored; error is empty unless the store failed.
    using ReadDone = std::function<void(std::optional<QString> value, const QString &error)>;
    // Empty error on success.
    using WriteDone = std::function<void(const QString &error)>;

    virtual ~SecretStore() = default;
    virtual void readSecret(const QString &name, QObject *context, ReadDone done) = 0;
    // An empty value removes the entry.
    virtual void writeSecret(const QString &name, const QString &value, QObject *context, WriteDone done) = 0;
};

} // namespace quenra
