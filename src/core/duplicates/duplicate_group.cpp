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

} // namespace quenra
