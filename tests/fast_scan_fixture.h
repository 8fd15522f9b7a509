#pragma once

// A user profile inside a temporary folder, with the environment pointed at it.

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace quenra::test {

// A file of the given size that takes no disk space.
inline bool writeSparse(const QString &path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

struct ProfileFixture {
    QTemporaryDir tmp;
    QString root, profile, local, roaming, temp, windows;
    QStringList lockedFiles;

    ProfileFixture() {
        root = tmp.path();
        profile = root + QStringLiteral("/Users/dev");
        local = profile + QStringLiteral("/AppData/Local");
        roaming = profile + QStringLiteral("/AppData/Roaming");
        temp = local + QStringLiteral("/Temp");
        windows = root + QStringLiteral("/Windows");
        for (const QString &dir : {profile, local, roaming, temp, windows})
            makeDir(dir);
        qputenv("USERPROFILE", profile.toUtf8());
        qputenv("LOCALAPPDATA", local.toUtf8());
        qputenv("APPDATA", roaming.toUtf8());
        qputenv("TEMP", temp.toUtf8());
        qputenv("SystemRoot", windows.toUtf8());
    }
    ~ProfileFixture() {
        for (const QString &f : lockedFiles)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), f});
    }

    // Makes a file that cannot be deleted, even by root; false where that is not possible.
    bool lock(const QString &file) {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) != 0)
            return false;
        lockedFiles << file;
        return true;
    }
};

} // namespace quenra::test
