#include "fs/root_check.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"

#include <QFileInfo>

namespace quenra::fs {

QString rootProblem(const QString &root) {
    // An empty field names no folder at all: what to do, not a folder that was not found.
    if (root.trimmed().isEmpty())
        return QStringLiteral("Type or choose a folder");
    if (isFolder(root))
        return {};
    if (!QFileInfo::exists(root) && !(holdsRawBytes(root) && statNoFollow(toNative(root))))
        return QStringLiteral("Folder not found: %1").arg(root);
    return QStringLiteral("Not a folder: %1").arg(root);
}

bool isFolder(const QString &path) {
    if (path.isEmpty())
        return false;
    // Qt's file info names the path by its UTF-8 text, which a name of other bytes has not.
    if (!holdsRawBytes(path))
        return QFileInfo(path).isDir();
    const auto status = statNoFollow(toNative(path));
    return status && status->kind == EntryKind::Directory;
}

} // namespace quenra::fs
