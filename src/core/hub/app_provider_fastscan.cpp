/*
 * Runs the fast scan and handles its findings: choosing, cleaning, rating by an AI, adding places
 * an AI suggests, and sharing paths with a backend. Everything works on fastScanItems. A scan
 * fills it, sorts it and starts exact measuring of capped sizes; unless it was stopped or quiet,
 * upload and rating follow. Results of slow work come back in callbacks, which must look their
 * rows up again or compare the run number, since a new scan may have replaced the list. Cleans run
 * one at a time through cleanNextFastScan.
 */
#include "hub/app_provider.h"

#include "fastscan/suggested_location_filter.h"
#include "fs/failure_lines.h"
#include "fs/protected_locations.h"
#include "fs/qt_path.h"
#include "fs/qt_walk.h"
#include "settings/setting_keys.h"

#include <QFileInfo>
#include <QPromise>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace quenra {

namespace {

constexpr qint64 kUploadThreshold = 1048576;        // more than 1 MiB is worth sharing
constexpr qint64 kSuggestionSizeCap = 5368709120LL; // 5 GiB

// The stable sort keeps findings of equal size in their present order, so sorting again after a
// measurement does not shuffle them.
void sortLargestFirst(QList<FastScanItem> &items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const FastScanItem &a, const FastScanItem &b) { return a.sizeBytes > b.sizeBytes; });
}

} // namespace

// Returns a pointer into fastScanItems, or null when the path is not listed. It holds until the
// list is changed or sorted, so callers look the path up again in each callback instead of keeping
// the pointer.
FastScanItem *AppProvider::fastScanItem(const QString &path) {
    for (FastScanItem &item : fastScanItems) {
        if (item.path.compare(path, fs::kPathCase) == 0)
            return &item;
    }
    return nullptr;
}

void AppProvider::startFastScan() {
    // Cleared first, so a scan is a normal one unless measureAtStart sets the flag again right
    // after this returns.
    m_fastScanQuiet = false;
    ScanRun<FastScanItem> run;
    run.service = &fastScanService;
    run.state = &fastScanState;
    run.slot = &m_fastScanRun;
    run.clear = [this] {
        fastScanItems.clear();
        fastScanFilter.reset();
        fastScanIgnored = 0;
    };
    // Written by produce and read by finish, which run at different times. The shared pointer
    // keeps the counter alive until both lambdas are gone.
    auto ignored = std::make_shared<std::atomic<int>>(0);
    // The community paths are read from the database here, while the capture is built, and not
    // inside the producer.
    run.produce = [this, shared = db->getCommunityPaths(), ignored](const Sink<FastScanItem> &sink) {
        ignored->store(fastScanService.fastScan(shared, sink));
    };
    run.take = [this](FastScanItem &&item) { fastScanItems.push_back(std::move(item)); };
    run.finish = [this, ignored] {
        // Added rather than assigned: clear has set the count to 0 for this run, and
        // getAiSuggestions adds its own ignored places to the same count.
        fastScanIgnored += ignored->load();
        sortLargestFirst(fastScanItems);
        // This starts the measuring without waiting for it. The exact sizes arrive in a later
        // callback, which sorts the list again.
        _measureCappedFastScan();
        // Partial results are neither shared nor rated as if they were the whole scan; a quiet
        // scan (at start-up) reaches nobody.
        if (scanStopped(fastScanState) || std::exchange(m_fastScanQuiet, false))
            return;
        // After the run has reported done: share the larger findings, then rate them all.
        QMetaObject::invokeMethod(
            this,
            [this] {
                _uploadDiscoveredPaths();
                _autoAnalyzeSafety();
            },
            Qt::QueuedConnection);
    };
    startRun(std::move(run));
}

// The scan's estimates stop at a cap for speed; a finding above it is measured in full right
// after, so that what is shown, selected and cleaned is its real size.
void AppProvider::_measureCappedFastScan() {
    QStringList capped;
    for (const FastScanItem &item : std::as_const(fastScanItems))
        if (item.sizeCapped)
            capped << item.path;
    if (capped.isEmpty())
        return;
    // The number of the present run, compared when the sizes arrive, so that they are not written
    // into the findings of another scan.
    const quint64 generation = m_fastScanRun.current();
    runBlocking(
        [capped, cancel = fastScanService.cancelFlag()] {
            QList<QPair<QString, qint64>> sizes;
            for (const QString &path : capped) {
                const fs::FolderMeasure measure = fs::measureFolder(fs::toNative(path), nullptr, cancel);
                // An incomplete measure would show a folder as smaller than it is. The loop ends
                // there; sizes measured before it are still delivered, and the remaining rows keep
                // their capped estimate.
                if (!measure.complete)
                    break;
                sizes.append({path, measure.allocated});
            }
            return sizes;
        },
        [this, generation](const QList<QPair<QString, qint64>> &sizes) {
            if (m_fastScanRun.current() != generation)
                return; // a newer scan replaced these findings
            for (const auto &[path, size] : sizes) {
                for (FastScanItem &item : fastScanItems) {
                    // A row being cleaned gets its size from the clean, and a row cleaned
                    // meanwhile has sizeCapped off. Both are passed over, because this measurement
                    // may date from before the clean.
                    if (item.path == path && item.sizeCapped && !item.isCleaning) {
                        item.sizeBytes = size;
                        item.sizeCapped = false;
                    }
                }
            }
            sortLargestFirst(fastScanItems);
            notify();
        });
}

void AppProvider::measureAtStart() {
    initSystemTargets();
    measureRecycleBin();
    // Any state other than idle means a scan has already been started, and its list and flag are
    // left as they are.
    if (fastScanState != ScanState::idle)
        return;
    startFastScan();
    // Must come after startFastScan, which resets the flag, and before the run finishes, which is
    // when the flag is read and taken back.
    m_fastScanQuiet = true;
}

void AppProvider::stopFastScan() {
    stopRun(fastScanService, fastScanState);
}

// The paths are collected before the first clean, since each clean changes its row and a new scan
// may replace the list while the queue runs.
void AppProvider::cleanSelectedFastScan() {
    QStringList paths;
    for (const FastScanItem &item : fastScanItems) {
        if (item.isSelected && item.selectable())
            paths << item.path;
    }
    // A clean that starts sends its own notification. When there was nothing to start, observers
    // are still told here.
    if (!cleanNextFastScan(paths))
        notify();
}

bool AppProvider::fastScanCleaning() const {
    return m_fastScanCleansQueued > 0;
}

// Cleans the findings one after another; each is looked up again, since a new scan may have
// replaced the list meanwhile. False when none of paths was left to clean. While the queue
// runs, the next item is marked before anyone hears the last one ended, so a watcher never
// sees a moment with nothing cleaning in between.
bool AppProvider::cleanNextFastScan(QStringList paths) {
    if (paths.isEmpty())
        return false;
    // Each call takes one path off its own copy of the queue, so the chain of calls ends once the
    // list is empty.
    const QString path = paths.takeFirst();
    // A shared location can name the same folder as a catalogue row: take the first of them
    // that still waits for its clean.
    const auto waiting = [this, &path]() -> FastScanItem * {
        for (FastScanItem &item : fastScanItems) {
            if (item.path == path && item.isSelected && item.selectable())
                return &item;
        }
        return nullptr;
    };
    FastScanItem *item = waiting();
    // Nothing waits under this path any more: it was deselected, cleaned or replaced by a new
    // scan. The queue moves on to the next path.
    if (!item)
        return cleanNextFastScan(paths);
    item->isCleaning = true;
    ++m_fastScanCleansQueued;
    // Name and identity are copied out now, because item points into fastScanItems and may no
    // longer be valid once observers have run or the worker returns.
    const QString name = item->name;
    const fs::PathIdentity listed = item->identity;
    notify();
    struct Outcome {
        FolderCleanResult result;
        qint64 left = 0;
    };
    runBlocking(
        [path, listed] {
            Outcome outcome{FastScanService::cleanPath(path, listed), 0};
            // What could not be deleted is still there: measured, not assumed gone.
            outcome.left = fs::dirSize(fs::toNative(path));
            return outcome;
        },
        [this, path, name, paths](const Outcome &outcome) {
            const FolderCleanResult &result = outcome.result;
            QString failure =
                !result.refusal.isEmpty() ? result.refusal : fs::failureLines(result.failures, 3);
            // An empty failure text is what marks the row as cleaned below. A result without
            // success but also without refusal or failure lines therefore needs a text of its own,
            // or the row would count as done.
            if (failure.isEmpty() && !result.success)
                failure = QStringLiteral("Could not read %1").arg(path);
            for (FastScanItem &done : fastScanItems) {
                // Two rows can share a path, so name and isCleaning are compared as well, to find
                // the row this clean marked.
                if (done.path != path || done.name != name || !done.isCleaning)
                    continue;
                done.isCleaning = false;
                done.isCleaned = failure.isEmpty();
                done.cleanFailure = failure;
                done.sizeBytes = outcome.left;
                done.sizeCapped = false;
                done.freedBytes = result.bytesFreed;
                // A finding that is done is no longer part of the selection; one that failed
                // stays chosen so that it can be tried again.
                if (failure.isEmpty())
                    done.isSelected = false;
                break;
            }
            // Recorded after a partly failed clean too, since something did go. entriesRemoved
            // covers empty files and folders, which free 0 bytes but were still removed.
            if (result.bytesFreed > 0 || result.entriesRemoved > 0)
                _recordClean(name, QStringLiteral("fast_scan"), result.bytesFreed, path);
            // With two findings queued the count goes from 1 to 0 and back to 1 before the next
            // notify, because cleanNextFastScan raises it first. At the end of the queue it stays
            // at 0 and the notify below reports that.
            --m_fastScanCleansQueued;
            if (!cleanNextFastScan(paths))
                notify();
        });
    return true;
}

// Adds to the selection without clearing it: a finding chosen by hand stays chosen even if it is
// not rated safe.
void AppProvider::selectAllSafeFastScan() {
    for (FastScanItem &item : fastScanItems) {
        if (item.isSafe() && item.selectable())
            item.isSelected = true;
    }
    notify();
}

// Also empties the rest of a running clean queue, because cleanNextFastScan skips a path whose row
// is no longer selected. The clean already under way carries on.
void AppProvider::deselectAllFastScan() {
    for (FastScanItem &item : fastScanItems)
        item.isSelected = false;
    notify();
}

// The filter is just stored here. The select and clean methods go through the whole list and do
// not look at it.
void AppProvider::setFastScanFilter(const std::optional<QString> &category) {
    fastScanFilter = category;
    notify();
}

void AppProvider::setFastScanSelected(int index, bool selected) {
    // The range is tested first, so the later tests can index the list. A row that is not
    // selectable can still be deselected, but a row being cleaned keeps its selection either way.
    if (index < 0 || index >= fastScanItems.size() || (selected && !fastScanItems[index].selectable()) ||
        fastScanItems[index].isCleaning)
        return;
    fastScanItems[index].isSelected = selected;
    notify();
}

// Brings aiService up to date with the stored settings, then tells the callback whether it can be
// used. Without an endpoint the callback runs before this returns; otherwise it waits for the
// secret to be read, so callers must not rely on either order.
void AppProvider::withAiConfig(std::function<void(bool)> then) {
    const QString endpoint = db->getSetting(SettingKeys::aiBaseUrl).value_or(QString());
    if (endpoint.trimmed().isEmpty() || !secrets) {
        // The empty configuration replaces the previous one, so an endpoint that was removed from
        // the settings is not used again.
        aiService.setConfig({});
        then(false);
        return;
    }
    secrets->readSecret(SecretNames::aiApiKey, this,
                        [this, endpoint, then](const std::optional<QString> &key, const QString &) {
                            // A missing key is passed on as an empty one, and isConfigured decides
                            // whether the endpoint alone is enough.
                            aiService.setConfig({endpoint, key.value_or(QString())});
                            then(aiService.config().isConfigured());
                        });
}

void AppProvider::_autoAnalyzeSafety() {
    // Tested here to avoid reading the secret for nothing, and again in the callback, because the
    // list may have been cleared in between.
    if (fastScanItems.isEmpty())
        return;
    withAiConfig([this](bool configured) {
        // Without an AI the rating is simply not offered; nothing to say.
        if (!configured || fastScanItems.isEmpty())
            return;
        aiBusy = true;
        notify();
        QList<AiScanItem> items;
        for (const FastScanItem &item : fastScanItems)
            items.push_back({FastScanService::toSmartPath(item.path), item.name,
                             AiService::megabytes(item.sizeBytes) + QStringLiteral(" MB")});
        aiService.analyzeScannedItems(items, [this](const AiRatings &ratings) {
            for (FastScanItem &item : fastScanItems) {
                // Ratings are keyed by the smart path that was sent, so the same conversion is
                // applied for the lookup. A row without a rating, such as one from a scan that
                // started meanwhile, keeps the safety and info it has.
                const auto it = ratings.constFind(FastScanService::toSmartPath(item.path));
                if (it == ratings.constEnd())
                    continue;
                item.takeAiSafety(it->safety);
                item.info = it->info;
            }
            aiMessage =
                QStringLiteral("AI analyzed %1 items and assigned safety levels.").arg(fastScanItems.size());
            aiBusy = false;
            notify();
        });
    });
}

void AppProvider::getAiSuggestions() {
    aiBusy = true;
    notify();
    withAiConfig([this](bool configured) {
        if (!configured) {
            aiMessage = AiService::kNotConfigured;
            aiBusy = false;
            notify();
            return;
        }
        QStringList paths;
        for (const FastScanItem &item : fastScanItems)
            paths << FastScanService::toSmartPath(item.path);
        // With nothing listed there are no paths to analyse. The AI is then asked where to look,
        // and its answer is reported as a number without adding rows.
        if (paths.isEmpty()) {
            aiService.suggestCleanupPaths([this](const QList<AiPathSuggestion> &suggestions) {
                aiMessage = QStringLiteral("AI suggested %1 paths to check.").arg(suggestions.size());
                aiBusy = false;
                notify();
            });
            return;
        }
        aiService.analyzePaths(paths, [this](const AiAnalysisResult &result) {
            aiMessage = result.summary;
            // Compared as places, not as texts: a suggestion written with '/' names the same
            // folder as a finding written with '\\'.
            QStringList known;
            // Gathered before the worker starts, so that the worker compares against a copy and
            // does not read fastScanItems while it may change.
            for (const FastScanItem &item : fastScanItems)
                known << fs::ProtectedLocations::normalised(item.path);
            // Existence, protection and size are file-system work: off the GUI thread.
            runBlocking(
                [suggestions = result.suggestions, known] {
                    const fs::ProtectedLocations guard;
                    SuggestedLocationFilter filter(guard);
                    // Starts with the listed places and grows with each accepted one. If two
                    // suggestions name the same new folder, the first is added and the second is
                    // skipped.
                    QStringList seen = known;
                    QList<FastScanItem> found;
                    for (const AiPathSuggestion &s : suggestions) {
                        const QString path = filter.take(s.path);
                        if (path.isEmpty() || !QFileInfo(path).isDir())
                            continue;
                        const QString place = fs::ProtectedLocations::normalised(path);
                        if (seen.contains(place, fs::kPathCase))
                            continue;
                        FastScanItem item;
                        item.name = s.name + QStringLiteral(" (AI)");
                        item.path = path;
                        item.category = s.category;
                        item.sizeBytes = fs::quickSize(path, nullptr, kSuggestionSizeCap);
                        item.desc = s.desc;
                        item.safety = QStringLiteral("caution");
                        item.outside = true;
                        // A place with nothing in it is dropped before it enters seen, so it
                        // neither becomes a row nor counts as known.
                        if (item.sizeBytes < 1)
                            continue;
                        seen << place;
                        found.push_back(std::move(item));
                    }
                    return std::make_pair(found, filter.ignored());
                },
                [this](const std::pair<QList<FastScanItem>, int> &outcome) {
                    for (const FastScanItem &item : outcome.first) {
                        // Checked once more, because the list may have gained this path while the
                        // worker was busy.
                        if (!fastScanItem(item.path))
                            fastScanItems.push_back(item);
                    }
                    fastScanIgnored += outcome.second;
                    sortLargestFirst(fastScanItems);
                    // The flag has been on since getAiSuggestions began, through the AI request
                    // and the worker, and goes off once the new rows are in place.
                    aiBusy = false;
                    notify();
                });
        });
    });
}

// The future carries a single text. Problems such as a vanished finding or an AI that is not set
// up are delivered as that text too, so the caller has one case to handle.
QFuture<QString> AppProvider::getFolderInfo(const QString &path) {
    // QPromise can be moved but not copied, while the callbacks that capture finish are stored in
    // copyable std::function objects. The shared pointer bridges the two and keeps the promise
    // alive until the answer comes.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    const auto finish = [promise](const QString &text) {
        promise->addResult(text);
        promise->finish();
    };
    const FastScanItem *item = fastScanItem(path);
    if (!item) {
        finish(QStringLiteral("Could not analyze folder: the finding is no longer listed"));
        return future;
    }
    // A stored answer is given without asking the AI. It may come from an earlier call of this
    // method or from the rating in _autoAnalyzeSafety, which fills info as well.
    if (item->info && !item->info->isEmpty()) {
        finish(*item->info);
        return future;
    }
    withAiConfig([this, path, finish](bool configured) {
        // Looked up anew: item from above may have become invalid while the secret was being read.
        const FastScanItem *current = fastScanItem(path);
        if (!configured || !current) {
            // Not stored: once the AI is set up the next opening asks it.
            finish(configured ? QStringLiteral("Could not analyze folder: the finding is no longer listed")
                              : AiService::kNotConfigured);
            return;
        }
        aiService.getFolderInfo(current->path, current->name, current->sizeBytes,
                                [this, path, finish](const QString &text) {
                                    // The text is stored if the finding is still listed, and
                                    // handed to the caller even if it is not.
                                    if (FastScanItem *target = fastScanItem(path)) {
                                        target->info = text;
                                        notify();
                                    }
                                    finish(text);
                                });
    });
    return future;
}

// Called before each upload and download, so a changed address takes effect at the next request. A
// missing setting gives an empty address.
void AppProvider::applyBackendSetting() {
    apiService.setBaseUrl(db->getSetting(SettingKeys::backendBaseUrl).value_or(QString()));
}

void AppProvider::_uploadDiscoveredPaths() {
    applyBackendSetting();
    if (!apiService.isConfigured())
        return;
    QStringList paths;
    for (const FastScanItem &item : fastScanItems) {
        // The limit itself is not enough: a finding of 1048576 bytes is left out, one of 1048577
        // bytes is sent.
        if (item.sizeBytes > kUploadThreshold)
            paths << FastScanService::toSmartPath(item.path);
    }
    if (!paths.isEmpty())
        apiService.uploadPaths(paths, [](bool) {});
}

void AppProvider::downloadCommunityPaths() {
    applyBackendSetting();
    if (!apiService.isConfigured()) {
        notify(); // observers hear of every attempt, also one that could not be made
        return;
    }
    apiService.downloadPaths([this](const QList<CommunityPath> &shared) {
        // An empty answer leaves the stored paths as they are, so a download without results does
        // not wipe an earlier one.
        if (!shared.isEmpty()) {
            QStringList paths;
            for (const CommunityPath &p : shared)
                paths << p.path;
            // The next scan picks these up, as startFastScan reads them through getCommunityPaths.
            db->setCommunityPaths(paths);
        }
        notify();
    });
}

} // namespace quenra
