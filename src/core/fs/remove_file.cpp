#include "fs/remove_file.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/safe_delete.h"

#include <QFileInfo>

namespace quenra::fs {

bool removeRegularFile(const QString &path, const FileStatus *checked) {
    const auto status = statNoFollow(toNative(path));
    if (!status || status->kind != EntryKind::File || (checked && !checked->sameFileAs(*status)))
        return false;
    const auto folder = statNoFollow(toNative(QFileInfo(path).absolutePath()));
    if (!folder || folder->kind != EntryKind::Directory)
        return false;
    RemoveOptions options;
    options.expected = status->id();
    options.expectedParent = folder->id();
    const DeleteOutcome outcome = SafeDelete::remove(path, RemoveMode::Entry, options);
    return outcome.ok() && outcome.entriesRemoved > 0;
}

} // namespace quenra::fs
