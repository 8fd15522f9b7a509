#pragma once

#include "startup/startup_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quenra {

// Reads the programs started at log-on: the per-user and machine-wide Run keys (the 64-bit and
// the 32-bit one), the user's Startup folder, and the state Task Manager keeps for each of them.
// Reads only; blocking calls.
class StartupManagerService {
public:
    static inline const QString kUserRunKey =
        QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    static inline const QString kMachineRunKey =
        QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    static inline const QString kMachineRun32Key =
        QStringLiteral("HKLM\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run");

    // One place programs start from, and the key holding what Task Manager set for them.
    struct RunKey {
        QString key;
        QString source; // "HKCU" or "HKLM"
        QString approvedKey;
    };
    // Where to read; tests point them at keys of their own.
    struct Places {
        QList<RunKey> runKeys;     // in the order listed
        QString folderApprovedKey; // the Startup folder's states, by file name
    };
    static Places windowsPlaces();

    explicit StartupManagerService(Places places = windowsPlaces()) : m_places(std::move(places)) {}

    // Per-user registry entries, machine-wide ones (64-bit, then 32-bit), then the Startup
    // folder's files. When the Startup folder exists but cannot be listed, listingError (if
    // given) says so and the entries read until then are returned.
    QList<StartupEntry> getStartupEntries(QString *listingError = nullptr) const;

    // The values of one key that name a program, in the registry's order; empty when the key
    // cannot be read.
    QList<StartupEntry> _readRegistryKey(const QString &keyPath, const QString &source) const;

    // The entries that one `reg query` output describes (what the stand-in for the registry
    // reads elsewhere than on Windows).
    static QList<StartupEntry> parseRegQuery(const QString &output, const QString &keyPath,
                                             const QString &source);

    // Whether a StartupApproved value leaves its program on: the first byte's low bit is set
    // for a program turned off (3, the value Task Manager writes; 7 is seen too), clear for one
    // on (2, 6); no value, or an empty one, is on.
    static bool approvedEnabled(const QByteArray &state);

    static QString startupFolder();

private:
    Places m_places;
};

} // namespace quenra
