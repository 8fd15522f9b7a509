/*
 * Collects log-on programs from two registry keys and the Startup folder into one list. Each key
 * is queried by running reg, whose printed text is then split into entries; the folder is listed
 * directly and each file in it becomes an entry. Results are appended in that order, and a source
 * that gives nothing does not stop the ones after it.
 */
#include "startup/startup_manager_service.h"

#include "fs/direct_entries.h"
#include "platform/environment.h"
#include "platform/process_runner.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quenra {

QString StartupManagerService::startupFolder() {
    return platform::joinPath(platform::roamingAppData(),
                              QStringLiteral("Microsoft/Windows/Start Menu/Programs/Startup"));
}

QList<StartupEntry> StartupManagerService::parseRegQuery(const QString &output, const QString &keyPath,
                                                         const QString &source) {
    static const QRegularExpression lineEnds(QStringLiteral("\\r\\n|\\r|\\n"));
    // Only runs of two or more spaces part the columns, so a name with single spaces stays whole:
    // "Foo Tool    REG_SZ    C:\foo.exe /s" gives "Foo Tool", "REG_SZ" and "C:\foo.exe /s".
    static const QRegularExpression columns(QStringLiteral("\\s{2,}"));
    QList<StartupEntry> entries;
    for (const QString &raw : output.split(lineEnds)) {
        // Trimming takes off the indent of value lines, which would otherwise split into an empty
        // first column and shift the others.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("HKEY_")))
            continue;
        const QStringList pieces = line.split(columns);
        // name, type, data: a value with empty data has only two columns and is left out
        if (pieces.size() < 3)
            continue;
        // The type, piece 1, is dropped; everything from piece 2 on belongs to the data.
        entries.push_back({pieces.first().trimmed(), pieces.mid(2).join(u' ').trimmed(), keyPath, source});
    }
    return entries;
}

QList<StartupEntry> StartupManagerService::_readRegistryKey(const QString &keyPath,
                                                            const QString &source) const {
    // reg gets the key as its own argument; nothing goes through a shell command line.
    const platform::ProcessResult result = platform::runProcess(
        QStringLiteral("reg"), {QStringLiteral("query"), keyPath}, {}, platform::kShortToolTimeoutMs);
    // A failed query adds no entries and is not reported; listingError speaks for the Startup
    // folder alone.
    if (!result.ok())
        return {};
    return parseRegQuery(result.out, keyPath, source);
}

QList<StartupEntry> StartupManagerService::getStartupEntries(QString *listingError) const {
    QList<StartupEntry> entries = _readRegistryKey(kUserRunKey, QStringLiteral("HKCU"));
    entries += _readRegistryKey(kMachineRunKey, QStringLiteral("HKLM"));

    const QString folder = startupFolder();
    // A missing Startup folder is not an error: the registry entries are returned and listingError
    // stays as it was.
    if (!QFileInfo(folder).isDir())
        return entries;
    const fs::DirectListing listing = fs::listDirect(folder);
    // Written only on failure, so the caller must pass in an empty text to tell the two cases
    // apart.
    if (!listing.listed && listingError)
        *listingError = QStringLiteral("Could not read the Startup folder %1.").arg(folder);
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    for (const fs::DirectEntry &entry : listing.entries) {
        // Subfolders and other kinds of entry are not listed as programs.
        if (entry.kind != fs::EntryKind::File)
            continue;
        QString name = entry.path.split(separators).last();
        name.remove(QLatin1String(".lnk"));
        entries.push_back({name, entry.path, folder, QStringLiteral("Folder")});
    }
    return entries;
}

} // namespace quenra
