/*
 * Searches a folder for files of equal content and later deletes the copies a user picked. The
 * search takes candidates already grouped by size and works through them in chunks: match against
 * the cached digests, narrow by content, assemble groups, pass each to the sink. Groups therefore
 * show before the whole tree is compared, and digests learned on the way are saved at the end even
 * if the search is cut short. Deletion relies on none of those digests: it looks at the disk again
 * and compares bytes just before each removal. The cache folder is kept between calls under a
 * mutex.
 */
#include "duplicates/duplicate_finder_service.h"

#include "duplicates/duplicate_search.h"
#include "duplicates/hash_cache.h"
#include "duplicates/md5.h"
#include "fs/root_check.h"
#include "fs/content_reader.h"
#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/remove_file.h"
#include "fs/walk_progress.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace quenra {

namespace {

using namespace duplicate_search;

// How many files of consecutive sizes are compared together before their groups are handed on:
// enough to keep every thread and its MD5 lanes busy, few enough that the first groups show early.
constexpr std::size_t kChunkFiles = 2048;

// Feeds the file to MD5 piece by piece through the caller's buffer, so memory use does not grow
// with the file. When readWhole fails, the part already hashed is thrown away, since the digest of
// half a file would look like any other.
std::optional<std::array<std::uint8_t, 16>> md5Of(const fs::NativeChar *path, qint64 expectedSize,
                                                  char *buffer, const std::atomic<bool> *cancel) {
    Md5 md5;
    if (!readWhole(path, expectedSize, buffer, cancel,
                   [&](const char *data, qint64 n) { md5.add(data, std::size_t(n)); }))
        return std::nullopt;
    return md5.result();
}

// The digest cache across one search: what earlier searches knew, and what this one met.
class CacheKeeper {
public:
    explicit CacheKeeper(QString path) : m_path(std::move(path)) {
        if (!m_path.isEmpty())
            m_loaded.load(m_path);
    }

    // The cache as it was loaded. record() writes to m_next instead, so lookups do not change
    // while the search runs.
    const HashCache &known() const { return m_loaded; }

    // Called once per chunk, after its digests are done. Files that were ruled out are recorded
    // too, since a first-block hash learned now spares that read next time.
    void record(const std::vector<Work> &works) {
        for (const Work &w : works) {
            if (w.hashes.known == 0)
                continue;
            m_next.put(w.key, w.hashes);
            // One file with something new is enough to make the cache worth writing.
            m_learned = m_learned || w.learned;
        }
    }

    // Writes what is known now; a search cut short leaves what it did not reach as it was.
    void save(bool complete) {
        if (m_path.isEmpty())
            return;
        // After a search cut short, m_next lacks the files not reached, so loaded entries are
        // carried over unless this search already holds the same key. With nothing learned, the
        // file on disk already says as much.
        if (!complete) {
            if (!m_learned)
                return;
            m_loaded.forEach([&](const FileVersionKey &key, const ContentHashes &hashes) {
                if (!m_next.find(key))
                    m_next.put(key, hashes);
            });
        } else if (!m_learned && m_next.size() == m_loaded.size()) {
            // A complete search drops entries of files it no longer met. With nothing learned,
            // every recorded entry came from m_loaded, so equal counts mean equal tables. With 100
            // loaded and 98 met, the file is rewritten to lose two.
            return;
        }
        m_next.save(m_path);
    }

private:
    QString m_path;
    HashCache m_loaded;
    HashCache m_next; // every file met by this search, with what is known of it
    bool m_learned = false;
};

// No status, anything other than a regular file, another size or another time each answer false.
// The times must be equal to the millisecond, not merely close.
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
    // Counts what was compared, since two files cut to the same shorter length would otherwise
    // pass. For size 600000 and full reads the loop takes 262144, 262144 and 75712 bytes, then 0,
    // and the total matches.
    qint64 total = 0;
    while (true) {
        const qint64 gotA = readerA.readNext(bufferA, DuplicateFinderService::kReadChunk);
        const qint64 gotB = readerB.readNext(bufferB, DuplicateFinderService::kReadChunk);
        // A negative count must be caught before memcmp, where it would turn into a huge length.
        // Reads of unequal length count as a difference, so doubt leaves the file in place.
        if (gotA < 0 || gotA != gotB || std::memcmp(bufferA, bufferB, std::size_t(gotA)) != 0)
            return false;
        if (gotA == 0)
            return total == size;
        total += gotA;
    }
}

} // namespace

// Groups left whole come first, then single files by reason. Deleted files get no line, so when
// nothing was left the joined string is empty.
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
    // The folder may be set while a search on another thread asks for cacheFile(), so both take
    // the lock. cacheFile() returns a path of its own, and the lock is not held while the cache is
    // read or written.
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
    // No size is known beforehand and nobody can cancel this reading, hence -1 and the null flag.
    const auto digest = md5Of(fs::toNative(path).c_str(), -1, buffer.get(), nullptr);
    if (!digest)
        return std::nullopt;
    return hexOf(*digest);
}

DuplicateSearchReport DuplicateFinderService::findDuplicates(const QString &rootPath, qint64 minSizeBytes,
                                                             const GroupSink &sink,
                                                             fs::WalkProgress *progress) {
    DuplicateSearchReport report;
    if (rootPath.isEmpty() || !fs::isFolder(rootPath))
        return report;
    const std::atomic<bool> *cancel = cancelFlag();
    const Candidates candidates = collectCandidates(fs::toNative(rootPath), minSizeBytes, cancel, progress);
    report.unreadableFolders = candidates.unreadableFolders;
    const std::vector<Candidate> &files = candidates.files;
    // Leaves before the cache is loaded, so a search without candidates does not touch the cache
    // file.
    if (isCancelled() || files.empty())
        return report;

    CacheKeeper cache(cacheFile());
    // One slot per thread, so that threads share no buffer or hash state. hardware_concurrency()
    // may answer 0, which the floor of two covers.
    std::vector<ReadSlot> readers(std::max(2u, std::thread::hardware_concurrency()));
    // Read bytes count where progress is shown, as they are read.
    std::atomic<quint64> ownCounter{0};
    std::atomic<quint64> &bytesRead = progress ? progress->bytesReadCounter() : ownCounter;
    // The counter may already hold bytes from earlier work. The report takes the difference: 5000
    // before and 12000 after give 7000.
    const quint64 readBefore = bytesRead.load();
    if (progress)
        progress->setFilesToRead(files.size());
    // Every way out from here on goes through this, so the byte count is filled in and the cache
    // saved whether the search ended, was cancelled or was stopped by the sink.
    const auto finish = [&](bool complete) {
        report.contentBytesRead = bytesRead.load() - readBefore;
        cache.save(complete);
        return report;
    };
    std::size_t begin = 0;
    while (begin < files.size()) {
        if (isCancelled())
            break;
        // Files of one size are not split, so no group can be spread over two chunks.
        const std::size_t end = chunkEnd(files, begin, kChunkFiles);
        ChunkWork chunk =
            identify(std::span(files).subspan(begin, end - begin), cache.known(), readers.size(), cancel);
        if (isCancelled())
            break;
        narrowByContent(chunk, readers, cancel, bytesRead);
        // A cancelled narrowing leaves files alive that were not compared. Groups built from them
        // would claim an equality nobody checked.
        if (isCancelled())
            break;
        std::vector<Found> found = assembleGroups(chunk);
        // The MD5 shown is that of one file of each group; one that cannot be read leaves it.
        digestGroups(found, chunk, readers.size(), cancel, bytesRead);
        // Recorded after digestGroups so that the MD5s are included, and before the cancel check
        // so that the reading done for this chunk is not lost.
        cache.record(chunk.works);
        if (progress)
            progress->addFilesRead(end - begin);
        if (isCancelled())
            break;
        for (const Found &f : found) {
            // Unreadable files may have left a group with a single member or without a digest;
            // neither is shown.
            if (!f.md5 || f.members.size() < 2)
                continue;
            if (isCancelled())
                return finish(false);
            DuplicateGroup group;
            group.hash = hexOf(*f.md5);
            group.sizeBytes = f.size;
            for (std::size_t i : f.members) {
                DuplicateFile file = DuplicateFile::make(fs::fromNative(chunk.works[i].candidate->path),
                                                         chunk.works[i].candidate->mtimeMs);
                for (const Candidate *link : chunk.works[i].links)
                    file.links << fs::fromNative(link->path);
                group.files.append(std::move(file));
            }
            // Copies of one content occupy alike; one of them tells what each copy frees.
            if (const auto status = fs::statNoFollow(chunk.works[f.members.front()].candidate->path))
                group.allocatedBytes = status->allocated;
            if (!sink(std::move(group)))
                return finish(false);
        }
        // Moves on only once the whole chunk was handed over. Each break above leaves begin short
        // of the end, which is how the last line tells a search cut short from a complete one.
        begin = end;
    }
    return finish(begin == files.size());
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
        // No file of such a group is looked at on disk. The name of its first file stands for it
        // in the summary.
        if (group.keptWhole()) {
            outcome.keptGroups << (group.files.isEmpty() ? QString() : group.files.first().name);
            continue;
        }
        for (const DuplicateFile &file : group.files) {
            if (!file.isSelected)
                continue;
            // Taken once and handed to the disposal below, which so learns which file was compared
            // and not only its path.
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
            // kept says that another unchanged copy exists, matched that its bytes are equal too,
            // and each failure has its own list. With A and B selected and C not, both are
            // compared with C; if C is gone, both end up in noCopyLeft.
            bool matched = false;
            for (const DuplicateFile &other : group.files) {
                if (other.isSelected)
                    continue;
                const auto otherStatus = fs::statNoFollow(fs::toNative(other.path));
                // The first test also proves that otherStatus holds a value, so it must stay ahead
                // of the dereference.
                if (!unchangedSinceSearch(otherStatus, group.sizeBytes, other.modifiedMs) ||
                    otherStatus->sameFileAs(*status))
                    continue;
                kept = true;
                // Allocated at the first comparison and reused for all later ones, so a selection
                // that never gets that far costs no buffers.
                if (!bufferA) {
                    bufferA.reset(new char[kReadChunk]);
                    bufferB.reset(new char[kReadChunk]);
                }
                // One equal copy is enough. A differing one only sends the loop on to the next
                // unselected file.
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
            // A disposal that reports no error but removed nothing counts as failed, so deleted
            // lists only paths that really went.
            if (!gone.ok() || gone.entriesRemoved == 0) {
                outcome.failed << file.path;
                continue;
            }
            outcome.deleted << file.path;
            // What the deletion itself counted: the copy's bytes on disk, as the list's total.
            if (toRecycleBin) {
                // Both lists grow together: entry i of one belongs to entry i of the other.
                outcome.inBin.append({file.path, gone.binPath});
                outcome.inBinIds.append({gone.binEntry, gone.binFolder});
            }
            outcome.bytesInBin += gone.bytesInBin;
            outcome.bytesFreed += gone.bytesRemoved;
        }
    }
    return outcome;
}

} // namespace quenra
