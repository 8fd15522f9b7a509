/*
 * Looks up the folders and names the features need, from environment variables with fallbacks. The
 * plain getters go through envOr and accept whatever a variable holds, while locationBase demands
 * a full path and answers with an empty text otherwise.
 */
#include "platform/environment.h"

#include "fs/path_text.h"

#include <QDir>
#include <QSysInfo>

namespace quenra::platform {

QString envOr(const char *name, const QString &fallback) {
    const QString value = qEnvironmentVariable(name);
    // A variable that is set but empty counts as unset.
    return value.isEmpty() ? fallback : value;
}

QString locationBase(const char *name) {
    const auto full = [](const QString &value) { return fs::isFullPath(value) ? value : QString(); };
    const QString set = qEnvironmentVariable(name);
    // A set variable decides alone: a relative LOCALAPPDATA such as "cache" gives an empty text,
    // not the fallback below.
    if (!set.isEmpty())
        return full(set);
#ifdef _WIN32
    return {};
#else
    const QString home = full(qEnvironmentVariable("HOME"));
    const auto xdg = [&](const char *variable, const char *fallback) {
        const QString value = full(qEnvironmentVariable(variable));
        if (!value.isEmpty() || home.isEmpty())
            return value; // a relative XDG value is to be ignored, as the XDG rules say
        return QDir(home).filePath(QString::fromLatin1(fallback));
    };
    const QByteArray which(name);
    if (which == "USERPROFILE")
        return home;
    if (which == "LOCALAPPDATA")
        return xdg("XDG_CACHE_HOME", ".cache");
    if (which == "APPDATA")
        return xdg("XDG_CONFIG_HOME", ".config");
    return {};
#endif
}

QString joinPath(const QString &base, const QString &relative) {
    if (base.isEmpty())
        return QDir::toNativeSeparators(relative);
    // An absolute relative comes back as it is, without base.
    return QDir::toNativeSeparators(QDir(base).filePath(relative));
}

QString userProfile() { return envOr("USERPROFILE", QDir::toNativeSeparators(QDir::homePath())); }

QString localAppData() {
    // Off Windows this differs from locationBase: with the variables unset and a home of /home/a
    // it gives /home/a/AppData/Local, not /home/a/.cache.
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
