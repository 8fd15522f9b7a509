#pragma once

#include "duplicates/duplicate_group.h"
#include "fs/cancellable.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenra {

// What a search met besides its groups.
struct DuplicateSearchReport {
    quint64 unreadableFolders = 0; // folders whose contents could not be listed, left out
};

// What deleting a selection did, file by file, for the hub and the screen.
struct DuplicateDeleteOutcome {
    QStringList deleted; // paths removed
    qint64 bytesFreed = 0;
    QStringList keptGroups; // first file of each group left whole: every file was selected
    QStringList changed;    // paths left: size or time differ from the search
    QStringList noCopyLeft; // paths left: no unchanged unselected file of the group remains
    QStringList failed;     // paths the deletion could not remove

    // One line per file or group that was left, for the user; empty when all went as asked.
    QString summary() const;
};

// Finds files of identical content: groups by exact size, then by the MD5 of the whole file,
// read in-process. Blocking; the hub runs it off the GUI thread.
class DuplicateFinderService : public Cancellable {
public:
    static constexpr qint64 kDefaultMinSize = 10240;
    // Read first from every candidate; whole files are read only where these agree.
    static constexpr qint64 kFirstBlock = 64 * 1024;
    static constexpr qint64 kReadChunk = 1024 * 1024;

    using GroupSink = std::function<bool(DuplicateGroup)>;

    // Walks every folder below rootPath (none is left out; unreadable ones are skipped and
    // counted) and hands each group to sink as soon as it is known: sizes in the order first
    // met, digests within a size in the order first met. Files below minSizeBytes and every
    // further path to a file already seen (hard links) are left out. Stops when sink answers
    // false or the service is cancelled (the caller resets the flag before a run).
    DuplicateSearchReport findDuplicates(const QString &rootPath, qint64 minSizeBytes, const GroupSink &sink);

    // The MD5 of the whole file as 32 lower-case hex digits; empty when it cannot be read.
    std::optional<QString> _quickHash(const QString &path);

    bool deleteFile(const QString &path);

    // Deletes the selected files of groups, but never a group's last copy: a group with every
    // file selected is left whole, and a file is only removed while it still has the size and
    // time the search saw and an unselected file of its group is still there unchanged.
    DuplicateDeleteOutcome deleteSelected(const QList<DuplicateGroup> &groups);

private:
    // MD5 of the first limit bytes (all when limit < 0); empty when the file cannot be read
    // or its length is no longer expectedSize.
    std::optional<QByteArray> digest(const QString &path, qint64 expectedSize, qint64 limit,
                                     QByteArray &buffer);
};

} // namespace quenra
