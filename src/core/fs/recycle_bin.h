#pragma once

#include "fs/file_status.h"

#include <QString>

namespace quenra::fs {

// Putting back what the bin took (fs/trash.h): the entry the bin keeps and the bin's note of
// where it came from (Windows: the $I file beside the $R file; elsewhere the freedesktop
// info/NAME.trashinfo beside files/).
class RecycleBin {
public:
    // Whether the bin still holds the entry it gave this path for.
    static bool holds(const QString &inBin);
    // Moves the entry back to original and drops the bin's note, only when the entry is still
    // the file taken (entry) and original's folder still the one it came from (folder). Never
    // replaces anything: an original path taken meanwhile is refused. Returns why it failed;
    // empty on success.
    static QString restore(const QString &inBin, const QString &original, FileId entry, FileId folder);
    // The bin's note for the entry at inBin.
    static QString notePath(const QString &inBin);
};

} // namespace quenra::fs
