/*
 * Words a walk's unreadable folders; names and count are fetched under separate locks, so during a
 * running walk the count may be ahead.
 */
#include "fs/unreadable_note.h"

#include "fs/failure_lines.h"
#include "fs/qt_path.h"
#include "fs/walk_progress.h"

#include <QStringList>

namespace quenra::fs {

QString unreadableText(const WalkProgress &progress) {
    QStringList first;
    for (const NativeString &folder : progress.firstUnreadable())
        first << fromNative(folder);
    return unreadableFoldersLine(progress.unreadable(), first);
}

} // namespace quenra::fs
