#pragma once

#include "store/clean_record.h"

#include <QList>
#include <QString>

namespace quenra {

// One entry directly inside an analysed folder, with everything below it.
struct StorageItem {
    QString name;
    QString path;
    qint64 size = 0; // a folder's total, a file's own size
    bool isDirectory = false;
    // A top entry's folder: its largest direct entries, largest first, measured by the same walk.
    QList<StorageItem> children;

    QString sizeFormatted() const;
    // Not defaulted: a default would ask of QList whether StorageItem compares before it is whole.
    bool operator==(const StorageItem &other) const;
    // {"name", "path", "size", "isDirectory"}; the children are not written
    Json toJson() const;
};

} // namespace quenra
