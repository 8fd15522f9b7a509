/*
 * Gives the reason as text, testing existence before kind so a missing path is not called "Not a
 * folder".
 */
#include "fs/root_check.h"

#include <QFileInfo>

namespace quenra::fs {

QString rootProblem(const QString &root) {
    const QFileInfo info(root);
    if (root.trimmed().isEmpty() || !info.exists())
        return QStringLiteral("Folder not found: %1").arg(root);
    if (!info.isDir())
        return QStringLiteral("Not a folder: %1").arg(root);
    return {};
}

} // namespace quenra::fs
