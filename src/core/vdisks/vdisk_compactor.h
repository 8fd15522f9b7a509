#pragma once

#include "fs/cancellable.h"
#include "vdisks/virtual_disk.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quenra {

class VDiskService;

// What the user confirmed: the disks as they were listed, and the optional steps ticked.
struct CompactionRequest {
    QList<VirtualDisk> disks;
    QStringList prune;                // ids of categories, pruned only while Docker runs
    QList<DockerCategory> categories; // as listed; empty when Docker was not running
    bool trim = false;                // fstrim inside each running distribution first
};

// One step of the road, in the order it is taken.
struct CompactionStep {
    enum class Kind { prune, trim, shutdown, compact };
    Kind kind = Kind::compact;
    QString title;    // what the user reads
    QString command;  // the command line it runs, for plans
    QStringList args; // prune, trim, shutdown: what the tool gets
    QString diskName; // compact steps: the disk
    QString diskPath;
    qint64 sizeBytes = 0; // what it concerns: a category's reclaimable bytes, a disk's size
};

struct DiskCompaction {
    QString name;
    QString path;
    qint64 beforeBytes = -1;
    qint64 afterBytes = -1;
    bool compacted = false;
    QString error; // why it was refused or failed; empty when compacted
    qint64 shrankBytes() const { return compacted ? std::max<qint64>(0, beforeBytes - afterBytes) : 0; }
};

struct CompactionReport {
    QList<DiskCompaction> disks; // one per requested disk, in the request's order
    QStringList notes;           // optional steps that failed without stopping the road
    QString error;               // why the road stopped before compacting (WSL kept running)
    bool declined = false;       // the consent prompt was declined
};

struct CompactionProgress {
    int step = 0; // 1-based
    int steps = 0;
    QString title;
    QString lastLine; // the running tool's last line of output
};

// The one road that gives a virtual disk's free space back, in its fixed order: Docker's own
// pruning, fstrim, stopping WSL and waiting until nothing runs, diskpart's compact on each disk
// (elevated), measuring again. It never deletes, moves or rewrites a disk file itself.
class VDiskCompactor : public Cancellable {
public:
    static constexpr int kDiskpartTimeoutMs = 30 * 60 * 1000;
    static constexpr int kStopWaitMs = 60 * 1000;

    explicit VDiskCompactor(const VDiskService *service) : m_service(service) {}

    // How long the road waits for WSL to stop after the shutdown.
    int stopWaitMs = kStopWaitMs;
    // How long a disk may stay held after WSL stopped (its virtual machine lets go of the file a
    // moment later) before it counts as in use by another process.
    int releaseWaitMs = 10000;

    // The script diskpart runs for one disk.
    static QString diskpartScript(const QString &path);
    // Why a listed disk must not be touched now, empty when it may: not compactable, or its file
    // is no longer the one listed (another file, another size or last write). A disk that was in
    // use when listed is written to by its own system, so only its identity is compared.
    static QString refusal(const VirtualDisk &listed);
    // The steps the request leads to, taking nothing; disks refused now get their reason in
    // refused (name, reason) and no step.
    static QList<CompactionStep> plan(const CompactionRequest &request,
                                      QList<std::pair<QString, QString>> *refused = nullptr);

    // Takes the road; blocking, for many minutes with diskpart. progress hears every step and
    // every line the running tool writes.
    CompactionReport run(const CompactionRequest &request,
                         const std::function<void(const CompactionProgress &)> &progress = {}) const;

private:
    // Waits until no distribution runs; false after stopWaitMs.
    bool waitUntilStopped() const;

    const VDiskService *m_service;
};

} // namespace quenra
