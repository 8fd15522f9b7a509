/*
 * Lists a folder's storage from the NTFS file table of its drive, which is read whole. findVolume
 * turns a path into a VolumeAccess: an opened source, the volume's root and the folder's path
 * inside it. analyseStorage and largestFromVolume hand that to readFolder, which loads the table
 * and finds the folder, and then build their results from it. Where this fails, analyseStorage
 * walks the folder instead, while largestFromVolume returns false and leaves the next step to its
 * caller. ListingSource carries the reason or the time taken.
 */
#include "storage/table_source.h"

#include "fs/ntfs/volume_table.h"
#include "platform/parallel_for.h"
#include "projects/scanner_service.h"
#include "storage/volume_table_views.h"

#include <QDir>
#include <QElapsedTimer>

namespace quenra {

namespace {

using fs::ntfs::VolumeTable;

// The table read whole, and the folder asked for inside it; false with how.problem otherwise.
bool readFolder(const VolumeAccess &access, const std::atomic<bool> *cancel, VolumeTable &table,
                std::uint32_t &folder, ListingSource &how) {
    // Copied before the first return, so the caller learns why there was no source to read.
    how.rightsMissing = access.rightsMissing;
    how.problem = access.problem;
    if (!access.source)
        return false;
    std::string error;
    if (!table.read(*access.source, error, cancel, platform::coreCount())) {
        how.problem = QString::fromStdString(error);
        return false;
    }
    // An empty inner path means the volume's root, which needs no lookup.
    folder = access.inside.isEmpty()
                 ? VolumeTable::kRoot
                 : table.folderAt(access.inside.toStdString(), static_cast<char>(access.separator.unicode()));
    if (folder == VolumeTable::kNone) {
        how.problem = QStringLiteral("the folder is not in the drive's file table");
        return false;
    }
    return true;
}

QString trimmed(QString path, QChar separator) {
    while (path.endsWith(separator) || path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

// 0.04 is shown as "0.04", where one decimal would give "0.0"; from 0.095 up, one decimal shows at
// least "0.1".
QString ListingSource::note() const {
    if (!fromTable)
        return {};
    // Tenths, as a stopwatch shows them; a table read in less than that keeps a figure too.
    return QStringLiteral("Read from the drive's file table in %1 s").arg(seconds, 0, 'f', seconds < 0.095 ? 2 : 1);
}

VolumeAccess imageVolume(const QString &image, const QString &mountedAt, const QString &folder) {
    VolumeAccess access;
    const QString base = trimmed(QDir::cleanPath(mountedAt), u'/');
    const QString wanted = QDir::cleanPath(folder);
    // The added slash keeps /mnt/ab from passing as a folder inside /mnt/a. A folder outside the
    // mount gives an access with neither source nor problem, which findVolume takes as "not this
    // image".
    if (wanted != base && !wanted.startsWith(base + u'/'))
        return access;
    std::string error;
    access.source = fs::ntfs::openImage(std::filesystem::path(image.toStdU16String()), &error);
    if (!access.source)
        access.problem = QString::fromStdString(error);
    access.volumeRoot = base;
    access.separator = u'/';
    // With base /mnt/a, /mnt/a/x/y gives "x/y"; the mount folder itself gives an empty text,
    // meaning the root.
    access.inside = wanted.mid(base.size() + 1);
    return access;
}

VolumeAccess findVolume(const QString &folder) {
    const QString stand = qEnvironmentVariable("QUENRA_NTFS_IMAGE");
    // The form is mount=image, split at the first '=', so the image path may contain one too.
    // Without a mount before the '=' the variable is ignored.
    if (const qsizetype cut = stand.indexOf(u'='); cut > 0) {
        VolumeAccess access = imageVolume(stand.mid(cut + 1), stand.left(cut), folder);
        // An image that covers the folder but fails to open is returned with its problem rather
        // than passed over for the real drive.
        if (access.source || !access.problem.isEmpty())
            return access;
    }
    VolumeAccess access;
    // A drive letter, then the folder below it; shares and device paths are walked.
    if (folder.size() < 2 || folder[1] != u':' || !folder[0].isLetter() ||
        (folder.size() > 2 && folder[2] != u'\\' && folder[2] != u'/'))
        return access;
    const std::string drive = QString(folder.left(2)).toUpper().toStdString();
    fs::ntfs::DriveAccess state = fs::ntfs::DriveAccess::notLocalNtfs;
    std::string error;
    access.source = fs::ntfs::openLocalNtfs(drive, state, &error);
    // A fresh access drops any error text: a drive of another kind is simply walked, with no
    // problem to report.
    if (state == fs::ntfs::DriveAccess::notLocalNtfs)
        return VolumeAccess{};
    access.rightsMissing = state == fs::ntfs::DriveAccess::needsRights;
    access.problem = access.source ? QString() : QString::fromStdString(error);
    access.volumeRoot = QString::fromStdString(drive);
    access.separator = u'\\';
    // "C:/Data/Logs/" becomes "Data\Logs", and "C:\" becomes empty, the root.
    QString inside = folder.mid(2);
    inside.replace(u'/', u'\\');
    while (inside.startsWith(u'\\'))
        inside.remove(0, 1);
    access.inside = trimmed(inside, u'\\');
    return access;
}

StorageAnalysis analyseStorage(const ScannerService &scanner, const VolumeAccess &access, const QString &folder,
                               fs::WalkProgress *progress) {
    StorageAnalysis out;
    QElapsedTimer clock;
    // The time covers reading the table and building the items, but not opening the volume, which
    // came earlier.
    clock.start();
    VolumeTable table;
    std::uint32_t at = VolumeTable::kRoot;
    if (readFolder(access, scanner.cancelFlag(), table, at, out.source)) {
        out.items = hotspotsFromTable(table, access.volumeRoot, access.separator, at, &out.whole);
        out.source.fromTable = true;
        out.source.seconds = double(clock.elapsed()) / 1000.0;
        return out;
    }
    // A cancelled scan must not go on to the walk; the result then has no items.
    if (scanner.isCancelled())
        return out;
    out.items = scanner.getStorageHotspots(folder, progress, &out.whole);
    return out;
}

bool largestFromVolume(const VolumeAccess &access, const std::atomic<bool> *cancel, qint64 minBytes, int limit,
                       QList<LargeFileItem> &items, ListingSource &how) {
    QElapsedTimer clock;
    clock.start();
    VolumeTable table;
    std::uint32_t at = VolumeTable::kRoot;
    // On failure items is left as it was, and only how has changed.
    if (!readFolder(access, cancel, table, at, how))
        return false;
    items = largestFromTable(table, access.volumeRoot, access.separator, minBytes, limit, at);
    how.fromTable = true;
    how.seconds = double(clock.elapsed()) / 1000.0;
    return true;
}

} // namespace quenra
