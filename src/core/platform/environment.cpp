/*
 * Answers where the user's folders are and what the machine and account are called, from
 * environment variables first. Each call reads its variable afresh and the fallbacks chain, so a
 * missing LOCALAPPDATA is built on userProfile.
 */
#include "platform/environment.h"

#include <QDir>
#include <QSysInfo>

namespace quenra::platform {

QString envOr(const char *name, const QString &fallback) {
    const QString value = qEnvironmentVariable(name);
    // A variable that is set but empty counts as missing.
    return value.isEmpty() ? fallback : value;
}

QString joinPath(const QString &base, const QString &relative) {
    if (base.isEmpty())
        return QDir::toNativeSeparators(relative);
    // QDir::filePath returns an already absolute relative unchanged, without base.
    return QDir::toNativeSeparators(QDir(base).filePath(relative));
}

QString userProfile() { return envOr("USERPROFILE", QDir::toNativeSeparators(QDir::homePath())); }

QString localAppData() {
    return envOr("LOCALAPPDATA", joinPath(userProfile(), QStringLiteral("AppData/Local")));
}

QString roamingAppData() {
    return envOr("APPDATA", joinPath(userProfile(), QStringLiteral("AppData/Roaming")));
}

QString tempDir() { return envOr("TEMP", QDir::toNativeSeparators(QDir::tempPath())); }

QString systemRoot() { return envOr("SystemRoot", QStringLiteral("C:\\Windows")); }

QString machineName() { return envOr("COMPUTERNAME", QSysInfo::machineHostName()); }

QString userName() { return envOr("USERNAME", envOr("USER")); }

} // namespace quenra::platform
