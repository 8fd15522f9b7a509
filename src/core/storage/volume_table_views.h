#pragma once

// What the Storage and Large Files listings show, taken from a volume's file table instead of
// a walk: the same items, measured the same way.

#include "fs/ntfs/volume_table.h"
#include "largefiles/large_file_item.h"
#include "storage/storage_item.h"

#include <QList>
#include <QString>

namespace quenra {

// rootPath is the volume's root as paths should begin ("C:", or a mount point), without a
// trailing separator; names are joined with separator.
QList<StorageItem> hotspotsFromTable(const fs::ntfs::VolumeTable &table, const QString &rootPath, QChar separator);
// The largest files of at least minBytes, largest first, at most limit.
QList<LargeFileItem> largestFromTable(const fs::ntfs::VolumeTable &table, const QString &rootPath, QChar separator,
                                      qint64 minBytes, int limit);

} // namespace quenra
