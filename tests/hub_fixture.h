#pragma once

// A fresh data store in a temporary folder, a hub over it and keys held in memory; one per test.

#include "hub/app_provider.h"
#include "settings/memory_secret_store.h"
#include "store/database_service.h"

#include <QTemporaryDir>

#include <memory>

namespace quenra::test {

struct HubFixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<DatabaseService> db;
    std::unique_ptr<AppProvider> hub;
    std::shared_ptr<MemorySecretStore> secrets;

    // Empty on success, else why the store would not open.
    QString open() {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return QStringLiteral("no temporary folder");
        db = std::make_unique<DatabaseService>();
        const QString error = db->init(dir->path());
        hub = std::make_unique<AppProvider>(db.get());
        secrets = std::make_shared<MemorySecretStore>();
        hub->secrets = secrets;
        return error;
    }
    void close() {
        hub.reset();
        db.reset();
        dir.reset();
    }
};

inline CleanRecord makeRecord(const QString &name, const QString &type, qint64 bytes, const QDateTime &when) {
    CleanRecord r;
    r.id = makeRecordId(name);
    r.date = when;
    r.itemName = name;
    r.type = type;
    r.spaceFreed = bytes;
    r.path = QStringLiteral("/p/") + name;
    return r;
}

} // namespace quenra::test
