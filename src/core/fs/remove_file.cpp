#include "fs/remove_file.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/safe_delete.h"

namespace quenra::fs {

bool removeRegularFile(const QString &path) {
    const auto status = statNoFollow(toNative(path));
    if (!status || status->kind != EntryKind::File)
        return false;
    const DeleteOutcome outcome = SafeDelete::remove(path, RemoveMode::Entry);
    return outcome.ok() && outcome.entriesRemoved > 0;
}

} // namespace quenra::fs
