#pragma once

#include "emulators/emulator_item.h"

#include <QList>
#include <QString>

#include <utility>

namespace quenra {

// Finds AVDs, system images and SDK caches from the Android environment variables and
// deletes one folder at a time. Stateless; every call is blocking (run it off the GUI thread).
class EmulatorCleanerService {
public:
    static inline const QString kTypeAvd = QStringLiteral("AVD");
    static inline const QString kTypeSystemImage = QStringLiteral("System Image");
    static inline const QString kTypeCache = QStringLiteral("Cache");

    // All items, largest first. When the AVD or system-images folder exists but cannot be
    // listed, listingError (if given) names it and the items found elsewhere are returned.
    QList<EmulatorItem> scan(QString *listingError = nullptr) const;

    // (success, result text): "Deleted successfully.", "Path not found." or "Error: ...".
    // bytesFreed, when given, gets what the deletion freed, also when part of it failed.
    std::pair<bool, QString> deleteItem(const EmulatorItem &item, qint64 *bytesFreed = nullptr) const;

    static qint64 _dirSize(const QString &folder);
};

} // namespace quenra
