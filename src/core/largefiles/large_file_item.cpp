/*
 * Builds a kept file's record, taking name and extension from its path.
 */
#include "largefiles/large_file_item.h"

#include <QFileInfo>

namespace quenra {

QString LargeFileItem::extensionOf(const QString &name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // No dot gives -1, a leading dot 0. In "a.tar.GZ" the last is at 5, giving ".gz".
    if (dot <= 0)
        return QStringLiteral("(none)");
    return name.mid(dot).toLower();
}

LargeFileItem LargeFileItem::make(const QString &path, qint64 sizeBytes, const QDateTime &modified) {
    LargeFileItem item;
    item.name = QFileInfo(path).fileName();
    item.path = path;
    item.extension = extensionOf(item.name);
    item.sizeBytes = sizeBytes;
    item.modified = modified;
    return item;
}

} // namespace quenra
