#pragma once

#include "store/clean_record.h"

#include <QString>

namespace quenra {

// One entry directly inside an analysed folder, with everything below it.
struct StorageItem {
    QString name;
    QString path;
    qint64 size = 0; // a folder's total, a file's own size
    bool isDirectory = false;

    QString sizeFormatted() const;
    // {"name", "path", "size", "isDirectory"}
    Json toJson() const;
};

} // namespace quenra
