#pragma once

#include "startup/startup_entry.h"

#include <QList>
#include <QString>

namespace quenra {

// Reads the programs started at log-on: the per-user and machine-wide Run keys (through
// `reg query`) and the user's Startup folder. Reads only; stateless; blocking calls.
class StartupManagerService {
public:
    static inline const QString kUserRunKey =
        QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    static inline const QString kMachineRunKey =
        QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

    // Per-user registry entries, machine-wide ones, then the Startup folder's files. When the
    // Startup folder exists but cannot be listed, listingError (if given) says so and the
    // entries read until then are returned.
    QList<StartupEntry> getStartupEntries(QString *listingError = nullptr) const;

    // The values of one key, in the order reg printed them; empty when the query fails.
    QList<StartupEntry> _readRegistryKey(const QString &keyPath, const QString &source) const;

    // The entries that one `reg query` output describes (the parsing half of _readRegistryKey).
    static QList<StartupEntry> parseRegQuery(const QString &output, const QString &keyPath,
                                             const QString &source);

    static QString startupFolder();
};

} // namespace quenra
