/*
 * Looks at the file and its folder without following links, and hands both to SafeDelete only if
 * they are still a regular file, the one checked when given, inside a real folder.
 */
#include "fs/remove_file.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/safe_delete.h"

#include <QDir>
#include <QFileInfo>

namespace quenra::fs {

DeleteOutcome disposeRegularFile(const QString &path, const FileStatus *checked, bool toRecycleBin) {
    const auto status = statNoFollow(toNative(path));
    const auto folder = statNoFollow(toNative(QFileInfo(path).absolutePath()));
    if (!status || status->kind != EntryKind::File || (checked && !checked->sameFileAs(*status)) || !folder ||
        folder->kind != EntryKind::Directory) {
        DeleteOutcome changed;
        changed.failures << QDir::toNativeSeparators(path) + QStringLiteral(": changed while being removed");
        return changed;
    }
    RemoveOptions options;
    // The ids carry this check over to the deletion, since the name can pass to something else
    // after the two stats.
    options.expected = status->id();
    options.expectedParent = folder->id();
    options.toRecycleBin = toRecycleBin;
    return SafeDelete::remove(path, RemoveMode::Entry, options);
}

bool removeRegularFile(const QString &path, const FileStatus *checked) {
    const DeleteOutcome outcome = disposeRegularFile(path, checked, false);
    // No failures is not enough: an entry that vanished by itself can fail nothing and remove
    // nothing.
    return outcome.ok() && outcome.entriesRemoved > 0;
}

} // namespace quenra::fs
