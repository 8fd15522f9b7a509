/*
 * Checks a request to put a binned entry back and leaves the move itself to restoreFromTrash,
 * whose answer is returned as it is.
 */
#include "fs/recycle_bin.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quenra::fs {

bool RecycleBin::holds(const QString &inBin) {
    return !inBin.isEmpty() && statNoFollow(toNative(inBin)).has_value();
}

QString RecycleBin::notePath(const QString &inBin) {
    return trashNotePath(inBin);
}

QString RecycleBin::restore(const QString &inBin, const QString &original, FileId entry, FileId folder) {
    using trash_detail::RestoreRefusal;
    if (!holds(inBin))
        return trash_detail::restoreRefusal(RestoreRefusal::Gone, original);
    // An unknown id leaves nothing to compare the entry or its folder with, so nothing is moved.
    if (!entry.known() || !folder.known())
        return trash_detail::restoreRefusal(RestoreRefusal::Unidentified, original);
    return restoreFromTrash(inBin, entry, original, folder);
}

} // namespace quenra::fs
