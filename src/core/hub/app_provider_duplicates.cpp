#include "hub/app_provider.h"

#include <QSet>

namespace quenra {

void AppProvider::startDuplicateScan(const QString &rootPath, int minSizeKb) {
    resetCleanTally(QStringLiteral("duplicates"));
    // Filled by the worker before its end is posted, read when the run finishes.
    auto unreadable = std::make_shared<std::atomic<quint64>>(0);
    const qint64 minBytes = qint64(minSizeKb) * 1024;
    // Digests of unchanged files are kept beside the data file between searches.
    duplicateFinder.setCacheFolder(db ? db->dbDir() : QString());
    ScanRun<DuplicateGroup> run;
    run.service = &duplicateFinder;
    run.state = &dupScanState;
    run.slot = &dupRun;
    run.clear = [this] {
        dupGroups.clear();
        m_dupTotals.recount(dupGroups);
        ++dupListGeneration;
        dupUnreadableFolders = 0;
        dupDeleteMessage.clear();
    };
    run.produce = [this, rootPath, minBytes, unreadable](const Sink<DuplicateGroup> &sink) {
        unreadable->store(duplicateFinder.findDuplicates(rootPath, minBytes, sink).unreadableFolders);
    };
    run.take = [this](DuplicateGroup &&group) {
        duplicateTotals(); // brings the sums up to date before they grow by one group
        m_dupTotals.add(group);
        dupGroups.append(std::move(group));
    };
    run.finish = [this, unreadable] { dupUnreadableFolders = unreadable->load(); };
    run.rootError = &dupRootError;
    run.root = rootPath;
    startRun(std::move(run));
}

void AppProvider::stopDuplicateScan() {
    stopRun(duplicateFinder, dupScanState);
}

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
    const bool toBin = !permanently && movesToRecycleBin();
    runBlocking([this, groups = dupGroups, toBin] { return duplicateFinder.deleteSelected(groups, toBin); },
                [this, done = std::move(done)](const DuplicateDeleteOutcome &outcome) {
                    const QSet<QString> deleted(outcome.deleted.cbegin(), outcome.deleted.cend());
                    for (DuplicateGroup &group : dupGroups)
                        group.files.removeIf(
                            [&](const DuplicateFile &f) { return deleted.contains(f.path); });
                    dupGroups.removeIf([](const DuplicateGroup &g) { return g.files.size() < 2; });
                    m_dupTotals.recount(dupGroups);
                    ++dupListGeneration;
                    dupDeleteMessage = outcome.summary();
                    dupBinRefused = outcome.binRefused;
                    // Each file is an item of its own; those left on purpose are not failures.
                    for (qsizetype i = 0; i < outcome.deleted.size(); ++i)
                        tallyClean(QStringLiteral("duplicates"),
                                   i == 0 ? outcome.bytesFreed + (outcome.inBin.isEmpty() ? 0 : outcome.bytesInBin)
                                          : 0,
                                   true);
                    for (qsizetype i = 0; i < outcome.failed.size() + outcome.binRefused.size(); ++i)
                        tallyClean(QStringLiteral("duplicates"), 0, false);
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
                                 outcome.bytesInBin)
                        .then(this, [finished](bool) { finished(); });
                });
}

qint64 AppProvider::totalDupWasted() const {
    return duplicateTotals().wastedBytes();
}

const DuplicateTotals &AppProvider::duplicateTotals() const {
    if (m_dupTotals.groups() != dupGroups.size())
        m_dupTotals.recount(dupGroups);
    return m_dupTotals;
}

template <class Change> void AppProvider::changeDuplicateGroup(qsizetype group, Change change) {
    duplicateTotals(); // up to date before one group leaves the sums
    DuplicateGroup &changed = dupGroups[group];
    m_dupTotals.remove(changed);
    change(changed.files);
    m_dupTotals.add(changed);
}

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

void AppProvider::selectAllExceptKept(int group, DuplicateKeep rule) {
    if (group < -1 || group >= dupGroups.size())
        return;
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

void AppProvider::deselectAllDuplicates(int group) {
    if (group < 0 || group >= dupGroups.size())
        return;
    changeDuplicateGroup(group, [](QList<DuplicateFile> &files) {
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

qint64 AppProvider::selectedDuplicateBytes() const {
    return duplicateTotals().selectedBytes();
}

} // namespace quenra
