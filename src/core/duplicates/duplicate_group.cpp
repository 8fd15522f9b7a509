/*
 * Fills in a file entry from its path, counts a group's selected files and picks the one copy a
 * keep rule spares.
 */
#include "duplicates/duplicate_group.h"

#include <QFileInfo>

#include <algorithm>

namespace quenra {

DuplicateFile DuplicateFile::make(const QString &path, qint64 modifiedMs) {
    DuplicateFile file;
    file.path = path;
    file.name = QFileInfo(path).fileName();
    file.modifiedMs = modifiedMs;
    return file;
}

int DuplicateGroup::selectedCount() const {
    return int(
        std::count_if(files.begin(), files.end(), [](const DuplicateFile &f) { return f.isSelected; }));
}

int keptDuplicate(const DuplicateGroup &group, DuplicateKeep rule) {
    int kept = group.files.isEmpty() ? -1 : 0;
    // The kept index moves only to a strictly better file, so full ties stay with the earlier one;
    // under first neither condition holds and index 0 stands.
    for (int i = 1; i < group.files.size(); ++i) {
        const DuplicateFile &a = group.files[i];
        const DuplicateFile &b = group.files[kept];
        const bool shorter = a.path.size() < b.path.size();
        if ((rule == DuplicateKeep::oldest &&
             (a.modifiedMs < b.modifiedMs || (a.modifiedMs == b.modifiedMs && shorter))) ||
            (rule == DuplicateKeep::shortestPath && shorter))
            kept = i;
    }
    return kept;
}

} // namespace quenra
