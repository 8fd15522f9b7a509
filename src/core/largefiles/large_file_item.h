#pragma once

#include <QDateTime>
#include <QString>

namespace quenra {

// One file the large file finder kept.
struct LargeFileItem {
    QString name;      // last component of the path
    QString path;      // full path as the walk produced it
    QString extension; // ".zip", lower-cased; "(none)" when the name has none
    qint64 sizeBytes = 0;       // the file's length, what Explorer calls Size
    qint64 allocatedBytes = -1; // bytes it occupies on disk; -1 when not known
    QDateTime modified;         // local time

    static LargeFileItem make(const QString &path, qint64 sizeBytes, const QDateTime &modified);
    // From the last dot of the name; a leading dot does not count (".gitignore" has none).
    static QString extensionOf(const QString &name);
};

} // namespace quenra
