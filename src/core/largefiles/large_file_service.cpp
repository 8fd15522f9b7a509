#include "largefiles/large_file_service.h"

#include "fs/root_check.h"
#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/remove_file.h"
#include "fs/skip_rule.h"
#include "fs/walk_progress.h"
#include "fs/walker.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace quenra {

void LargeFileService::scanLargeFiles(const QString &rootPath, int minSizeMb, const SnapshotSink &sink,
                                      fs::WalkProgress *progress) {
    if (rootPath.isEmpty() || !fs::isFolder(rootPath))
        return;
    const qint64 minBytes = qint64(minSizeMb) * 1048576;

    // Files come from several threads in no order; each kept file carries its place in the walk
    // so that equal sizes still keep walk order, whichever thread found them first.
    std::mutex mutex;
    QList<LargeFileItem> result;
    std::vector<std::vector<std::uint32_t>> places; // beside result, entry for entry
    result.reserve(kMaxItems + 1);
    places.reserve(kMaxItems + 1);
    // The smallest size a newcomer needs even to be compared, once the list is full: most files
    // are turned away here without taking the lock.
    alignas(64) std::atomic<qint64> entryFloor{minBytes};
    alignas(64) std::atomic<quint64> counter{0}; // entries of every kind
    bool stopped = false;

    // Under mutex.
    const auto keep = [&](LargeFileItem &&item, fs::WalkPlace place) {
        // The list in order: larger first, then earlier in the walk.
        const auto comesBefore = [&](qint64 size, fs::WalkPlace at, int i) {
            const qint64 other = result[i].sizeBytes;
            if (size != other)
                return size > other;
            return std::lexicographical_compare(at.begin(), at.end(), places[std::size_t(i)].begin(),
                                                places[std::size_t(i)].end());
        };
        const qint64 size = item.sizeBytes;
        const int count = int(result.size());
        if (count >= kMaxItems && !comesBefore(size, place, count - 1))
            return;
        int at = count;
        while (at > 0 && comesBefore(size, place, at - 1))
            --at;
        result.insert(at, std::move(item));
        places.insert(places.begin() + at, std::vector<std::uint32_t>(place.begin(), place.end()));
        if (result.size() > kMaxItems) {
            result.removeLast();
            places.pop_back();
        }
        if (result.size() >= kMaxItems)
            entryFloor.store(result.last().sizeBytes, std::memory_order_relaxed);
    };

    // Entries are counted by each thread and added to the shared count in batches: one shared
    // counter touched by every entry costs more than the walk gains from the second core. A
    // batch that divides the snapshot interval makes the count land on each multiple of it, so
    // a snapshot comes at exactly every kSnapshotEvery entries counted.
    constexpr quint64 kBatch = 100;
    static_assert(kSnapshotEvery % kBatch == 0);
    // How many multiples of kSnapshotEvery adding n crossed: one snapshot is due for each.
    const auto count = [&counter](quint64 n) {
        const quint64 before = counter.fetch_add(n, std::memory_order_relaxed);
        return (before + n) / kSnapshotEvery - before / kSnapshotEvery;
    };
    // Under mutex. A stop ends the stream at once, even where the walk has not yet seen it.
    const auto send = [&](const QList<LargeFileItem> &snapshot) {
        if (!stopped && (isCancelled() || !sink(snapshot)))
            stopped = true;
        return !stopped;
    };
    // One per thread, each on a cache line of its own: threads that share a line slow each other
    // down at every entry.
    struct alignas(64) Uncounted {
        quint64 n = 0;
    };
    std::deque<Uncounted> uncounted; // grown under mutex

    fs::WalkOptions options;
    options.skip = &fs::SkipRule::largeFiles();
    options.cancel = cancelFlag();
    options.withMetadata = true;
    const fs::WalkResult walked = fs::walkSpread(
        fs::toNative(rootPath), options,
        [&]() -> fs::SpreadVisitor {
            quint64 *mine = nullptr;
            {
                std::lock_guard lock(mutex);
                mine = &uncounted.emplace_back().n;
            }
            return [&, mine](const fs::WalkEntry &e, fs::WalkPlace place) {
                const bool candidate = e.kind == fs::EntryKind::File && e.size >= 0 &&
                                       e.size >= entryFloor.load(std::memory_order_relaxed);
                bool snapshot = false;
                if (++*mine == kBatch) {
                    *mine = 0;
                    snapshot = count(kBatch) > 0;
                }
                if (!candidate && !snapshot)
                    return fs::WalkAction::Continue;
                // Made before taking the lock, so that no thread waits on its text and date.
                std::optional<LargeFileItem> item;
                if (candidate) {
                    item = LargeFileItem::make(fs::fromNative(e.path), e.size,
                                               QDateTime::fromMSecsSinceEpoch(e.mtimeMs));
                    item->allocatedBytes = e.allocated;
                }
                std::lock_guard lock(mutex);
                if (item)
                    keep(std::move(*item), place);
                if (snapshot)
                    send(result);
                return stopped ? fs::WalkAction::Stop : fs::WalkAction::Continue;
            };
        },
        progress);
    if (!walked.completed || stopped || isCancelled())
        return;
    quint64 rest = 0;
    for (const Uncounted &u : uncounted)
        rest += u.n;
    // The threads' leftovers together may cross several multiples.
    for (quint64 due = count(rest); due > 0; --due)
        if (!send(result))
            return;
    if (!isCancelled())
        sink(std::move(result));
}

bool LargeFileService::openInExplorer(const QString &path) {
    const QFileInfo info(path);
#ifdef _WIN32
    // explorer reads its command line itself and ends the path at a comma unless it is quoted.
    const platform::ProcessResult r = platform::runProcessWithCommandLine(
        QStringLiteral("explorer.exe"),
        QStringLiteral("/select,") + platform::quotedItem(QDir::toNativeSeparators(info.absoluteFilePath())), {},
        platform::kShortToolTimeoutMs);
#else
    // No common launcher selects a file, so the folder holding it is opened. The path is an
    // absolute argument of its own, never part of a command line.
    const platform::ProcessResult r = platform::runProcess(QStringLiteral("xdg-open"), {info.absolutePath()},
                                                           {}, platform::kShortToolTimeoutMs);
#endif
    return r.started;
}

bool LargeFileService::deleteFile(const QString &path) {
    return fs::removeRegularFile(path);
}

bool LargeFileService::deleteIfUnchanged(const LargeFileItem &item) {
    const fs::DeleteOutcome outcome = disposeIfUnchanged(item, false);
    return outcome.ok() && outcome.entriesRemoved > 0;
}

fs::DeleteOutcome LargeFileService::disposeIfUnchanged(const LargeFileItem &item, bool toRecycleBin) {
    const auto status = fs::statNoFollow(fs::toNative(item.path));
    if (!status || status->kind != fs::EntryKind::File || status->size != item.sizeBytes ||
        status->mtimeMs != item.modified.toMSecsSinceEpoch()) {
        fs::DeleteOutcome changed;
        changed.failures << item.path + QStringLiteral(": changed since the scan");
        return changed;
    }
    return fs::disposeRegularFile(item.path, &*status, toRecycleBin);
}

} // namespace quenra
