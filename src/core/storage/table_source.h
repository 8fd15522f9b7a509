#pragma once

// Where Storage and Large Files take a folder's entries from: the file table of the volume the
// folder lies on, when that volume is a local NTFS one that can be read raw, else the walk.

#include "fs/ntfs/byte_source.h"
#include "largefiles/large_file_item.h"
#include "storage/storage_item.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace quenra {

class ScannerService;

namespace fs {
class WalkProgress;
}

// The volume a folder lies on, as far as its file table can stand in for a walk of the folder.
struct VolumeAccess {
    std::shared_ptr<fs::ntfs::ByteSource> source; // the volume's bytes; null: the folder is walked
    QString volumeRoot;         // what the volume's paths begin with ("C:"), no trailing separator
    QChar separator = u'\\';
    QString inside;             // the folder below the volume's root, parts joined by separator
    bool rightsMissing = false; // a local NTFS volume that only an administrator may read raw
    QString problem;            // why there is no source, when a table was considered
};
using VolumeFinder = std::function<VolumeAccess(const QString &folder)>;

// The platform's finder: on Windows, a folder of a local NTFS drive; elsewhere nothing, unless
// QUENRA_NTFS_IMAGE ("FOLDER=IMAGE") makes an image file stand in for the volume mounted at
// FOLDER, which is how the screens are looked at reading a table on a machine without a drive.
VolumeAccess findVolume(const QString &folder);
// An image file standing in for the volume mounted at mountedAt ('/' paths); folder lies below
// it, else nothing is given.
VolumeAccess imageVolume(const QString &image, const QString &mountedAt, const QString &folder);

// How a listing was made.
struct ListingSource {
    bool fromTable = false;
    bool rightsMissing = false; // walked, where an administrator could have read the table
    double seconds = 0;         // to read the table and list from it
    QString problem;            // why the table was not used though a volume was found
    // "Read from the drive's file table in 2.1 s"; empty for a walk.
    QString note() const;
};

struct StorageAnalysis {
    QList<StorageItem> items; // as ScannerService::getStorageHotspots gives them
    StorageItem whole;        // the analysed folder itself
    ListingSource source;
};

// The entries of folder: from access's table when it can be read, else by the scanner's walk
// (also when the table fails part way). A stop during the table's reading ends with nothing.
StorageAnalysis analyseStorage(const ScannerService &scanner, const VolumeAccess &access, const QString &folder,
                               fs::WalkProgress *progress = nullptr);

// The largest files of folder from access's table; false when the caller must walk (how says
// why, and whether rights were missing).
bool largestFromVolume(const VolumeAccess &access, const std::atomic<bool> *cancel, qint64 minBytes, int limit,
                       QList<LargeFileItem> &items, ListingSource &how);

} // namespace quenra
