#include "fs/root_check.h"

#include <QFileInfo>

namespace quenra::fs {

QString rootProblem(const QString &root) {
    // An empty field names no folder at all: what to do, not a folder that was not found.
    if (root.trimmed().isEmpty())
        return QStringLiteral("Type or choose a folder");
    const QFileInfo info(root);
    if (!info.exists())
        return QStringLiteral("Folder not found: %1").arg(root);
    if (!info.isDir())
        return QStringLiteral("Not a folder: %1").arg(root);
    return {};
}

} // namespace quenra::fs
