#pragma once

// Which folders a path went through when it was listed, so that a deletion decided later (after
// a question, a dialog, a queue) acts on the folder that was measured or not at all.

#include "fs/file_status.h"

#include <QString>

#include <vector>

namespace quenra::fs {

struct PathIdentity {
    // Every component from the root down, read without following links: a folder on the way
    // swapped for a link or junction reads as another file.
    std::vector<FileId> chain;
    // The folder the path leads to (a final link or junction followed).
    FileId target;

    bool known() const { return target.known(); }
    bool operator==(const PathIdentity &) const = default;
};

// Reads path's identity now; unknown (target 0) when it cannot be opened.
PathIdentity identify(const QString &path);

// True when path still goes through the same folders to the same target as recorded. An
// unknown record (never listed) passes: there is nothing to compare with.
bool sameAsListed(const QString &path, const PathIdentity &recorded);

// The text a refused deletion reports.
QString changedSinceScan(const QString &path);

// Whether a folder strictly between path's base (the longest of bases that holds it) and its
// last component is a link or junction; the last component itself may be one (a cache moved to
// another disk). False when no base holds path.
bool linkBelow(const QStringList &bases, const QString &path);

} // namespace quenra::fs
