#include "duplicates/duplicate_finder_service.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/remove_file.h"
#include "fs/walker.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <set>
#include <unordered_map>
#include <vector>

namespace quenra {

namespace {

struct Candidate {
    fs::NativeString path;
    qint64 mtimeMs;
};

struct SizeBucket {
    qint64 size;
    std::vector<Candidate> files;
};

// A file that can still be compared: its path once as text, and what it was when seen.
struct Checked {
    QString path;
    qint64 mtimeMs;
};

// Numbers digests in the order they are first met.
class DigestTable {
public:
    int slotFor(const QByteArray &digest) {
        const auto it = m_index.constFind(digest);
        if (it != m_index.constEnd())
            return *it;
        m_index.insert(digest, int(m_keys.size()));
        m_keys.append(digest);
        m_members.append(QList<qsizetype>());
        return int(m_keys.size() - 1);
    }
    void add(const QByteArray &digest, qsizetype file) { m_members[slotFor(digest)].append(file); }
    qsizetype size() const { return m_keys.size(); }
    const QByteArray &key(qsizetype slot) const { return m_keys[slot]; }
    const QList<qsizetype> &members(qsizetype slot) const { return m_members[slot]; }

private:
    QHash<QByteArray, int> m_index;
    QList<QByteArray> m_keys;
    QList<QList<qsizetype>> m_members;
};

struct FileKey {
    std::uint64_t volume;
    std::uint64_t index;
    bool operator<(const FileKey &o) const {
        return volume != o.volume ? volume < o.volume : index < o.index;
    }
};

bool unchangedSinceSearch(const std::optional<fs::FileStatus> &status, qint64 size, qint64 mtimeMs) {
    return status && status->kind == fs::EntryKind::File && status->size == size &&
           status->mtimeMs == mtimeMs;
}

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
    for (const QString &path : failed)
        lines << QStringLiteral("Could not delete %1.").arg(path);
    return lines.join(u'\n');
}

std::optional<QByteArray> DuplicateFinderService::digest(const QString &path, qint64 expectedSize,
                                                         qint64 limit, QByteArray &buffer) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 wanted = limit < 0 ? expectedSize : std::min(limit, expectedSize);
    QCryptographicHash hash(QCryptographicHash::Md5);
    qint64 total = 0;
    while (true) {
        if (isCancelled())
            return std::nullopt;
        const qint64 ask =
            limit < 0 ? qint64(buffer.size()) : std::min(qint64(buffer.size()), wanted - total);
        if (ask <= 0)
            break;
        const qint64 got = file.read(buffer.data(), ask);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), got));
        total += got;
    }
    // A file that grew or shrank since the walk is no longer what its size group claims.
    if (expectedSize >= 0 && total != wanted)
        return std::nullopt;
    return hash.result();
}

std::optional<QString> DuplicateFinderService::_quickHash(const QString &path) {
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    const auto result = digest(path, -1, -1, buffer);
    if (!result)
        return std::nullopt;
    return QString::fromLatin1(result->toHex());
}

DuplicateSearchReport DuplicateFinderService::findDuplicates(const QString &rootPath, qint64 minSizeBytes,
                                                             const GroupSink &sink) {
    DuplicateSearchReport report;
    if (rootPath.isEmpty() || !QFileInfo(rootPath).isDir())
        return report;

    std::vector<SizeBucket> buckets;
    std::unordered_map<qint64, std::size_t> bucketOf;
    fs::WalkOptions options;
    options.cancel = cancelFlag();
    options.withMetadata = true;
    const fs::WalkResult walked = fs::walk(fs::toNative(rootPath), options, [&](const fs::WalkEntry &e) {
        if (e.kind != fs::EntryKind::File || e.size < 0 || e.size < minSizeBytes)
            return fs::WalkAction::Continue;
        const auto [it, added] = bucketOf.try_emplace(e.size, buckets.size());
        if (added)
            buckets.push_back({e.size, {}});
        buckets[it->second].files.push_back({e.path, e.mtimeMs});
        return fs::WalkAction::Continue;
    });
    report.unreadableFolders = walked.listingErrors;
    if (isCancelled())
        return report;
    bucketOf.clear();

    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    for (SizeBucket &bucket : buckets) {
        if (isCancelled())
            return report;
        if (bucket.files.size() < 2)
            continue;

        // Every further path to a file already in this size (a hard link) frees nothing when
        // deleted, so only the first path to each file on disk takes part.
        std::set<FileKey> seen;
        QList<Checked> files;
        for (const Candidate &c : bucket.files) {
            const auto status = fs::statNoFollow(c.path);
            if (!status || status->kind != fs::EntryKind::File || status->size != bucket.size)
                continue;
            if (!seen.insert({status->volume, status->fileIndex}).second)
                continue;
            files.append({fs::fromNative(c.path), c.mtimeMs});
        }
        std::vector<Candidate>().swap(bucket.files);
        if (files.size() < 2)
            continue;

        // First blocks: a file whose first block no other shares cannot be a duplicate. For a
        // file no longer than one block the first block is the whole file.
        const bool wholeInFirst = bucket.size <= kFirstBlock;
        QList<std::optional<QByteArray>> digests(files.size());
        DigestTable firstBlocks;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (isCancelled())
                return report;
            digests[i] = digest(files[i].path, bucket.size, kFirstBlock, buffer);
            if (digests[i])
                firstBlocks.add(*digests[i], i);
        }
        DigestTable whole;
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (isCancelled())
                return report;
            if (!digests[i] || firstBlocks.members(firstBlocks.slotFor(*digests[i])).size() < 2)
                continue;
            const auto full = wholeInFirst ? digests[i] : digest(files[i].path, bucket.size, -1, buffer);
            if (full)
                whole.add(*full, i);
        }

        for (qsizetype g = 0; g < whole.size(); ++g) {
            if (whole.members(g).size() < 2)
                continue;
            if (isCancelled())
                return report;
            DuplicateGroup group;
            group.hash = QString::fromLatin1(whole.key(g).toHex());
            group.sizeBytes = bucket.size;
            for (qsizetype i : whole.members(g))
                group.files.append(DuplicateFile::make(files[i].path, files[i].mtimeMs));
            if (!sink(std::move(group)))
                return report;
        }
    }
    return report;
}

bool DuplicateFinderService::deleteFile(const QString &path) {
    return fs::removeRegularFile(path);
}

DuplicateDeleteOutcome DuplicateFinderService::deleteSelected(const QList<DuplicateGroup> &groups) {
    DuplicateDeleteOutcome outcome;
    for (const DuplicateGroup &group : groups) {
        const int selected = group.selectedCount();
        if (selected == 0)
            continue;
        if (selected == group.files.size()) {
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
            // be this very file under another name.
            bool kept = false;
            for (const DuplicateFile &other : group.files) {
                if (other.isSelected)
                    continue;
                const auto otherStatus = fs::statNoFollow(fs::toNative(other.path));
                if (unchangedSinceSearch(otherStatus, group.sizeBytes, other.modifiedMs) &&
                    !otherStatus->sameFileAs(*status)) {
                    kept = true;
                    break;
                }
            }
            if (!kept) {
                outcome.noCopyLeft << file.path;
                continue;
            }
            if (!deleteFile(file.path)) {
                outcome.failed << file.path;
                continue;
            }
            outcome.deleted << file.path;
            outcome.bytesFreed += group.sizeBytes;
        }
    }
    return outcome;
}

} // namespace quenra
