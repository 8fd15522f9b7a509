#include "duplicates/duplicate_finder_service.h"

#include "duplicates/block_reader.h"
#include "duplicates/hash_cache.h"
#include "duplicates/md5.h"
#include "duplicates/md5_files.h"
#include "duplicates/path_pool.h"
#include "fs/content_reader.h"
#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/remove_file.h"
#include "fs/walk_progress.h"
#include "fs/walker.h"
#include "platform/parallel_for.h"

#include <QDir>
#include <QFileInfo>

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quenra {

namespace {

constexpr qint64 kBlock = DuplicateFinderService::kBlock;
// How many files of consecutive sizes are compared together before their groups are handed on:
// enough to keep every thread and its MD5 lanes busy, few enough that the first groups show early.
constexpr std::size_t kChunkFiles = 2048;

struct Candidate {
    const fs::NativeChar *path; // in the search's PathPool
    qint64 size;
    std::size_t bucket; // files of one size share it, numbered as their size was first met
    qint64 mtimeMs;
    // Which file on disk, as the walk saw it; fileIndex 0 when the listing does not say.
    std::uint64_t volume;
    std::uint64_t fileIndex;
    std::int64_t changeNs;
};

// One file of a size shared with others, while its size is being narrowed down.
struct Work {
    const Candidate *candidate;
    qint64 size;
    FileVersionKey key;
    ContentHashes hashes;
    bool alive = true;     // may still have a copy
    bool learned = false;  // a digest was computed, not taken from the cache
    bool md5Along = false; // the MD5 is taken in the same reading as the whole digest
};

// What must agree between two files at a step; fields a step does not look at stay zero.
struct Identity {
    Hash128 first, last, whole;
    bool operator==(const Identity &) const = default;
};
struct IdentityHash {
    std::size_t operator()(const Identity &id) const {
        return std::size_t(id.first.low ^ id.last.low ^ id.whole.low);
    }
};

enum class Step { First, Last, Whole };

// The first block is the whole of a file of up to one block, and the first and last blocks are
// the whole of a file of up to two.
bool stepApplies(Step step, qint64 size) {
    switch (step) {
    case Step::First:
        return true;
    case Step::Last:
        return size > kBlock;
    case Step::Whole:
        return size > 2 * kBlock;
    }
    return false;
}

Identity identityAt(const Work &w, Step step) {
    Identity id;
    id.first = w.hashes.first;
    if (step != Step::First && stepApplies(Step::Last, w.size))
        id.last = w.hashes.last;
    if (step == Step::Whole && stepApplies(Step::Whole, w.size))
        id.whole = w.hashes.whole;
    return id;
}

// Leaves alive only the files of [begin, end) that share their identity at step with another.
void narrow(std::vector<Work> &works, std::size_t begin, std::size_t end, Step step) {
    std::unordered_map<Identity, int, IdentityHash> counts;
    for (std::size_t i = begin; i < end; ++i)
        if (works[i].alive)
            ++counts[identityAt(works[i], step)];
    for (std::size_t i = begin; i < end; ++i)
        if (works[i].alive && counts[identityAt(works[i], step)] < 2)
            works[i].alive = false;
}

Hash128 toHash(XXH128_hash_t h) {
    return {h.low64, h.high64};
}

// Reads a whole file front to back in large blocks, handing each to consume. False when it
// cannot be read, the search is stopped, or its length is not expectedSize (when >= 0).
template <typename Consume>
bool readWhole(const fs::NativeChar *path, qint64 expectedSize, char *buffer, const std::atomic<bool> *cancel,
               Consume &&consume) {
    ContentReader reader;
    if (!reader.open(path, ContentReader::worthSequentialHint(expectedSize), expectedSize))
        return false;
    qint64 total = 0;
    while (true) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        // Near the expected end one byte more is asked for: a short read then shows the end
        // of the file without a further read, and a long one that the file grew.
        const qint64 want = expectedSize < 0
                                ? DuplicateFinderService::kReadChunk
                                : std::min(DuplicateFinderService::kReadChunk, expectedSize - total + 1);
        const qint64 got = reader.readNext(buffer, want);
        if (got < 0)
            return false;
        // A file that grew since the walk is no longer what its size group claims.
        if (expectedSize >= 0 && total + got > expectedSize)
            return false;
        if (got > 0)
            consume(buffer, got);
        total += got;
        if (got < want)
            break;
    }
    return expectedSize < 0 || total == expectedSize;
}

// Per-thread state of one search.
struct Slot {
    std::unique_ptr<char[]> buffer{new char[DuplicateFinderService::kReadChunk]};
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> xxh{XXH3_createState(), &XXH3_freeState};
    BlockReader blockReader;
    // One block and a byte for each read of a batch.
    std::unique_ptr<char[]> blocks{new char[BlockReader::kBatch * (kBlock + 1)]};
};

std::optional<std::array<std::uint8_t, 16>> md5Of(const fs::NativeChar *path, qint64 expectedSize,
                                                  char *buffer, const std::atomic<bool> *cancel) {
    Md5 md5;
    if (!readWhole(path, expectedSize, buffer, cancel,
                   [&](const char *data, qint64 n) { md5.add(data, std::size_t(n)); }))
        return std::nullopt;
    return md5.result();
}

// The MD5s of the jobs' files, several files at once in each thread's vector lanes, the largest
// first so that no long file is left to run alone at the end. A thread whose lanes run out of
// files goes on with more(slot), when given, instead of waiting for the others' last files.
void md5InLanes(std::vector<Md5FileJob> &jobs, std::size_t threads, const std::atomic<bool> *cancel,
                const std::function<void(std::size_t)> &more = {}) {
    std::vector<Md5FileJob *> order;
    order.reserve(jobs.size());
    for (Md5FileJob &job : jobs)
        order.push_back(&job);
    std::stable_sort(order.begin(), order.end(), [](const Md5FileJob *a, const Md5FileJob *b) {
        return a->expectedSize > b->expectedSize;
    });
    std::atomic<std::size_t> taken{0};
    const std::function<Md5FileJob *()> next = [&]() -> Md5FileJob * {
        const std::size_t i = taken.fetch_add(1, std::memory_order_relaxed);
        return i < order.size() ? order[i] : nullptr;
    };
    const std::size_t runners = more ? threads : std::min(threads, jobs.size());
    platform::parallelFor(runners, runners, cancel, [&](std::size_t, std::size_t slot) {
        md5Files(next, cancel);
        if (more)
            more(slot);
    });
}

QString hexOf(const std::array<std::uint8_t, 16> &digest) {
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()))
            .toHex());
}

FileVersionKey versionKey(const fs::FileStatus &status) {
    return {status.volume, status.fileIndex, status.size, status.mtimeMs, status.changeNs};
}

bool unchangedSinceSearch(const std::optional<fs::FileStatus> &status, qint64 size, qint64 mtimeMs) {
    return status && status->kind == fs::EntryKind::File && status->size == size &&
           status->mtimeMs == mtimeMs;
}

// True when both files hold exactly size bytes and the same ones.
bool sameBytes(const QString &a, const QString &b, qint64 size, char *bufferA, char *bufferB) {
    ContentReader readerA;
    ContentReader readerB;
    if (!readerA.open(fs::toNative(a), true, size) || !readerB.open(fs::toNative(b), true, size))
        return false;
    qint64 total = 0;
    while (true) {
        const qint64 gotA = readerA.readNext(bufferA, DuplicateFinderService::kReadChunk);
        const qint64 gotB = readerB.readNext(bufferB, DuplicateFinderService::kReadChunk);
        if (gotA < 0 || gotA != gotB || std::memcmp(bufferA, bufferB, std::size_t(gotA)) != 0)
            return false;
        if (gotA == 0)
            return total == size;
        total += gotA;
    }
}

// One group of a size once its files are known to be identical.
struct Found {
    qint64 size;
    std::vector<std::size_t> members; // indices into the works, in walk order
    std::optional<std::array<std::uint8_t, 16>> md5;
};

} // namespace

QString DuplicateDeleteOutcome::summary() const {
    QStringList lines;
    for (const QString &name : keptGroups)
        lines << QStringLiteral("Kept every copy of %1: all files of its group were selected, "
                                "and one copy must remain.")
                     .arg(name);
    for (const QString &path : changed)
        lines << QStringLiteral("Left %1: it changed since the search.").arg(path);
    for (const QString &path : noCopyLeft)
        lines << QStringLiteral("Left %1: no unchanged copy of it remains to keep.").arg(path);
    for (const QString &path : mismatched)
        lines << QStringLiteral("Left %1: its content no longer matches the copy that stays.").arg(path);
    for (const QString &path : failed)
        lines << QStringLiteral("Could not delete %1.").arg(path);
    for (const QString &path : binRefused)
        lines << QStringLiteral("The Recycle Bin would not take %1; it was left.").arg(path);
    return lines.join(u'\n');
}

void DuplicateFinderService::setCacheFolder(const QString &folder) {
    QMutexLocker lock(&m_cacheMutex);
    m_cacheFolder = folder;
}

QString DuplicateFinderService::cacheFile() const {
    QMutexLocker lock(&m_cacheMutex);
    if (m_cacheFolder.isEmpty())
        return {};
    return QDir(m_cacheFolder).filePath(QString::fromLatin1(HashCache::kFileName));
}

std::optional<QString> DuplicateFinderService::_quickHash(const QString &path) {
    std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    const auto digest = md5Of(fs::toNative(path).c_str(), -1, buffer.get(), nullptr);
    if (!digest)
        return std::nullopt;
    return hexOf(*digest);
}

DuplicateSearchReport DuplicateFinderService::findDuplicates(const QString &rootPath, qint64 minSizeBytes,
                                                             const GroupSink &sink,
                                                             fs::WalkProgress *progress) {
    DuplicateSearchReport report;
    if (rootPath.isEmpty() || !QFileInfo(rootPath).isDir())
        return report;

    // Every file of a size met more than once, in one list grouped by size: one allocation for
    // all of them (and one pool for their paths), so that a stopped search lets go at once.
    PathPool paths;
    std::vector<Candidate> files;
    std::vector<std::size_t> bucketFiles; // how many files each size has
    std::unordered_map<qint64, std::size_t> bucketOf;
    fs::WalkOptions options;
    options.cancel = cancelFlag();
    options.withMetadata = true;
    const fs::WalkResult walked = fs::walk(fs::toNative(rootPath), options, [&](const fs::WalkEntry &e) {
        if (progress) {
            progress->addEntry();
            if (e.kind == fs::EntryKind::Directory)
                progress->setFolder(e.path);
        }
        if (e.kind != fs::EntryKind::File || e.size < 0 || e.size < minSizeBytes)
            return fs::WalkAction::Continue;
        const auto [it, added] = bucketOf.try_emplace(e.size, bucketFiles.size());
        if (added)
            bucketFiles.push_back(0);
        ++bucketFiles[it->second];
        files.push_back(
            {paths.add(e.path), e.size, it->second, e.mtimeMs, e.volume, e.fileIndex, e.changeNs});
        return fs::WalkAction::Continue;
    });
    report.unreadableFolders = walked.listingErrors;
    if (isCancelled())
        return report;
    bucketOf.clear();
    // Files of a size met once are never read.
    std::erase_if(files, [&](const Candidate &c) { return bucketFiles[c.bucket] < 2; });
    if (files.empty())
        return report;
    std::stable_sort(files.begin(), files.end(),
                     [](const Candidate &a, const Candidate &b) { return a.bucket < b.bucket; });

    std::atomic<quint64> bytesRead{0};
    const QString cachePath = cacheFile();
    HashCache loaded;
    if (!cachePath.isEmpty())
        loaded.load(cachePath);
    HashCache next; // every file met by this search, with what is known of it
    bool learned = false;
    bool complete = false;
    const auto keepCache = [&] {
        report.contentBytesRead = bytesRead.load();
        if (cachePath.isEmpty())
            return;
        // A search cut short leaves what it did not reach as it was.
        if (!complete) {
            if (!learned)
                return;
            loaded.forEach([&](const FileVersionKey &key, const ContentHashes &hashes) {
                if (!next.find(key))
                    next.put(key, hashes);
            });
        } else if (!learned && next.size() == loaded.size()) {
            return;
        }
        next.save(cachePath);
    };

    const std::size_t slotCount = std::max(2u, std::thread::hardware_concurrency());
    std::vector<Slot> perThread(slotCount);
    const std::atomic<bool> *cancel = cancelFlag();

    std::size_t chunkBegin = 0;
    while (chunkBegin < files.size()) {
        if (isCancelled())
            break;
        // Whole sizes only, at least kChunkFiles files unless the list ends first.
        std::size_t chunkEnd = chunkBegin;
        while (chunkEnd < files.size() &&
               (chunkEnd - chunkBegin < kChunkFiles || files[chunkEnd].bucket == files[chunkEnd - 1].bucket))
            ++chunkEnd;

        // Who each path is: every further path to a file already in its size (a hard link)
        // frees nothing when deleted, so only the first path to each file on disk takes part.
        // Where the walk could not say, the file is asked now, and one of another size by now
        // is left out.
        std::vector<const Candidate *> candidates;
        candidates.reserve(chunkEnd - chunkBegin);
        for (std::size_t f = chunkBegin; f < chunkEnd; ++f)
            candidates.push_back(&files[f]);
        std::vector<std::optional<fs::FileStatus>> statuses(candidates.size());
        std::vector<std::size_t> unknown;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Candidate &c = *candidates[i];
            if (c.fileIndex == 0) {
                unknown.push_back(i);
                continue;
            }
            fs::FileStatus &status = statuses[i].emplace();
            status.kind = fs::EntryKind::File;
            status.size = c.size;
            status.mtimeMs = c.mtimeMs;
            status.changeNs = c.changeNs;
            status.volume = c.volume;
            status.fileIndex = c.fileIndex;
        }
        platform::parallelFor(unknown.size(), slotCount, cancel, [&](std::size_t u, std::size_t) {
            statuses[unknown[u]] = fs::statNoFollow(fs::NativeString(candidates[unknown[u]]->path));
        });
        if (isCancelled())
            break;

        std::vector<Work> works;
        works.reserve(candidates.size());
        std::vector<std::pair<std::size_t, std::size_t>> sizeRanges; // [begin, end) of works per size
        for (std::size_t i = 0; i < candidates.size();) {
            const qint64 size = candidates[i]->size;
            std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
            const std::size_t begin = works.size();
            for (; i < candidates.size() && candidates[i]->size == size; ++i) {
                const auto &status = statuses[i];
                if (!status || status->kind != fs::EntryKind::File || status->size != size)
                    continue;
                if (!seen.insert({status->volume, status->fileIndex}).second)
                    continue;
                Work w{candidates[i], size, versionKey(*status), {}};
                if (const ContentHashes *known = loaded.find(w.key))
                    w.hashes = *known;
                works.push_back(std::move(w));
            }
            if (works.size() - begin < 2)
                works.resize(begin);
            else
                sizeRanges.emplace_back(begin, works.size());
        }

        // Each step reads only the files the steps before could not tell apart from all others.
        for (const Step step : {Step::First, Step::Last, Step::Whole}) {
            std::vector<std::size_t> todo;
            for (std::size_t i = 0; i < works.size(); ++i) {
                const Work &w = works[i];
                const ContentHashes::Known need = step == Step::First  ? ContentHashes::First
                                                  : step == Step::Last ? ContentHashes::Last
                                                                       : ContentHashes::Whole;
                if (w.alive && stepApplies(step, w.size) && !w.hashes.has(need))
                    todo.push_back(i);
            }
            // The first file of files that agree at both ends is nearly always the first of a
            // group, whose MD5 is shown: digesting it in the same reading spares a second one.
            if (step == Step::Whole)
                for (const auto &[begin, end] : sizeRanges) {
                    std::unordered_set<Identity, IdentityHash> ends;
                    for (std::size_t i = begin; i < end; ++i)
                        if (works[i].alive && ends.insert(identityAt(works[i], Step::Last)).second)
                            works[i].md5Along = !works[i].hashes.has(ContentHashes::Md5);
                }
            if (step != Step::Whole) {
                // A block of each file, a batch of files per call where the system allows it.
                // Where the block ends the file, one byte more is asked for, to see that the
                // file did not grow.
                const std::size_t batches = (todo.size() + BlockReader::kBatch - 1) / BlockReader::kBatch;
                platform::parallelFor(batches, slotCount, cancel, [&](std::size_t b, std::size_t slot) {
                    Slot &mine = perThread[slot];
                    const std::size_t begin = b * BlockReader::kBatch;
                    const std::size_t count = std::min(todo.size() - begin, BlockReader::kBatch);
                    std::array<BlockRead, BlockReader::kBatch> reads;
                    for (std::size_t k = 0; k < count; ++k) {
                        const Work &w = works[todo[begin + k]];
                        const qint64 offset = step == Step::First ? 0 : w.size - kBlock;
                        const qint64 length = std::min(w.size, kBlock);
                        reads[k] = {w.candidate->path, offset,
                                    offset + length == w.size ? length + 1 : length,
                                    mine.blocks.get() + k * (kBlock + 1), w.size};
                    }
                    mine.blockReader.read(std::span(reads.data(), count));
                    for (std::size_t k = 0; k < count; ++k) {
                        Work &w = works[todo[begin + k]];
                        const qint64 length = std::min(w.size, kBlock);
                        if (reads[k].got != length) {
                            w.alive = false;
                            continue;
                        }
                        const Hash128 hash = toHash(XXH3_128bits(reads[k].into, std::size_t(length)));
                        if (step == Step::First)
                            w.hashes.first = hash;
                        else
                            w.hashes.last = hash;
                        w.hashes.known |= step == Step::First ? ContentHashes::First : ContentHashes::Last;
                        bytesRead.fetch_add(quint64(length), std::memory_order_relaxed);
                        w.learned = true;
                    }
                });
            } else {
                // Files whose MD5 is wanted are read once, in the MD5 lanes, and digested whole
                // on the way; the rest only need the quick digest.
                std::vector<std::size_t> withMd5;
                std::erase_if(todo, [&](std::size_t i) {
                    if (!works[i].md5Along)
                        return false;
                    withMd5.push_back(i);
                    return true;
                });
                std::vector<std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)>> states;
                std::vector<Md5FileJob> jobs(withMd5.size());
                for (std::size_t j = 0; j < withMd5.size(); ++j) {
                    const Work &w = works[withMd5[j]];
                    XXH3_state_t *state = states.emplace_back(XXH3_createState(), &XXH3_freeState).get();
                    XXH3_128bits_reset(state);
                    jobs[j].path = w.candidate->path;
                    jobs[j].expectedSize = w.size;
                    jobs[j].alsoSee = [state](const char *data, std::size_t n) {
                        XXH3_128bits_update(state, data, n);
                    };
                }
                const auto hashWhole = [&](std::size_t t, std::size_t slot) {
                    Work &w = works[todo[t]];
                    XXH3_state_t *state = perThread[slot].xxh.get();
                    XXH3_128bits_reset(state);
                    if (!readWhole(w.candidate->path, w.size, perThread[slot].buffer.get(), cancel,
                                   [&](const char *data, qint64 n) {
                                       XXH3_128bits_update(state, data, std::size_t(n));
                                   })) {
                        w.alive = false;
                        return;
                    }
                    w.hashes.whole = toHash(XXH3_128bits_digest(state));
                    w.hashes.known |= ContentHashes::Whole;
                    bytesRead.fetch_add(quint64(w.size), std::memory_order_relaxed);
                    w.learned = true;
                };
                std::atomic<std::size_t> taken{0};
                if (!jobs.empty() || !todo.empty())
                    md5InLanes(jobs, slotCount, cancel, [&](std::size_t slot) {
                        for (std::size_t t;
                             (t = taken.fetch_add(1, std::memory_order_relaxed)) < todo.size();) {
                            if (cancel && cancel->load(std::memory_order_relaxed))
                                return;
                            hashWhole(t, slot);
                        }
                    });
                for (std::size_t j = 0; j < withMd5.size(); ++j) {
                    Work &w = works[withMd5[j]];
                    if (!jobs[j].digest) {
                        w.alive = false;
                        continue;
                    }
                    w.hashes.whole = toHash(XXH3_128bits_digest(states[j].get()));
                    w.hashes.md5 = *jobs[j].digest;
                    w.hashes.known |= ContentHashes::Whole | ContentHashes::Md5;
                    bytesRead.fetch_add(quint64(w.size), std::memory_order_relaxed);
                    w.learned = true;
                }
            }
            if (isCancelled())
                break;
            for (const auto &[begin, end] : sizeRanges)
                narrow(works, begin, end, step);
        }
        if (isCancelled())
            break;

        // Groups of each size in the order their first file was met, files in walk order.
        std::vector<Found> found;
        for (const auto &[begin, end] : sizeRanges) {
            std::unordered_map<Identity, std::size_t, IdentityHash> slotOf;
            for (std::size_t i = begin; i < end; ++i) {
                if (!works[i].alive)
                    continue;
                const auto [it, added] = slotOf.try_emplace(identityAt(works[i], Step::Whole), found.size());
                if (added)
                    found.push_back({works[i].size, {}, std::nullopt});
                found[it->second].members.push_back(i);
            }
        }

        // The MD5 shown is that of one file of each group; one that cannot be read leaves it.
        while (!isCancelled()) {
            std::vector<std::size_t> todo;
            for (std::size_t g = 0; g < found.size(); ++g) {
                Found &f = found[g];
                if (f.md5 || f.members.size() < 2)
                    continue;
                const Work &first = works[f.members.front()];
                if (first.hashes.has(ContentHashes::Md5))
                    f.md5 = first.hashes.md5;
                else
                    todo.push_back(g);
            }
            if (todo.empty())
                break;
            std::vector<Md5FileJob> jobs(todo.size());
            for (std::size_t t = 0; t < todo.size(); ++t) {
                const Work &w = works[found[todo[t]].members.front()];
                jobs[t].path = w.candidate->path;
                jobs[t].expectedSize = w.size;
            }
            md5InLanes(jobs, slotCount, cancel);
            if (isCancelled())
                break;
            for (std::size_t t = 0; t < todo.size(); ++t) {
                Found &f = found[todo[t]];
                Work &w = works[f.members.front()];
                if (!jobs[t].digest) {
                    w.alive = false;
                    f.members.erase(f.members.begin());
                    continue;
                }
                w.hashes.md5 = *jobs[t].digest;
                bytesRead.fetch_add(quint64(w.size), std::memory_order_relaxed);
                w.hashes.known |= ContentHashes::Md5;
                w.learned = true;
            }
        }

        for (const Work &w : works) {
            if (w.hashes.known == 0)
                continue;
            next.put(w.key, w.hashes);
            learned = learned || w.learned;
        }
        if (isCancelled())
            break;

        for (const Found &f : found) {
            if (!f.md5 || f.members.size() < 2)
                continue;
            if (isCancelled()) {
                keepCache();
                return report;
            }
            DuplicateGroup group;
            group.hash = hexOf(*f.md5);
            group.sizeBytes = f.size;
            for (std::size_t i : f.members)
                group.files.append(DuplicateFile::make(fs::fromNative(works[i].candidate->path),
                                                       works[i].candidate->mtimeMs));
            if (!sink(std::move(group))) {
                keepCache();
                return report;
            }
        }
        chunkBegin = chunkEnd;
    }
    complete = chunkBegin == files.size();
    keepCache();
    return report;
}

bool DuplicateFinderService::deleteFile(const QString &path, const fs::FileStatus *checked) {
    return fs::removeRegularFile(path, checked);
}

DuplicateDeleteOutcome DuplicateFinderService::deleteSelected(const QList<DuplicateGroup> &groups,
                                                              bool toRecycleBin) {
    DuplicateDeleteOutcome outcome;
    std::unique_ptr<char[]> bufferA;
    std::unique_ptr<char[]> bufferB;
    for (const DuplicateGroup &group : groups) {
        if (group.selectedCount() == 0)
            continue;
        if (group.keptWhole()) {
            outcome.keptGroups << (group.files.isEmpty() ? QString() : group.files.first().name);
            continue;
        }
        for (const DuplicateFile &file : group.files) {
            if (!file.isSelected)
                continue;
            const auto status = fs::statNoFollow(fs::toNative(file.path));
            if (!unchangedSinceSearch(status, group.sizeBytes, file.modifiedMs)) {
                outcome.changed << file.path;
                continue;
            }
            // The copy that stays must still be the content the search compared, and must not
            // be this very file under another name. Digests can be made to collide and a file
            // can change without its time showing it, so only equal bytes, read just now, let
            // the copy go.
            bool kept = false;
            bool matched = false;
            for (const DuplicateFile &other : group.files) {
                if (other.isSelected)
                    continue;
                const auto otherStatus = fs::statNoFollow(fs::toNative(other.path));
                if (!unchangedSinceSearch(otherStatus, group.sizeBytes, other.modifiedMs) ||
                    otherStatus->sameFileAs(*status))
                    continue;
                kept = true;
                if (!bufferA) {
                    bufferA.reset(new char[kReadChunk]);
                    bufferB.reset(new char[kReadChunk]);
                }
                if (sameBytes(file.path, other.path, group.sizeBytes, bufferA.get(), bufferB.get())) {
                    matched = true;
                    break;
                }
            }
            if (!kept) {
                outcome.noCopyLeft << file.path;
                continue;
            }
            if (!matched) {
                outcome.mismatched << file.path;
                continue;
            }
            const fs::DeleteOutcome gone = fs::disposeRegularFile(file.path, &*status, toRecycleBin);
            if (gone.binRefused) {
                outcome.binRefused << file.path;
                continue;
            }
            if (!gone.ok() || gone.entriesRemoved == 0) {
                outcome.failed << file.path;
                continue;
            }
            outcome.deleted << file.path;
            if (toRecycleBin) {
                outcome.inBin.append({file.path, gone.binPath});
                outcome.bytesInBin += group.sizeBytes;
                outcome.bytesFreed += gone.bytesRemoved;
            } else {
                outcome.bytesFreed += group.sizeBytes;
            }
        }
    }
    return outcome;
}

} // namespace quenra
