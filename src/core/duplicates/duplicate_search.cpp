/*
 * Turns a folder walk into groups of files with equal content, reading as little as it can. Files
 * are gathered by size, then each chunk becomes a list of work items that later steps refer to by
 * index, so items are marked dead instead of being removed. First block, last block and whole
 * content are hashed in that order, and after each step files without a partner drop out. The
 * survivors form groups, which get their MD5 last. Threads write only to items they claimed, and a
 * cancelled step leaves results its caller must not use.
 */
#include "duplicates/duplicate_search.h"

#include "duplicates/md5_files.h"
#include "fs/file_status.h"
#include "fs/walk_progress.h"
#include "fs/walker.h"
#include "platform/parallel_for.h"

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace quenra::duplicate_search {

namespace {

// What must agree between two files at a step; fields a step does not look at stay zero.
struct Identity {
    // Whether a field stays zero depends on step and size alone, so within one size it is zero for
    // all files or for none.
    Hash128 first, last, whole;
    bool operator==(const Identity &) const = default;
};
struct IdentityHash {
    // The low halves are enough to pick a bucket. Equality still compares all three hashes in
    // full, so a clash here costs time but does not merge two identities.
    std::size_t operator()(const Identity &id) const {
        return std::size_t(id.first.low ^ id.last.low ^ id.whole.low);
    }
};

// Later values include the earlier ones: an identity at Last still carries the first hash.
enum class Step { First, Last, Whole };

// The first block is the whole of a file of up to one block, and the first and last blocks are
// the whole of a file of up to two.
bool stepApplies(Step step, qint64 size) {
    // Depends on the size alone, so files of one size take the same steps. With blocks of 4096
    // bytes, a file of 4096 needs only the first hash, one of 6000 the first and last, and one of
    // 8193 all three.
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

// Takes only the hashes due by this step, though the cache may already hold later ones. Otherwise
// a file with a cached whole hash would look different from an equal file not yet read that far.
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
    // Counts first and marks afterwards, for a file's partner may come later in the range.
    // Identities A, B, A give counts of 2 and 1, and only B's file goes. Each live file must have
    // its hash for this step by now, or unread files would agree on the default value.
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

// A change of size or of either time makes another key, so an edited file misses the cache and is
// read anew.
FileVersionKey versionKey(const fs::FileStatus &status) {
    return {status.volume, status.fileIndex, status.size, status.mtimeMs, status.changeNs};
}

// The MD5s of the jobs' files, several files at once in each thread's vector lanes, the largest
// first so that no long file is left to run alone at the end. A thread whose lanes run out of
// files goes on with more(slot), when given, instead of waiting for the others' last files.
void md5InLanes(std::vector<Md5FileJob> &jobs, std::size_t threads, const std::atomic<bool> *cancel,
                const std::function<void(std::size_t)> &more = {}) {
    // Pointers are sorted instead of the jobs, so results stay at the index the caller knows. The
    // jobs must not move until this returns.
    std::vector<Md5FileJob *> order;
    order.reserve(jobs.size());
    for (Md5FileJob &job : jobs)
        order.push_back(&job);
    std::stable_sort(order.begin(), order.end(), [](const Md5FileJob *a, const Md5FileJob *b) {
        return a->expectedSize > b->expectedSize;
    });
    std::atomic<std::size_t> taken{0};
    const std::function<Md5FileJob *()> next = [&]() -> Md5FileJob * {
        // fetch_add gives each index to one thread. Threads that ask past the end get null, which
        // tells them that no job is left.
        const std::size_t i = taken.fetch_add(1, std::memory_order_relaxed);
        return i < order.size() ? order[i] : nullptr;
    };
    // Follow-up work wants every thread even when jobs are few: one job and 8 threads start 8
    // runners with more, but only 1 without it.
    const std::size_t runners = more ? threads : std::min(threads, jobs.size());
    platform::parallelFor(runners, runners, cancel, [&](std::size_t, std::size_t slot) {
        md5Files(next, cancel);
        if (more)
            more(slot);
    });
}

// A null flag means the work cannot be cancelled.
bool cancelled(const std::atomic<bool> *cancel) {
    return cancel && cancel->load();
}

// A block of each file, a batch of files per call where the system allows it. Where the block
// ends the file, one byte more is asked for, to see that the file did not grow.
void readEndBlocks(ChunkWork &chunk, const std::vector<std::size_t> &todo, Step step,
                   std::vector<ReadSlot> &readers, const std::atomic<bool> *cancel,
                   std::atomic<quint64> &bytesRead) {
    std::vector<Work> &works = chunk.works;
    // Rounded up, so a single file beyond a full batch still gets one, and the last batch may be
    // short. No index is in two batches, so threads can write to works without a lock.
    const std::size_t batches = (todo.size() + BlockReader::kBatch - 1) / BlockReader::kBatch;
    platform::parallelFor(batches, readers.size(), cancel, [&](std::size_t b, std::size_t slot) {
        ReadSlot &mine = readers[slot];
        const std::size_t begin = b * BlockReader::kBatch;
        const std::size_t count = std::min(todo.size() - begin, BlockReader::kBatch);
        std::array<BlockRead, BlockReader::kBatch> reads;
        for (std::size_t k = 0; k < count; ++k) {
            const Work &w = works[todo[begin + k]];
            const qint64 offset = step == Step::First ? 0 : w.size - kBlock;
            const qint64 length = std::min(w.size, kBlock);
            // Buffers lie kBlock + 1 apart to leave room for the extra byte.
            reads[k] = {w.candidate->path, offset, offset + length == w.size ? length + 1 : length,
                        mine.blocks.get() + k * (kBlock + 1), w.size};
        }
        mine.blockReader.read(std::span(reads.data(), count));
        for (std::size_t k = 0; k < count; ++k) {
            Work &w = works[todo[begin + k]];
            const qint64 length = std::min(w.size, kBlock);
            // One byte too many means the file grew; too few, that it shrank or could not be read
            // in full. Either way it leaves the search with no hash from this step.
            if (reads[k].got != length) {
                w.alive = false;
                continue;
            }
            const Hash128 hash = toHash(XXH3_128bits(reads[k].into, std::size_t(length)));
            if (step == Step::First)
                w.hashes.first = hash;
            else
                w.hashes.last = hash;
            // The flag vouches for the hash just stored: later steps and later searches skip the
            // read because of it.
            w.hashes.known |= step == Step::First ? ContentHashes::First : ContentHashes::Last;
            bytesRead.fetch_add(quint64(length), std::memory_order_relaxed);
            w.learned = true;
        }
    });
}

// The whole digest of each file of todo. Files whose MD5 is wanted are read once, in the MD5
// lanes, and digested whole on the way; the rest only need the quick digest.
void digestWhole(ChunkWork &chunk, std::vector<std::size_t> todo, std::vector<ReadSlot> &readers,
                 const std::atomic<bool> *cancel, std::atomic<quint64> &bytesRead) {
    std::vector<Work> &works = chunk.works;
    std::vector<std::size_t> withMd5;
    std::erase_if(todo, [&](std::size_t i) {
        if (!works[i].md5Along)
            return false;
        withMd5.push_back(i);
        return true;
    });
    // One state per job, since the lanes feed several files in turn. The raw pointer taken from it
    // stays good while this vector grows, because only the owning pointer moves and not the state.
    std::vector<std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)>> states;
    std::vector<Md5FileJob> jobs(withMd5.size());
    for (std::size_t j = 0; j < withMd5.size(); ++j) {
        const Work &w = works[withMd5[j]];
        XXH3_state_t *state = states.emplace_back(XXH3_createState(), &XXH3_freeState).get();
        XXH3_128bits_reset(state);
        jobs[j].path = w.candidate->path;
        jobs[j].expectedSize = w.size;
        // Counted as read, so that progress moves while a big file is read.
        jobs[j].alsoSee = [state, &bytesRead](const char *data, std::size_t n) {
            XXH3_128bits_update(state, data, n);
            bytesRead.fetch_add(quint64(n), std::memory_order_relaxed);
        };
    }
    // Works in the slot's own state and buffer, so a slot may serve only one thread at a time.
    const auto hashWhole = [&](std::size_t t, std::size_t slot) {
        Work &w = works[todo[t]];
        XXH3_state_t *state = readers[slot].xxh.get();
        XXH3_128bits_reset(state);
        if (!readWhole(
                w.candidate->path, w.size, readers[slot].buffer.get(), cancel,
                [&](const char *data, qint64 n) {
                    XXH3_128bits_update(state, data, std::size_t(n));
                    bytesRead.fetch_add(quint64(n), std::memory_order_relaxed);
                })) {
            // The state has seen only part of the file, so no hash is stored and the file drops
            // out.
            w.alive = false;
            return;
        }
        w.hashes.whole = toHash(XXH3_128bits_digest(state));
        w.hashes.known |= ContentHashes::Whole;
        w.learned = true;
    };
    std::atomic<std::size_t> taken{0};
    if (!jobs.empty() || !todo.empty())
        md5InLanes(jobs, readers.size(), cancel, [&](std::size_t slot) {
            for (std::size_t t; (t = taken.fetch_add(1, std::memory_order_relaxed)) < todo.size();) {
                // The file just claimed stays undone. narrowByContent() checks the flag before it
                // compares, so the gap does no harm.
                if (cancel && cancel->load(std::memory_order_relaxed))
                    return;
                hashWhole(t, slot);
            }
        });
    for (std::size_t j = 0; j < withMd5.size(); ++j) {
        Work &w = works[withMd5[j]];
        // Only a finished job has seen the whole file, so the quick digest in its state is taken
        // only alongside an MD5.
        if (!jobs[j].digest) {
            w.alive = false;
            continue;
        }
        w.hashes.whole = toHash(XXH3_128bits_digest(states[j].get()));
        w.hashes.md5 = *jobs[j].digest;
        w.hashes.known |= ContentHashes::Whole | ContentHashes::Md5;
        w.learned = true;
    }
}

} // namespace

Candidates collectCandidates(const fs::NativeString &root, qint64 minSize, const std::atomic<bool> *cancel,
                             fs::WalkProgress *progress) {
    // Every file of a size met more than once, in one list grouped by size: one allocation for
    // all of them (and one pool for their paths), so that a stopped search lets go at once.
    Candidates result;
    std::vector<Candidate> &files = result.files;
    std::vector<std::size_t> bucketFiles; // how many files each size has
    std::unordered_map<qint64, std::size_t> bucketOf;
    fs::WalkOptions options;
    options.cancel = cancel;
    options.withMetadata = true;
    options.onListingError = [progress](const fs::NativeString &folder) {
        if (progress)
            progress->noteUnreadable(folder);
    };
    const fs::WalkResult walked = fs::walk(root, options, [&](const fs::WalkEntry &e) {
        if (progress) {
            progress->addEntry();
            if (e.kind == fs::EntryKind::Directory)
                progress->setFolder(e.path);
        }
        // A negative size is refused on its own, even when minSize would let it through.
        if (e.kind != fs::EntryKind::File || e.size < 0 || e.size < minSize)
            return fs::WalkAction::Continue;
        // Sizes get bucket numbers in the order they are met: 500, 700, 500 give buckets 0, 1, 0
        // with counts of 2 and 1, and the file of 700 is dropped below.
        const auto [it, added] = bucketOf.try_emplace(e.size, bucketFiles.size());
        if (added)
            bucketFiles.push_back(0);
        ++bucketFiles[it->second];
        files.push_back(
            {result.paths.add(e.path), e.size, it->second, e.mtimeMs, e.volume, e.fileIndex, e.changeNs});
        return fs::WalkAction::Continue;
    });
    result.unreadableFolders = walked.listingErrors;
    // Counts from a partial walk may miss partners, so no files are handed back. The number of
    // unreadable folders still is.
    if (cancelled(cancel)) {
        files.clear();
        return result;
    }
    bucketOf.clear();
    // Files of a size met once are never read.
    std::erase_if(files, [&](const Candidate &c) { return bucketFiles[c.bucket] < 2; });
    // Stable, so files of one size keep the order of the walk, while the bucket numbers put the
    // sizes in the order first met. chunkEnd() and identify() rely on equal sizes lying side by
    // side.
    std::stable_sort(files.begin(), files.end(),
                     [](const Candidate &a, const Candidate &b) { return a.bucket < b.bucket; });
    return result;
}

// Goes on past atLeast until the size changes. With atLeast 4 and buckets 0 0 1 1 1 2 2, the end
// moves from 4 to 5, where bucket 2 begins. The last chunk may hold fewer files.
std::size_t chunkEnd(const std::vector<Candidate> &files, std::size_t begin, std::size_t atLeast) {
    std::size_t end = begin;
    while (end < files.size() && (end - begin < atLeast || files[end].bucket == files[end - 1].bucket))
        ++end;
    return end;
}

ChunkWork identify(std::span<const Candidate> chunk, const HashCache &known, std::size_t threads,
                   const std::atomic<bool> *cancel) {
    std::vector<std::optional<fs::FileStatus>> statuses(chunk.size());
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const Candidate &c = chunk[i];
        // An index of 0 is taken to mean that the walk did not identify the file, so its status is
        // asked for below. The others are filled in from the walk, which spares a system call for
        // each.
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
    // Each thread fills elements of its own, so no lock is needed. A file without a status is
    // skipped further down.
    platform::parallelFor(unknown.size(), threads, cancel, [&](std::size_t u, std::size_t) {
        statuses[unknown[u]] = fs::statNoFollow(fs::NativeString(chunk[unknown[u]].path));
    });
    ChunkWork result;
    // After a cancel some statuses may never have been asked for, so no work is built from them.
    if (cancelled(cancel))
        return result;
    std::vector<Work> &works = result.works;
    works.reserve(chunk.size());
    for (std::size_t i = 0; i < chunk.size();) {
        const qint64 size = chunk[i].size;
        // The volume is part of the key because a file index is unique only within its volume.
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> seen; // file on disk -> its work
        const std::size_t begin = works.size();
        for (; i < chunk.size() && chunk[i].size == size; ++i) {
            const auto &status = statuses[i];
            // One of another size by now is left out.
            if (!status || status->kind != fs::EntryKind::File || status->size != size)
                continue;
            // works.size() is the index the new item gets if this is the file's first name. A
            // later name goes to that item's links, so hard links are not read twice or compared
            // with each other.
            const auto [at, first] = seen.try_emplace({status->volume, status->fileIndex}, works.size());
            if (!first) {
                works[at->second].links.push_back(&chunk[i]);
                continue;
            }
            // The item points into the caller's candidates, which must outlive the chunk. Hashes
            // cached for this same version come along and spare their reads.
            Work w{&chunk[i], size, versionKey(*status), {}};
            if (const ContentHashes *hashes = known.find(w.key))
                w.hashes = *hashes;
            works.push_back(std::move(w));
        }
        // Two names of one file leave the walk as two candidates but are one item here. With no
        // other file of that size there is nothing to compare, and the item is taken back.
        if (works.size() - begin < 2)
            works.resize(begin);
        else
            result.sizeRanges.emplace_back(begin, works.size());
    }
    return result;
}

void narrowByContent(ChunkWork &chunk, std::vector<ReadSlot> &readers, const std::atomic<bool> *cancel,
                     std::atomic<quint64> &bytesRead) {
    std::vector<Work> &works = chunk.works;
    for (const Step step : {Step::First, Step::Last, Step::Whole}) {
        std::vector<std::size_t> todo;
        const ContentHashes::Known need = step == Step::First  ? ContentHashes::First
                                          : step == Step::Last ? ContentHashes::Last
                                                               : ContentHashes::Whole;
        for (std::size_t i = 0; i < works.size(); ++i) {
            const Work &w = works[i];
            // Cached hashes are used as they are. A file that lacks one is read even if its
            // partners all have theirs, since identities can only be compared once both are
            // filled.
            if (w.alive && stepApplies(step, w.size) && !w.hashes.has(need))
                todo.push_back(i);
        }
        if (step == Step::Whole) {
            // The first file of files that agree at both ends is nearly always the first of a
            // group, whose MD5 is shown: digesting it in the same reading spares a second one.
            for (const auto &[begin, end] : chunk.sizeRanges) {
                // insert() reports true only for the first live file with given ends. With ends X,
                // Y, X, the first X and the Y are marked; the second X needs an MD5 only if it
                // comes to lead a group.
                std::unordered_set<Identity, IdentityHash> ends;
                for (std::size_t i = begin; i < end; ++i)
                    if (works[i].alive && ends.insert(identityAt(works[i], Step::Last)).second)
                        works[i].md5Along = !works[i].hashes.has(ContentHashes::Md5);
            }
            digestWhole(chunk, std::move(todo), readers, cancel, bytesRead);
        } else {
            readEndBlocks(chunk, todo, step, readers, cancel, bytesRead);
        }
        // Must come before narrowing: hashes not yet filled in are alike and would pair files
        // nobody compared.
        if (cancelled(cancel))
            return;
        for (const auto &[begin, end] : chunk.sizeRanges)
            narrow(works, begin, end, step);
    }
}

std::vector<Found> assembleGroups(const ChunkWork &chunk) {
    std::vector<Found> found;
    for (const auto &[begin, end] : chunk.sizeRanges) {
        // A new map for each size, as equal identities of different sizes are not copies. The
        // stored number is an index into found, which runs on across sizes.
        std::unordered_map<Identity, std::size_t, IdentityHash> slotOf;
        for (std::size_t i = begin; i < end; ++i) {
            const Work &w = chunk.works[i];
            if (!w.alive)
                continue;
            const auto [it, added] = slotOf.try_emplace(identityAt(w, Step::Whole), found.size());
            if (added)
                found.push_back({w.size, {}, std::nullopt});
            // Indices only rise, so the front member is the file met first, the one digestGroups()
            // starts with. Identities X, Y, X, Y at 0 to 3 give the groups 0, 2 and 1, 3.
            found[it->second].members.push_back(i);
        }
    }
    return found;
}

void digestGroups(std::vector<Found> &found, ChunkWork &chunk, std::size_t threads,
                  const std::atomic<bool> *cancel, std::atomic<quint64> &bytesRead) {
    std::vector<Work> &works = chunk.works;
    // Works in rounds. An MD5 read in one round is stored with the file and picked up by its group
    // in the next; a first file that fails is dropped and the next member tried. Each round
    // settles or shortens the open groups, so the loop ends.
    while (!cancelled(cancel)) {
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
            return;
        std::vector<Md5FileJob> jobs(todo.size());
        for (std::size_t t = 0; t < todo.size(); ++t) {
            const Work &w = works[found[todo[t]].members.front()];
            jobs[t].path = w.candidate->path;
            jobs[t].expectedSize = w.size;
            jobs[t].alsoSee = [&bytesRead](const char *, std::size_t n) {
                bytesRead.fetch_add(quint64(n), std::memory_order_relaxed);
            };
        }
        md5InLanes(jobs, threads, cancel);
        // A cancelled run also leaves jobs without digests, and those must not be taken for
        // unreadable files.
        if (cancelled(cancel))
            return;
        for (std::size_t t = 0; t < todo.size(); ++t) {
            Found &f = found[todo[t]];
            Work &w = works[f.members.front()];
            if (!jobs[t].digest) {
                w.alive = false;
                // With members 3, 7, 9 and 3 unreadable, 7 leads the next round. Should 7 fail
                // too, 9 is left alone and the group stays without an MD5.
                f.members.erase(f.members.begin());
                continue;
            }
            w.hashes.md5 = *jobs[t].digest;
            w.hashes.known |= ContentHashes::Md5;
            w.learned = true;
        }
    }
}

QString hexOf(const std::array<std::uint8_t, 16> &digest) {
    // fromRawData() borrows the digest without copying it, while toHex() makes bytes of its own,
    // so the result does not depend on the array. A byte of 0x0a becomes 0a, which keeps the
    // length at 32.
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()))
            .toHex());
}

} // namespace quenra::duplicate_search
