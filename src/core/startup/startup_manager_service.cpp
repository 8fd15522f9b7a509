/*
 * Lists the programs started at log-on by joining two sources: the places that name them and the
 * StartupApproved keys that say whether they are on. getStartupEntries goes through the Run keys
 * in order, then the Startup folder, appending each place's entries to one list and at once
 * applying that place's states to them. The registry reader and the text parser share programsOf,
 * so both drop values without a command. An unreadable registry key yields no entries and no
 * error.
 */
#include "startup/startup_manager_service.h"

#include "fs/direct_entries.h"
#include "platform/environment.h"
#include "platform/registry.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace quenra {

namespace {

// Ends in a backslash so that a subkey name can follow; windowsPlaces puts the hive in front.
const QString kApproved =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\");

QList<StartupEntry> programsOf(const QList<platform::RegistryValue> &values, const QString &keyPath,
                               const QString &source) {
    QList<StartupEntry> entries;
    for (const platform::RegistryValue &value : values) {
        // A value without a command starts nothing.
        const QString command = value.text.trimmed();
        if (command.isEmpty())
            continue;
        StartupEntry entry;
        entry.name = value.name;
        entry.command = command;
        entry.location = keyPath;
        entry.source = source;
        entries.push_back(entry);
    }
    return entries;
}

// The states a StartupApproved key holds, by value name (compared without letter case, as the
// registry compares names).
QHash<QString, QByteArray> approvedStates(const QString &key) {
    QHash<QString, QByteArray> states;
    // No key means no stored states. A key that cannot be read gives the same empty result, so its
    // programs count as on.
    if (key.isEmpty())
        return states;
    for (const platform::RegistryValue &value : platform::registryValues(key).value_or(QList<platform::RegistryValue>{}))
        states.insert(value.name.toCaseFolded(), value.bytes);
    return states;
}

// Touches only the entries from index from onwards. Without that limit the HKLM states would
// overwrite a HKCU entry of the same name listed earlier.
void applyStates(QList<StartupEntry> &entries, qsizetype from, const QHash<QString, QByteArray> &states,
                 bool byFileName) {
    for (qsizetype i = from; i < entries.size(); ++i) {
        StartupEntry &entry = entries[i];
        // Folder entries have lost ".lnk" from their name, while their states are kept by file
        // name: Tool.lnk is looked up as "tool.lnk", not "tool".
        const QString name = byFileName ? QFileInfo(entry.command).fileName() : entry.name;
        const auto it = states.constFind(name.toCaseFolded());
        entry.enabled = it == states.constEnd() || StartupManagerService::approvedEnabled(*it);
    }
}

} // namespace

StartupManagerService::Places StartupManagerService::windowsPlaces() {
    // The 32-bit Run key shares the source text HKLM but has its states in Run32, so each key must
    // stay paired with its own approved key.
    return {{{kUserRunKey, QStringLiteral("HKCU"), QStringLiteral("HKCU\\") + kApproved + QStringLiteral("Run")},
             {kMachineRunKey, QStringLiteral("HKLM"), QStringLiteral("HKLM\\") + kApproved + QStringLiteral("Run")},
             {kMachineRun32Key, QStringLiteral("HKLM"),
              QStringLiteral("HKLM\\") + kApproved + QStringLiteral("Run32")}},
            QStringLiteral("HKCU\\") + kApproved + QStringLiteral("StartupFolder")};
}

bool StartupManagerService::approvedEnabled(const QByteArray &state) {
    // The empty test must come first, since at(0) needs a byte. 3 & 1 is 1, so off; 6 & 1 is 0, so
    // on.
    return state.isEmpty() || (quint8(state.at(0)) & 1) == 0;
}

QString StartupManagerService::startupFolder() {
    return platform::joinPath(platform::roamingAppData(),
                              QStringLiteral("Microsoft/Windows/Start Menu/Programs/Startup"));
}

QList<StartupEntry> StartupManagerService::parseRegQuery(const QString &output, const QString &keyPath,
                                                         const QString &source) {
    return programsOf(platform::parseRegQuery(output), keyPath, source);
}

QList<StartupEntry> StartupManagerService::_readRegistryKey(const QString &keyPath,
                                                            const QString &source) const {
    return programsOf(platform::registryValues(keyPath).value_or(QList<platform::RegistryValue>{}), keyPath,
                      source);
}

QList<StartupEntry> StartupManagerService::getStartupEntries(QString *listingError) const {
    QList<StartupEntry> entries;
    for (const RunKey &run : m_places.runKeys) {
        const qsizetype from = entries.size();
        entries += _readRegistryKey(run.key, run.source);
        applyStates(entries, from, approvedStates(run.approvedKey), false);
    }

    const QString folder = startupFolder();
    // A folder that does not exist is an ordinary case: the registry entries are returned and
    // listingError stays untouched.
    if (!QFileInfo(folder).isDir())
        return entries;
    const fs::DirectListing listing = fs::listDirect(folder);
    // listingError is written only on failure, so a caller reusing a string must clear it first.
    // The loop below still takes whatever entries the listing holds.
    if (!listing.listed && listingError)
        *listingError = QStringLiteral("Could not read the Startup folder %1.").arg(folder);
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Taken before the loop, so that the folder's states leave the registry entries alone.
    const qsizetype from = entries.size();
    for (const fs::DirectEntry &entry : listing.entries) {
        if (entry.kind != fs::EntryKind::File)
            continue;
        QString name = entry.path.split(separators).last();
        // Explorer's own file describing the folder's look starts nothing.
        if (name.compare(QLatin1String("desktop.ini"), Qt::CaseInsensitive) == 0)
            continue;
        name.remove(QLatin1String(".lnk"));
        entries.push_back({name, entry.path, folder, QStringLiteral("Folder")});
    }
    applyStates(entries, from, approvedStates(m_places.folderApprovedKey), true);
    return entries;
}

} // namespace quenra
