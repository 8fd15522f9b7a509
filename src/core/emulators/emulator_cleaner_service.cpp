#include "emulators/emulator_cleaner_service.h"

#include "fs/direct_entries.h"
#include "fs/file_status.h"
#include "fs/path_identity.h"
#include "fs/protected_locations.h"
#include "fs/qt_walk.h"
#include "fs/safe_delete.h"
#include "platform/environment.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quenra {

using platform::envOr;
using platform::joinPath;

namespace {

QString profileFolder() {
#ifdef _WIN32
    return envOr("USERPROFILE", QStringLiteral("C:\\Users\\Default"));
#else
    return envOr("USERPROFILE", QDir::toNativeSeparators(QDir::homePath()));
#endif
}

// QFileInfo follows links, so a link to a folder counts as a folder here; deleteItem therefore
// needs its second, non-following check.
bool isFolder(const QString &path) {
    return QFileInfo(path).isDir();
}

EmulatorItem makeItem(const QString &name, const QString &path, qint64 size, const QString &type) {
    EmulatorItem item;
    item.name = name;
    item.path = path;
    item.sizeBytes = size;
    item.type = type;
    item.identity = fs::identify(path);
    return item;
}

// Every direct sub-folder of folder becomes one item of the given type, whatever its size.
void addSubfolders(const QString &folder, const QString &type, QList<EmulatorItem> &items,
                   QString *listingError) {
    if (!isFolder(folder))
        return;
    const fs::DirectListing listing = fs::listDirect(folder);
    // The first failure wins: a text already in listingError is kept, so if both folders fail it
    // names the AVD one, which is scanned first. Entries the listing does hold still become items.
    if (!listing.listed && listingError && listingError->isEmpty())
        *listingError = QStringLiteral("Could not read %1.").arg(QDir::toNativeSeparators(folder));
    for (const fs::DirectEntry &entry : listing.entries) {
        if (entry.kind != fs::EntryKind::Directory)
            continue;
        items.push_back(makeItem(entry.name, entry.path, EmulatorCleanerService::_dirSize(entry.path), type));
    }
}

// A cache folder is listed only when it holds at least one byte.
void addCache(const QString &folder, QList<EmulatorItem> &items) {
    if (!isFolder(folder))
        return;
    const qint64 size = EmulatorCleanerService::_dirSize(folder);
    if (size > 0)
        items.push_back(
            makeItem(QFileInfo(folder).fileName(), folder, size, EmulatorCleanerService::kTypeCache));
}

} // namespace

// Public and static so that the free helpers above can call it without a service object.
qint64 EmulatorCleanerService::_dirSize(const QString &folder) {
    return fs::dirSize(folder);
}

QList<EmulatorItem> EmulatorCleanerService::scan(QString *listingError) const {
    const QString profile = profileFolder();
    const QString local = envOr("LOCALAPPDATA", joinPath(profile, QStringLiteral("AppData/Local")));
    QList<EmulatorItem> items;

    const QString avdHome = envOr("ANDROID_AVD_HOME", joinPath(profile, QStringLiteral(".android/avd")));
    addSubfolders(avdHome, kTypeAvd, items, listingError);

    // ANDROID_HOME wins over ANDROID_SDK_ROOT, and Android/Sdk under the local folder serves when
    // neither is set.
    const QString sdk =
        envOr("ANDROID_HOME", envOr("ANDROID_SDK_ROOT", joinPath(local, QStringLiteral("Android/Sdk"))));
    addSubfolders(joinPath(sdk, QStringLiteral("system-images")), kTypeSystemImage, items, listingError);

    addCache(joinPath(sdk, QStringLiteral(".temp")), items);
    addCache(joinPath(sdk, QStringLiteral(".downloadIntermediates")), items);
    addCache(joinPath(profile, QStringLiteral(".android/cache")), items);
    addCache(joinPath(sdk, QStringLiteral("build-cache")), items);

    // Stable, so items of equal size keep the order they were added in: AVDs, system images, then
    // caches.
    std::stable_sort(items.begin(), items.end(),
                     [](const EmulatorItem &a, const EmulatorItem &b) { return a.sizeBytes > b.sizeBytes; });
    return items;
}

std::pair<bool, QString> EmulatorCleanerService::deleteItem(const EmulatorItem &item, qint64 *bytesFreed) const {
    if (bytesFreed)
        *bytesFreed = 0;
    if (!isFolder(item.path))
        return {false, QStringLiteral("Path not found.")};
    // A folder swapped for a link since the scan: removing the link frees none of the bytes
    // the scan measured, so it is not done and not reported as done.
    const auto status = fs::statNoFollow(fs::toNative(item.path));
    if (!status || status->kind != fs::EntryKind::Directory)
        return {false, QStringLiteral("Not deleted: %1 is no longer a folder.")
                           .arg(QDir::toNativeSeparators(item.path))};
    // A folder on the way swapped for a link (.android/avd leading elsewhere) would put another
    // folder of the same name in its place.
    if (!fs::sameAsListed(item.path, item.identity))
        return {false, QStringLiteral("Not deleted: ") + fs::changedSinceScan(item.path)};
    // Its folders come from environment variables (ANDROID_AVD_HOME, ANDROID_HOME): the whole
    // protected list applies.
    fs::RemoveOptions options;
    options.expected = item.identity.target;
    if (item.identity.chain.size() >= 2)
        options.expectedParent = item.identity.chain[item.identity.chain.size() - 2];
    const fs::DeleteOutcome outcome = fs::SafeDelete::remove(
        item.path, fs::ProtectedLocations(fs::ProtectScope::Findings), fs::RemoveMode::Entry, options);
    if (bytesFreed)
        *bytesFreed = outcome.bytesRemoved;
    if (!outcome.ok())
        return {false, QStringLiteral("Error: ") + outcome.errorText()};
    return {true, QStringLiteral("Deleted successfully.")};
}

} // namespace quenra
