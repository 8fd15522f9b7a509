#pragma once

// The stages of one duplicate search, in the order DuplicateFinderService runs them. Each takes
// what the stage before gave and can be run, tested and timed alone:
//   collectCandidates  the walk: every file whose size is met more than once, grouped by size
//   chunkEnd           a run of whole sizes compared together before their groups are handed on
//   identify           who each path is: further paths to one file (hard links) leave, and what
//                      the digest cache knows of each file comes in
//   narrowByContent    first block, last block, whole digest: each read only for the files the
//                      steps before could not tell apart from all others
//   assembleGroups     the files left, grouped by what they agreed on
//   digestGroups       the MD5 shown for each group, from one of its files

#include "duplicates/block_reader.h"
#include "duplicates/duplicate_finder_service.h"
#include "duplicates/hash_cache.h"
#include "duplicates/path_pool.h"
#include "fs/content_reader.h"
#include "fs/native_path.h"

#include <QString>

#include <xxhash.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quenra {

namespace fs {
class WalkProgress;
}

namespace duplicate_search {

inline constexpr qint64 kBlock = DuplicateFinderService::kBlock;
inline constexpr qint64 kReadChunk = DuplicateFinderService::kReadChunk;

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

struct Candidates {
    PathPool paths;
    std::vector<Candidate> files; // grouped by size, walk order within a size
    quint64 unreadableFolders = 0;
};

// Walks root and keeps every regular file of at least minSize bytes whose size another file has.
// Empty when cancelled.
Candidates collectCandidates(const fs::NativeString &root, qint64 minSize, const std::atomic<bool> *cancel,
                             fs::WalkProgress *progress);

// Where the chunk that starts at begin ends: at least atLeast files unless the list ends first,
// and never inside a size.
std::size_t chunkEnd(const std::vector<Candidate> &files, std::size_t begin, std::size_t atLeast);

// One file of a size shared with others, while its size is being narrowed down.
struct Work {
    const Candidate *candidate;
    qint64 size;
    FileVersionKey key;
    ContentHashes hashes;
    bool alive = true;     // may still have a copy
    bool learned = false;  // a digest was computed, not taken from the cache
    bool md5Along = false; // the MD5 is taken in the same reading as the whole digest
    // Further paths to the same file on disk (hard links), in walk order: shown beside it.
    std::vector<const Candidate *> links;
};

struct ChunkWork {
    std::vector<Work> works;
    std::vector<std::pair<std::size_t, std::size_t>> sizeRanges; // [begin, end) of works per size
};

// The files of chunk that take part: the first path to each file on disk (a further one, a hard
// link, frees nothing when deleted), still of the size the walk saw, in sizes with two or more
// such files. Where the walk could not say which file a path is, the file is asked now.
ChunkWork identify(std::span<const Candidate> chunk, const HashCache &known, std::size_t threads,
                   const std::atomic<bool> *cancel);

// What one thread of a search reads with.
struct ReadSlot {
    std::unique_ptr<char[]> buffer{new char[kReadChunk]};
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> xxh{XXH3_createState(), &XXH3_freeState};
    BlockReader blockReader;
    // One block and a byte for each read of a batch.
    std::unique_ptr<char[]> blocks{new char[BlockReader::kBatch * (kBlock + 1)]};
};

// Leaves alive only files that agree with another of their size at the first block, the last
// block and the whole content. bytesRead grows by what was read. Stops early when cancelled.
void narrowByContent(ChunkWork &chunk, std::vector<ReadSlot> &readers, const std::atomic<bool> *cancel,
                     std::atomic<quint64> &bytesRead);

// One group of a size once its files are known to be identical.
struct Found {
    qint64 size;
    std::vector<std::size_t> members; // indices into the works, in walk order
    std::optional<std::array<std::uint8_t, 16>> md5;
};

// The files still alive, grouped: sizes in chunk order, groups of a size in the order their first
// file was met, files in walk order.
std::vector<Found> assembleGroups(const ChunkWork &chunk);

// Gives each group the MD5 of its first file, taken from the cache or read; a file that cannot be
// read leaves its group and the next one is read.
void digestGroups(std::vector<Found> &found, ChunkWork &chunk, std::size_t threads,
                  const std::atomic<bool> *cancel, std::atomic<quint64> &bytesRead);

QString hexOf(const std::array<std::uint8_t, 16> &digest);

// Reads a whole file front to back in large pieces, handing each to consume. False when it
// cannot be read, cancel is set, or its length is not expectedSize (when >= 0).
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
        const qint64 want = expectedSize < 0 ? kReadChunk : std::min(kReadChunk, expectedSize - total + 1);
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

} // namespace duplicate_search
} // namespace quenra
