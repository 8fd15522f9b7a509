#pragma once

#include <QString>

namespace quenra::fs {

// Putting back what QFile::moveToTrash moved: the entry the bin keeps and the bin's note of
// where it came from (Windows: the $I file beside the $R file; elsewhere the freedesktop
// info/NAME.trashinfo beside files/).
class RecycleBin {
public:
    // Whether the bin still holds the entry it gave this path for.
    static bool holds(const QString &inBin);
    // Moves the entry back to original and drops the bin's note. Never replaces anything: an
    // original path taken meanwhile is refused. Returns why it failed; empty on success.
    static QString restore(const QString &inBin, const QString &original);
    // The bin's note for the entry at inBin.
    static QString notePath(const QString &inBin);
};

} // namespace quenra::fs
