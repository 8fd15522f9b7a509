#pragma once

// Stand-ins for the outside programs the app starts (flutter, git, reg, powershell,
// cloudflared, explorer), put first on PATH by the tests.

#include "test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace quenra::test {

// Writes a fake program named name into dir. On POSIX it is the shell script sh; on Windows it
// is a copy of the fake_tool program following the steps win (see tests/win/fake_tool.cpp).
inline void writeFakeTool(const QString &dir, const QString &name, const QByteArray &sh, const QByteArray &win) {
    const QString path = dir + QLatin1Char('/') + name;
#ifdef Q_OS_WIN
    Q_UNUSED(sh);
    QDir().mkpath(dir); // a copy makes no folder
    QFile::remove(path + QStringLiteral(".exe"));
    QFile::copy(qEnvironmentVariable("QUENRA_FAKE_TOOL"), path + QStringLiteral(".exe"));
    writeFile(path + QStringLiteral(".fake"), win);
#else
    Q_UNUSED(win);
    writeFile(path, QByteArray("#!/bin/sh\n") + sh);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
#endif
}

inline void removeFakeTool(const QString &dir, const QString &name) {
#ifdef Q_OS_WIN
    QFile::remove(dir + QLatin1Char('/') + name + QStringLiteral(".exe"));
#else
    QFile::remove(dir + QLatin1Char('/') + name);
#endif
}

// A path as a token of a Windows fake's step.
inline QByteArray fakePath(const QString &path) { return '"' + path.toUtf8() + '"'; }

// PATH with dir first (or alone), joined the system's way.
inline QByteArray pathWith(const QString &dir, const QByteArray &rest) {
    const QByteArray first = QFile::encodeName(QDir::toNativeSeparators(dir));
    return rest.isEmpty() ? first : first + QDir::listSeparator().toLatin1() + rest;
}

// Where the system's own tools lie, for a PATH that holds nothing else but fakes.
inline QByteArray systemToolsPath() {
#ifdef Q_OS_WIN
    return QFile::encodeName(QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot") + "/system32"));
#else
    return "/usr/bin:/bin";
#endif
}

// Puts dir first on PATH (or makes it the whole PATH) for the lifetime of this object.
class PathPrefix {
public:
    explicit PathPrefix(const QString &dir, bool only = false) : m_saved(qgetenv("PATH")) {
        qputenv("PATH", pathWith(dir, only ? QByteArray() : m_saved));
    }
    ~PathPrefix() { qputenv("PATH", m_saved); }
    PathPrefix(const PathPrefix &) = delete;
    PathPrefix &operator=(const PathPrefix &) = delete;

private:
    QByteArray m_saved;
};

} // namespace quenra::test
