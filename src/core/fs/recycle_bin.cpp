/*
 * Locates an entry's note in the Recycle Bin and moves an entry back to where it came from.
 * restore checks both ends, makes the folder, moves the entry and removes the note last, so a
 * failure before the move leaves the note in place. An empty text means that every step succeeded.
 */
#include "fs/recycle_bin.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quenra::fs {

bool RecycleBin::holds(const QString &inBin) {
    return !inBin.isEmpty() && statNoFollow(toNative(inBin)).has_value();
}

QString RecycleBin::notePath(const QString &inBin) {
    const QFileInfo entry(inBin);
#ifdef _WIN32
    // $RXXXXXX.ext is described by $IXXXXXX.ext in the same folder.
    QString name = entry.fileName();
    if (name.startsWith(QLatin1String("$R")))
        name.replace(1, 1, u'I');
    return entry.dir().filePath(name);
#else
    // "/t/files/a.txt" leads to "/t/info/a.txt.trashinfo"; cleanPath folds the ".." away.
    return QDir::cleanPath(entry.absolutePath() + QStringLiteral("/../info/") + entry.fileName() +
                           QStringLiteral(".trashinfo"));
#endif
}

QString RecycleBin::restore(const QString &inBin, const QString &original) {
    const QString shown = QDir::toNativeSeparators(original);
    if (!holds(inBin))
        return QStringLiteral("%1 is no longer in the Recycle Bin").arg(shown);
    // Checked before mkpath, so that a refused restore creates no folders.
    if (statNoFollow(toNative(original)))
        return QStringLiteral("%1 exists again; it was not overwritten").arg(shown);
    const QString folder = QFileInfo(original).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Could not make the folder %1").arg(QDir::toNativeSeparators(folder));
    // QFile::rename never replaces an existing file; across volumes it copies, then removes.
    QFile entry(inBin);
    if (!entry.rename(original))
        return QStringLiteral("Could not restore %1: %2").arg(shown, entry.errorString());
    const QString note = notePath(inBin);
    // A missing note is no failure. When removal fails, the text is not empty although the entry
    // is already back in its place.
    if (QFileInfo::exists(note) && !QFile::remove(note))
        return QStringLiteral("Restored %1, but the Recycle Bin's note %2 could not be removed")
            .arg(shown, QDir::toNativeSeparators(note));
    return {};
}

} // namespace quenra::fs
