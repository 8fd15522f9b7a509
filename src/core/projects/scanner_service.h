#pragma once

#include "fs/cancellable.h"
#include "projects/flutter_project.h"
#include "storage/storage_item.h"

#include <QList>

#include <functional>
#include <optional>

namespace quenra {

namespace fs {
class WalkProgress;
}

// Finds Flutter projects below a root and measures the entries of a folder. Blocking: the
// hub runs it on a worker thread. The caller clears the cancel flag (reset()) before a run,
// so that a stop arriving between the start and the worker is never lost.
class ScannerService : public Cancellable {
public:
    // Receives each project as it is found; returns false to end the scan.
    using ProjectSink = std::function<bool(FlutterProject)>;

    static constexpr int kMaxHotspots = 60;
    // Children kept per folder for the treemap's second level, the largest.
    static constexpr int kMaxChildren = 40;

    // Walks root (without entering build output, tool caches or system folders) and hands
    // every folder whose pubspec.yaml declares the Flutter SDK to sink, in walk order. progress,
    // when given, counts entries and the folders that could not be read.
    void scanFlutterProjects(const QString &root, const ProjectSink &sink,
                             fs::WalkProgress *progress = nullptr) const;

    // The project of a pubspec.yaml, or nothing when it is not a Flutter project or cannot
    // be read (a link, not UTF-8, unreadable). progress, when given, hears of folders of the
    // build output that could not be read.
    std::optional<FlutterProject> _tryParseProject(const QString &file, fs::WalkProgress *progress = nullptr) const;

    // Every direct entry of root with its size, the largest kMaxHotspots, largest first; a
    // folder also with its largest kMaxChildren entries, from the same walk. A cancel ends the
    // listing with what it has. whole, when given, gets root itself: its path, the sizes of all
    // its entries (those beyond the largest kMaxHotspots too) and their number.
    QList<StorageItem> getStorageHotspots(const QString &root, fs::WalkProgress *progress = nullptr,
                                          StorageItem *whole = nullptr) const;
    // One entry of an analysis measured again as the analysis measures it (a folder with its
    // largest kMaxChildren entries); nothing when it is gone.
    std::optional<StorageItem> measureStorageEntry(const QString &path) const;
    // The analysed folder of all its entries (before any are left out), without children.
    static StorageItem wholeOf(const QString &root, const QList<StorageItem> &entries);
};

} // namespace quenra
