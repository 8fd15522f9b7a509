#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quenra {

// One file of a duplicate group.
struct DuplicateFile {
    QString path;
    QString name; // last component of the path
    bool isSelected = false;
    // As the search saw the file: deleting it later requires it to be unchanged.
    qint64 modifiedMs = 0; // milliseconds since 1970 UTC
    // Other names of this same file on disk (hard links): one file, never a copy of itself.
    QStringList links;

    static DuplicateFile make(const QString &path, qint64 modifiedMs);
};

// Files of one size with one digest, in the order the walk found them.
struct DuplicateGroup {
    QString hash; // MD5 of the whole file, 32 lower-case hex digits
    qint64 sizeBytes = 0;       // each copy's length
    qint64 allocatedBytes = -1; // what each copy occupies on disk; -1 when not known
    QList<DuplicateFile> files;

    // What keeping a single copy would free: bytes on disk where known.
    qint64 wastedBytes() const {
        return (allocatedBytes >= 0 ? allocatedBytes : sizeBytes) * (qint64(files.size()) - 1);
    }
    int selectedCount() const;
    // Every copy selected: the deletion leaves the whole group, since one copy must remain.
    bool keptWhole() const { return !files.isEmpty() && selectedCount() == files.size(); }
};

// Which copy of a group the selection helpers keep.
enum class DuplicateKeep {
    first,        // the first the walk met
    oldest,       // the earliest modification time; ties go to the shorter path
    shortestPath, // the fewest characters in its path; ties go to the first met
};

// Whether a folder on the way to path (not its last name) is one a tool fills: dependencies or
// build output ("node_modules", "vendor", "target", ".venv", "dist"...). A copy there is the
// tool's, the one outside it the user's.
bool insideDependencyFolder(const QString &path);

// The file of group that rule keeps; -1 for an empty group. Oldest and shortest path choose
// among the copies outside dependency folders while there is one.
int keptDuplicate(const DuplicateGroup &group, DuplicateKeep rule);

} // namespace quenra
