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
// folder: the record whose entries are listed (the volume's root unless given); whole, when
// given, gets the folder itself as ScannerService::wholeOf makes it.
QList<StorageItem> hotspotsFromTable(const fs::ntfs::VolumeTable &table, const QString &rootPath, QChar separator,
                                     std::uint32_t folder = fs::ntfs::VolumeTable::kRoot,
                                     StorageItem *whole = nullptr);
// The largest files of at least minBytes, largest first, at most limit.
QList<LargeFileItem> largestFromTable(const fs::ntfs::VolumeTable &table, const QString &rootPath, QChar separator,
                                      qint64 minBytes, int limit,
                                      std::uint32_t folder = fs::ntfs::VolumeTable::kRoot);

} // namespace quenra
