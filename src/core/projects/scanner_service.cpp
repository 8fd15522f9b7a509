/*
 * Walks folder trees for two purposes: to hand Flutter projects to a sink one by one, and to list
 * a folder's entries with their sizes. The listing walks two levels, has the folders of the second
 * level measured side by side, then adds the sizes upwards, sorts and cuts. Totals are taken
 * before each cut, so entries that are dropped still count. Measuring a single entry again reuses
 * that listing with the entry as its root. Both walks stop on the same cancel flag.
 */
#include "projects/scanner_service.h"

#include "fs/space_tally.h"
#include "fs/file_status.h"

#include "fs/qt_walk.h"
#include "fs/root_check.h"
#include "fs/skip_rule.h"
#include "fs/walk_progress.h"
#include "platform/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace quenra {

namespace {

#ifdef _WIN32
// Kept in the walk's own string type, so that names are compared without converting each one.
const fs::NativeString kPubspec = L"pubspec.yaml";
#else
const fs::NativeString kPubspec = "pubspec.yaml";
#endif

// Position of the last separator; the walk reports native separators, Qt may hand in '/'.
qsizetype lastSeparator(const QString &path) {
    // The later of the two wins: in "C:\work/app" on Windows the slash at 7 beats the backslash at
    // 2. With neither present the result is -1, and mid(cut + 1) then gives the whole text.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
}

} // namespace

// Only a file with the right name is opened, which keeps the test cheap for the rest of the tree.
// The sink is called from inside the walk, so a slow sink holds the walk up.
void ScannerService::scanFlutterProjects(const QString &root, const ProjectSink &sink,
                                         fs::WalkProgress *progress) const {
    if (!fs::isFolder(root))
        return;
    fs::WalkOptions options;
    options.skip = &fs::SkipRule::flutterProjects();
    options.cancel = cancelFlag();
    options.onListingError = [progress](const fs::NativeString &folder) {
        if (progress)
            progress->noteUnreadable(folder);
    };
    fs::walk(fs::toNative(root), options, [&](const fs::WalkEntry &entry) {
        if (progress) {
            progress->addEntry();
            if (entry.kind == fs::EntryKind::Directory)
                progress->setFolder(entry.path);
        }
        if (entry.kind != fs::EntryKind::File || entry.name() != kPubspec)
            return fs::WalkAction::Continue;
        std::optional<FlutterProject> project = _tryParseProject(fs::fromNative(entry.path), progress);
        if (project && !sink(std::move(*project)))
            return fs::WalkAction::Stop;
        // The walk goes on after a match, so a project nested in another one is handed over too,
        // unless the skip rule bars its folder.
        return fs::WalkAction::Continue;
    });
}

// The checks run before the build folder is measured, as that is the costly step and only a
// confirmed project should pay for it.
std::optional<FlutterProject> ScannerService::_tryParseProject(const QString &file,
                                                              fs::WalkProgress *progress) const {
    const QFileInfo info(file);
    // A linked pubspec.yaml would make a project of a folder the walk never saw.
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    // readAll returns what it had when an error struck, so without this check a file read in part
    // could be judged as whole.
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decode(QStringDecoder::Utf8);
    // Decoding happens on the conversion to QString, so hasError() tells something only after this
    // line.
    const QString text = decode(bytes);
    if (decode.hasError() || !text.contains(QLatin1String("sdk: flutter")))
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;

    const qsizetype cut = lastSeparator(file);
    // A separator at 0, as in "/pubspec.yaml", would leave the project an empty path.
    if (cut <= 0)
        return std::nullopt;
    FlutterProject project;
    project.path = file.left(cut);
    // "/work/app/pubspec.yaml" gives the path "/work/app" and the name "app".
    project.name = project.path.mid(lastSeparator(project.path) + 1);
    project.lastModified = modified;
    const QString build = platform::joinPath(project.path, QStringLiteral("build"));
    const QFileInfo buildInfo(build);
    // A "build" link is not measured: its target lies outside the project.
    if (buildInfo.isDir() && !buildInfo.isSymLink())
        project.buildSize = fs::dirSize(build, progress);
    return project;
}

// Adds up just the entries it is given, so it must get the list before it is cut. entryCount is
// their number on this level, not that of the files further down.
StorageItem ScannerService::wholeOf(const QString &root, const QList<StorageItem> &entries) {
    StorageItem whole;
    whole.path = root;
    whole.name = root.mid(lastSeparator(root) + 1);
    whole.isDirectory = true;
    whole.entryCount = entries.size();
    for (const StorageItem &entry : entries) {
        whole.size += entry.size;
        whole.allocatedBytes += entry.allocatedBytes;
        whole.unreadable += entry.unreadable;
    }
    return whole;
}

// The status is that of the entry itself, so a link comes back as an item without size rather than
// with its target's.
std::optional<StorageItem> ScannerService::measureStorageEntry(const QString &path) const {
    const std::optional<fs::FileStatus> status = fs::statNoFollow(fs::toNative(path));
    if (!status)
        return std::nullopt;
    StorageItem item;
    item.path = path;
    item.name = path.mid(lastSeparator(path) + 1);
    switch (status->kind) {
    case fs::EntryKind::Directory: {
        StorageItem whole;
        // The top entries of this listing become the item's children, while the sums over all of
        // them come back through whole.
        item.children = getStorageHotspots(path, nullptr, &whole);
        // The listing keeps one level more than a child has in the full analysis, so that level is
        // dropped here.
        for (StorageItem &child : item.children)
            child.children.clear();
        // The list arrives sorted, so going from at most 60 entries to 40 drops the smallest.
        if (item.children.size() > kMaxChildren)
            item.children.resize(kMaxChildren);
        item.isDirectory = true;
        item.size = whole.size;
        item.allocatedBytes = whole.allocatedBytes;
        item.unreadable = whole.unreadable;
        item.entryCount = whole.entryCount;
        break;
    }
    case fs::EntryKind::File:
        item.size = std::max<qint64>(0, status->size);
        item.allocatedBytes = fs::occupiedBytes(status->size, status->allocated);
        break;
    default:
        break; // a link adds nothing
    }
    return item;
}

// The walk builds the items and notes the second-level folders, the measuring fills those in, and
// sums, sorts and cuts come last. That order must stay: the noted positions are good only while no
// list has been sorted or cut.
QList<StorageItem> ScannerService::getStorageHotspots(const QString &root, fs::WalkProgress *progress,
                                                      StorageItem *whole) const {
    QList<StorageItem> items;
    if (!fs::isFolder(root))
        return items;
    fs::WalkOptions options;
    options.cancel = cancelFlag();
    options.withMetadata = true;
    // The walk goes one level into each entry to keep its children for the treemap; an
    // unreadable entry must not end the listing of its siblings.
    options.stopOnListingError = false;
    std::vector<fs::NativeString> unlisted;
    options.onListingError = [progress, &unlisted](const fs::NativeString &folder) {
        unlisted.push_back(folder);
        if (progress)
            progress->noteUnreadable(folder);
    };
    // The folders one level down are measured below, several at once; each top folder is the
    // sum of its children, so the tree is walked once.
    std::vector<fs::NativeString> folders;
    // Positions rather than pointers, since both lists still grow and may move their elements.
    std::vector<std::pair<qsizetype, qsizetype>> folderItems; // (top entry, child)
    fs::walk(fs::toNative(root), options, [&](const fs::WalkEntry &entry) {
        if (progress)
            progress->addEntry();
        const bool top = entry.depth == 0;
        // Entries of a folder come right after it, before the next top entry.
        if (!top && (items.isEmpty() || !items.back().isDirectory))
            return fs::WalkAction::SkipChildren;
        StorageItem item;
        item.name = fs::fromNative(entry.name());
        item.path = fs::fromNative(entry.path);
        switch (entry.kind) {
        case fs::EntryKind::Directory:
            item.isDirectory = true;
            if (!top) {
                folders.push_back(entry.path);
                // The child is appended only further down, so the present count is the position it
                // will get: the first child of the third top entry is noted as (2, 0).
                folderItems.emplace_back(items.size() - 1, items.back().children.size());
            }
            break;
        case fs::EntryKind::File:
            if (entry.size < 0)
                return fs::WalkAction::SkipChildren; // metadata unreadable
            item.size = entry.size;
            item.allocatedBytes = fs::occupiedBytes(entry.size, entry.allocated);
            break;
        default:
            // A link adds nothing, at any depth: it is listed (a dangling one is left out) with
            // no size, and never followed.
            if (!QFileInfo(item.path).exists())
                return fs::WalkAction::SkipChildren;
            break;
        }
        if (top) {
            items.push_back(std::move(item));
            return entry.kind == fs::EntryKind::Directory ? fs::WalkAction::Continue
                                                          : fs::WalkAction::SkipChildren;
        }
        items.back().children.push_back(std::move(item));
        return fs::WalkAction::SkipChildren;
    });

    // Each folder's size depends on nothing else, so they are measured side by side.
    std::vector<std::int64_t> lengths;
    std::vector<std::uint64_t> unreadable;
    const std::vector<std::int64_t> sizes =
        fs::dirSizes(folders, progress, cancelFlag(), &unreadable, &lengths);
    // folders and folderItems were filled in step, so one index serves them and all the results.
    // The returned sizes are the occupied bytes; the file lengths come through the last argument.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        StorageItem &child = items[folderItems[i].first].children[folderItems[i].second];
        child.size = lengths[i];
        child.allocatedBytes = sizes[i];
        child.unreadable = unreadable[i];
    }
    // A top folder that could not be listed itself is marked too.
    for (const fs::NativeString &folder : unlisted) {
        const QString path = fs::fromNative(folder);
        for (StorageItem &item : items)
            if (item.isDirectory && item.path == path)
                ++item.unreadable;
    }

    const auto largestFirst = [](const StorageItem &a, const StorageItem &b) { return a.size > b.size; };
    for (StorageItem &item : items) {
        if (!item.isDirectory)
            continue;
        for (const StorageItem &child : std::as_const(item.children)) {
            item.size += child.size;
            item.allocatedBytes += child.allocatedBytes;
            item.unreadable += child.unreadable;
        }
        // Counted before the cut: a folder with 50 children reports 50 and the size of them all,
        // though 40 are kept.
        item.entryCount = item.children.size();
        std::stable_sort(item.children.begin(), item.children.end(), largestFirst);
        if (item.children.size() > kMaxChildren)
            item.children.resize(kMaxChildren);
    }
    // Can only come after the folders have their sums, as they start at zero. Being stable, it
    // leaves entries of equal size in walk order.
    std::stable_sort(items.begin(), items.end(), largestFirst);
    // Must come before the cut below: with 75 entries whole counts 75 while 60 are returned.
    if (whole)
        *whole = wholeOf(root, items);
    if (items.size() > kMaxHotspots)
        items.resize(kMaxHotspots);
    return items;
}

} // namespace quenra
