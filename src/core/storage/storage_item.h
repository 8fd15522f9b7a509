#pragma once

#include "store/clean_record.h"

#include <QList>
#include <QString>

namespace quenra {

// One entry directly inside an analysed folder, with everything below it.
struct StorageItem {
    QString name;
    QString path;
    qint64 size = 0; // a folder's total, a file's own size: lengths, what Explorer calls Size
    // Bytes on disk by the one measure of space (hard links once); a link adds nothing to either.
    qint64 allocatedBytes = 0;
    // Folders below that could not be listed: the sizes count what could be read.
    quint64 unreadable = 0;
    bool isDirectory = false;
    // A top entry's folder: its largest direct entries, largest first, measured by the same walk.
    QList<StorageItem> children;
    // How many direct entries the folder has; children keeps the largest of them.
    qint64 entryCount = 0;

    QString sizeFormatted() const;
    // Not defaulted: a default would ask of QList whether StorageItem compares before it is whole.
    bool operator==(const StorageItem &other) const;
    // {"name", "path", "size", "allocatedBytes", "isDirectory"}; the children are not written
    Json toJson() const;
};

} // namespace quenra
