#pragma once

#include "duplicates/duplicate_group.h"
#include "fs/cancellable.h"
#include "fs/file_status.h"
#include "store/clean_record.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenra {

namespace fs {
class WalkProgress;
}

// What a search met besides its groups.
struct DuplicateSearchReport {
    quint64 unreadableFolders = 0; // folders whose contents could not be listed, left out
    quint64 contentBytesRead = 0;  // file content read to compare; 0 when the cache knew it all
};

// What deleting a selection did, file by file, for the hub and the screen.
struct DuplicateDeleteOutcome {
    QStringList deleted; // paths removed
    qint64 bytesFreed = 0;
    QStringList keptGroups; // first file of each group left whole: every file was selected
    QStringList changed;    // paths left: size or time differ from the search
    QStringList noCopyLeft; // paths left: no unchanged unselected file of the group remains
    QStringList mismatched; // paths left: their bytes differ from every copy that stays
    QStringList failed;     // paths the deletion could not remove
    // With the Recycle Bin: paths it would not take (left in place), and original -> place in
    // the bin of each file it took. bytesFreed then counts only what left its volume.
    QStringList binRefused;
    QList<QPair<QString, QString>> inBin;
    QList<BinIdentity> inBinIds; // one per inBin entry
    qint64 bytesInBin = 0;

    // One line per file or group that was left, for the user; empty when all went as asked.
    QString summary() const;
};

// Finds files of identical content: groups by exact size, then narrows each size by the
// XXH3-128 of its first block, of its last block and of the whole content, reading each further
// step only for files the earlier ones could not tell apart, several files at a time. A group
// shows the MD5 of its content, computed once per group. Digests are kept in a cache file so an
// unchanged file is not read again. Blocking; the hub runs it off the GUI thread.
class DuplicateFinderService : public Cancellable {
public:
    static constexpr qint64 kDefaultMinSize = 10240;
    // Read first (and last) from every candidate; whole files only where both agree.
    static constexpr qint64 kBlock = 4096;
    static constexpr qint64 kReadChunk = 256 * 1024;

    // The folder of the hash cache; empty (the default) keeps no cache.
    void setCacheFolder(const QString &folder);
    QString cacheFile() const;

    using GroupSink = std::function<bool(DuplicateGroup)>;

    // Walks every folder below rootPath (none is left out; unreadable ones are skipped and
    // counted) and hands each group to sink as soon as it is known: sizes in the order first
    // met, digests within a size in the order first met. Files below minSizeBytes and every
    // further path to a file already seen (hard links) are left out. Stops when sink answers
    // false or the service is cancelled (the caller resets the flag before a run).
    DuplicateSearchReport findDuplicates(const QString &rootPath, qint64 minSizeBytes, const GroupSink &sink,
                                         fs::WalkProgress *progress = nullptr);

    // The MD5 of the whole file as 32 lower-case hex digits; empty when it cannot be read.
    std::optional<QString> _quickHash(const QString &path);

    // Deletes one file; when checked is given, only while it is still that very file.
    bool deleteFile(const QString &path, const fs::FileStatus *checked = nullptr);

    // Deletes the selected files of groups, but never a group's last copy: a group with every
    // file selected is left whole, and a file is only removed while it still has the size and
    // time the search saw, an unselected file of its group is still there unchanged, and the
    // two are equal byte for byte right before the removal.
    // With toRecycleBin the files go to the Recycle Bin instead, after the same checks.
    DuplicateDeleteOutcome deleteSelected(const QList<DuplicateGroup> &groups, bool toRecycleBin = false);

private:
    mutable QMutex m_cacheMutex;
    QString m_cacheFolder;
};

} // namespace quenra
