/*
 * Runs the search for duplicate files, keeps the ticks on the found copies and deletes the ticked
 * ones. A worker hands over groups one by one, and they are appended to dupGroups while running
 * sums in m_dupTotals grow with them; the list is sorted when the run ends. Ticks change one group
 * at a time through changeDuplicateGroup, whereas deletions and fresh looks at the disk rebuild
 * the list and recount it. Groups reduced to one file move to m_dupSingles, from where a newly
 * seen copy can bring them back. Code that changes files without changing the number of groups
 * must update the sums itself.
 */
#include "hub/app_provider.h"

#include "fs/qt_path.h"

#include <QSet>

namespace quenra {

void AppProvider::startDuplicateScan(const QString &rootPath, int minSizeKb) {
    // Filled by the worker before its end is posted, read when the run finishes.
    auto walked = std::make_shared<fs::WalkProgress>();
    // Widened before the multiplication so that a large limit cannot overflow int; 4 KB gives 4096
    // bytes.
    const qint64 minBytes = qint64(minSizeKb) * 1024;
    // Digests of unchanged files are kept beside the data file between searches.
    duplicateFinder.setCacheFolder(db ? db->dbDir() : QString());
    ScanRun<DuplicateGroup> run;
    run.service = &duplicateFinder;
    run.state = &dupScanState;
    run.slot = &dupRun;
    // The singles belong to the earlier search and go with its groups. The list generation steps
    // here and wherever rows may be removed or reordered; appending a found group leaves earlier
    // positions alone and does not step it.
    run.clear = [this, rootPath, minBytes] {
        dupGroups.clear();
        m_dupSingles.clear();
        m_dupTotals.recount(dupGroups);
        ++dupListGeneration;
        dupUnreadableFolders = 0;
        dupFirstUnreadable.clear();
        dupDeleteMessage.clear();
        dupScanRoot = rootPath;
        dupScanMinBytes = minBytes;
    };
    // The lambda holds its own share of walked, so the raw pointer stays valid for the whole
    // search.
    run.produce = [this, rootPath, minBytes, walked](const Sink<DuplicateGroup> &sink) {
        duplicateFinder.findDuplicates(rootPath, minBytes, sink, walked.get());
    };
    run.take = [this](DuplicateGroup &&group) {
        // The sums must also grow before the list does. If the group were appended first, the
        // counts would differ, the recount would include it, and add would then count it twice.
        duplicateTotals(); // brings the sums up to date before they grow by one group
        m_dupTotals.add(group);
        dupGroups.append(std::move(group));
    };
    // Sorting changes only the order of the groups, so no recount is needed here.
    run.finish = [this, walked] {
        dupUnreadableFolders = walked->unreadable();
        dupFirstUnreadable.clear();
        for (const fs::NativeString &folder : walked->firstUnreadable())
            dupFirstUnreadable << fs::fromNative(folder);
        // Groups come in the order their sizes were met; the list shows what frees most first.
        sortByWaste(dupGroups);
        ++dupListGeneration;
    };
    run.rootError = &dupRootError;
    run.root = rootPath;
    startRun(std::move(run));
}

void AppProvider::stopDuplicateScan() {
    stopRun(duplicateFinder, dupScanState);
}

// Deletes the ticked copies in the background and then takes them out of the list. A call during a
// running deletion starts nothing and calls done at once.
void AppProvider::deleteSelectedDuplicates(std::function<void()> done, bool permanently) {
    if (dupDeleting) {
        if (done)
            done();
        return;
    }
    dupDeleting = true;
    dupDeleteMessage.clear();
    dupBinRefused.clear();
    notify();
    // The permanently argument wins over the recycle bin setting.
    const bool toBin = !permanently && movesToRecycleBin();
    // The worker gets its own copy of the groups, so ticks changed meanwhile do not alter what it
    // deletes. The outcome is matched to the current list by path, not by position.
    runBlocking([this, groups = dupGroups, toBin] { return duplicateFinder.deleteSelected(groups, toBin); },
                [this, done = std::move(done)](const DuplicateDeleteOutcome &outcome) {
                    const QSet<QString> deleted(outcome.deleted.cbegin(), outcome.deleted.cend());
                    for (DuplicateGroup &group : dupGroups)
                        group.files.removeIf(
                            [&](const DuplicateFile &f) { return deleted.contains(f.path); });
                    // Runs after the files are out, since only then is it known which groups fell
                    // below two. The recount has to be explicit: a group going from three files to
                    // two leaves the number of groups as it was, which duplicateTotals would not
                    // notice.
                    _dropSingleDuplicates();
                    sortByWaste(dupGroups);
                    m_dupTotals.recount(dupGroups);
                    // Other lists may hold the files that went (Large Files).
                    _refreshOverlapping(outcome.deleted);
                    ++dupListGeneration;
                    dupDeleteMessage = outcome.summary();
                    dupBinRefused = outcome.binRefused;
                    const auto finished = [this, done] {
                        dupDeleting = false;
                        notify();
                        if (done)
                            done();
                    };
                    if (outcome.deleted.isEmpty()) {
                        finished();
                        return;
                    }
                    _recordClean(QStringLiteral("%1 duplicate files").arg(outcome.deleted.size()),
                                 QStringLiteral("duplicates"), outcome.bytesFreed, QString(), outcome.inBin,
                                 outcome.bytesInBin, outcome.inBinIds)
                        .then(this, [finished](bool) { finished(); });
                });
}

qint64 AppProvider::totalDupWasted() const {
    return duplicateTotals().wastedBytes();
}

// Recounts only when the number of groups differs from the number counted. A changed tick or a
// removed file inside a group goes unseen by this test.
const DuplicateTotals &AppProvider::duplicateTotals() const {
    if (m_dupTotals.groups() != dupGroups.size())
        m_dupTotals.recount(dupGroups);
    return m_dupTotals;
}

// Takes the group out of the sums with its old values and adds it again with the new ones, which
// spares a recount of the whole list. The index must be valid; callers check it first.
template <class Change> void AppProvider::changeDuplicateGroup(qsizetype group, Change change) {
    duplicateTotals(); // up to date before one group leaves the sums
    DuplicateGroup &changed = dupGroups[group];
    m_dupTotals.remove(changed);
    change(changed.files);
    m_dupTotals.add(changed);
}

// Returns null for an index out of range. The pointer leads into the list itself and must not be
// kept across a change to it.
const DuplicateFile *AppProvider::duplicateFileAt(int group, int file) const {
    if (group < 0 || group >= dupGroups.size() || file < 0 || file >= dupGroups[group].files.size())
        return nullptr;
    return &dupGroups[group].files[file];
}

void AppProvider::setDuplicateSelected(int group, int file, bool selected) {
    if (!duplicateFileAt(group, file))
        return;
    changeDuplicateGroup(group, [&](QList<DuplicateFile> &files) { files[file].isSelected = selected; });
    notify();
}

void AppProvider::selectAllExceptFirst(int group) {
    selectAllExceptKept(group, DuplicateKeep::first);
}

// Ticks every file of a group except the one the rule keeps, replacing earlier ticks. With three
// files and index 0 kept, files 1 and 2 end up ticked. Group -1 stands for all groups.
void AppProvider::selectAllExceptKept(int group, DuplicateKeep rule) {
    if (group < -1 || group >= dupGroups.size())
        return;
    // The range is half open: with five groups, -1 gives 0 to 5 and group 2 gives 2 to 3.
    const qsizetype from = group < 0 ? 0 : group;
    const qsizetype to = group < 0 ? dupGroups.size() : group + 1;
    for (qsizetype g = from; g < to; ++g) {
        const int kept = keptDuplicate(dupGroups[g], rule);
        changeDuplicateGroup(g, [kept](QList<DuplicateFile> &files) {
            for (qsizetype i = 0; i < files.size(); ++i)
                files[i].isSelected = i != kept;
        });
    }
    notify();
}

// Takes the same group argument as selectAllExceptKept, so -1 clears the ticks everywhere.
void AppProvider::deselectAllDuplicates(int group) {
    if (group < -1 || group >= dupGroups.size())
        return;
    const qsizetype from = group < 0 ? 0 : group;
    const qsizetype to = group < 0 ? dupGroups.size() : group + 1;
    for (qsizetype g = from; g < to; ++g)
        changeDuplicateGroup(g, [](QList<DuplicateFile> &files) {
            for (DuplicateFile &file : files)
                file.isSelected = false;
        });
    notify();
}

int AppProvider::selectedDuplicateCount() const {
    return int(duplicateTotals().selectedFiles());
}

int AppProvider::deletableDuplicateCount() const {
    return int(duplicateTotals().deletableFiles());
}

qint64 AppProvider::deletableDuplicateBytes() const {
    return duplicateTotals().deletableBytes();
}

QStringList AppProvider::duplicateGroupsKeptWhole() const {
    QStringList names;
    for (const DuplicateGroup &group : dupGroups) {
        if (group.keptWhole())
            names << group.files.first().name;
    }
    return names;
}

// Sets aside groups of one file and removes all groups below two; an empty group is not kept.
// Sorting and recounting are left to the caller.
void AppProvider::_dropSingleDuplicates() {
    for (const DuplicateGroup &group : std::as_const(dupGroups))
        if (group.files.size() == 1) {
            DuplicateGroup single = group;
            // The tick is cleared so that a group that comes back does not bring an old selection
            // with it.
            single.files.first().isSelected = false;
            m_dupSingles.append(std::move(single));
        }
    dupGroups.removeIf([](const DuplicateGroup &g) { return g.files.size() < 2; });
}

DuplicateDeletePlan AppProvider::duplicateDeletePlan() const {
    return planDuplicateDeletion(dupGroups);
}

// Brings the groups in line with fresh looks at files: first copies that no longer match leave,
// then new ones join by size and hash. The sorting and counting wait until both passes are
// through.
void AppProvider::_applyDuplicateLooks(const QList<FileLook> &looks) {
    if (looks.isEmpty())
        return;
    // Points into looks, which outlives the map.
    QHash<QString, const FileLook *> byPath;
    for (const FileLook &look : looks)
        byPath.insert(look.path, &look);
    bool changed = false;
    for (DuplicateGroup &group : dupGroups) {
        // A copy that went, or is no longer what the search compared, leaves its group.
        const qsizetype removed = group.files.removeIf([&](const DuplicateFile &file) {
            const FileLook *look = byPath.value(file.path);
            // A file without a look, or whose look is not marked known, stays. A missing status
            // removes it, as does another size or time: a copy listed with time 1000 and now at
            // 1001 leaves.
            return look && look->known &&
                   (!look->status || look->status->size != group.sizeBytes ||
                    look->status->mtimeMs != file.modifiedMs);
        });
        changed = changed || removed > 0;
    }
    // Adds the file to the first group of equal size and hash that does not list its path yet, and
    // returns that group's index or -1. It reads look.status unchecked, so the loop below filters
    // first.
    const auto join = [](QList<DuplicateGroup> &groups, const FileLook &look) {
        for (qsizetype g = 0; g < groups.size(); ++g) {
            QList<DuplicateFile> &files = groups[g].files;
            if (groups[g].sizeBytes == look.status->size && groups[g].hash == look.md5 &&
                std::none_of(files.cbegin(), files.cend(), [&](const DuplicateFile &f) { return f.path == look.path; })) {
                files.append(DuplicateFile::make(look.path, look.status->mtimeMs));
                return g;
            }
        }
        return qsizetype(-1);
    };
    for (const FileLook &look : looks) {
        if (look.known || !look.status || look.md5.isEmpty())
            continue;
        // Live groups are tried before the singles. A pair that lost one copy above is still here
        // with one file, so a new copy makes it two again and it is never set aside.
        if (join(dupGroups, look) >= 0) {
            changed = true;
        } else if (const qsizetype single = join(m_dupSingles, look); single >= 0) {
            // The single now holds two files and moves back whole, so it cannot be in both lists.
            dupGroups.append(m_dupSingles.takeAt(single));
            changed = true;
        }
    }
    if (!changed)
        return;
    // Must come after the joins, or a group that is about to regain a copy would be dropped first.
    _dropSingleDuplicates();
    sortByWaste(dupGroups);
    m_dupTotals.recount(dupGroups);
    ++dupListGeneration;
}

qint64 AppProvider::selectedDuplicateBytes() const {
    return duplicateTotals().selectedBytes();
}

} // namespace quenra
