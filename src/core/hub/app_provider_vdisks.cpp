/*
 * Lists the Docker and WSL virtual disks, compacts chosen ones and adds up their sizes. A scan
 * delivers disks one by one and its other findings together at the end. A compaction runs on a
 * worker, measures the requested disks again, then updates the tally, the records and the list
 * before it reports completion. Both work on the shared vdisks state, where the compacting flag
 * admits one compaction at a time.
 */
#include "hub/app_provider.h"

namespace quenra {

namespace {

// Filled by the worker during discovery and read by the closing step of the same scan, so the
// hub's own fields are not touched from the worker.
struct VDiskScanExtras {
    QString error;
    bool docker = false;
    QList<DockerCategory> categories;
};

// A compaction's report with the disks measured again after it.
struct VDiskCompaction {
    CompactionReport report;
    QList<VirtualDisk> measured;
};

// Any kind other than Docker is labelled as WSL.
QString recordName(const VirtualDisk &disk) {
    return disk.name + (disk.kind == VirtualDisk::kKindDocker ? QStringLiteral(" (Docker disk)")
                                                              : QStringLiteral(" (WSL disk)"));
}

} // namespace

bool AppProvider::vdisksNative() {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

void AppProvider::scanVDisks() {
    resetCleanTally(QStringLiteral("vdisk"));
    auto extras = std::make_shared<VDiskScanExtras>();
    // The fields are filled by position, so their order must match ScanRun. The last two,
    // rootError and root, are left at their defaults, as this scan has no root folder to check.
    startRun(ScanRun<VirtualDisk>{
        &vdiskService,
        &vdisks.state,
        &vdisks.run,
        [this] {
            // Docker's state and categories are not cleared here; they keep their last values
            // until the closing step replaces them.
            vdisks.items.clear();
            vdisks.error.clear();
        },
        [this, extras](const Sink<VirtualDisk> &sink) {
            vdiskService.discover(sink, &extras->error, &extras->docker);
            // Docker's categories only mean something while its engine runs.
            if (extras->docker && !vdiskService.isCancelled())
                extras->categories = vdiskService.dockerCategories();
        },
        [this](VirtualDisk &&disk) { vdisks.items.push_back(std::move(disk)); },
        [this, extras] {
            vdisks.error = extras->error;
            vdisks.dockerRunning = extras->docker;
            vdisks.dockerCategories = extras->categories;
        },
    });
}

// Compacts the requested disks and calls done, if given, after the records are written. A call
// made during another compaction returns at once without calling done.
void AppProvider::compactVDisks(const CompactionRequest &request, std::function<void()> done) {
    if (vdisks.compacting)
        return;
    vdisks.compacting = true;
    vdisks.progress = {};
    vdisks.lastReport.reset();
    vdiskCompactor.reset();
    notify();
    QPointer<AppProvider> self(this);
    runBlocking(
        [this, request, self] {
            VDiskCompaction result;
            result.report = vdiskCompactor.run(request, [self](const CompactionProgress &p) {
                // Progress comes from the worker, so it is queued to the hub's thread instead of
                // being written directly.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, p] {
                        // A queued update can arrive after the compaction ended; it is dropped
                        // then, as it is when the hub is gone.
                        if (self && self->vdisks.compacting) {
                            self->vdisks.progress = p;
                            self->notify();
                        }
                    },
                    Qt::QueuedConnection);
            });
            // Each disk is copied because examine changes it. Disks that were not compacted are
            // measured again too.
            for (VirtualDisk disk : request.disks) {
                VDiskService::examine(disk);
                result.measured << disk;
            }
            return result;
        },
        [this, done](VDiskCompaction result) {
            QList<QFuture<bool>> records;
            for (const DiskCompaction &outcome : std::as_const(result.report.disks)) {
                // A disk refused, declined or failed counts as failed; a compacted one with what
                // it gave back, the figure History records.
                tallyClean(QStringLiteral("vdisk"), outcome.shrankBytes(), outcome.compacted);
                if (!outcome.compacted)
                    continue;
                for (const VirtualDisk &disk : std::as_const(result.measured))
                    if (disk.path == outcome.path)
                        records << _recordClean(recordName(disk), QStringLiteral("vdisk"),
                                                outcome.shrankBytes(), disk.path);
            }
            for (const VirtualDisk &disk : std::as_const(result.measured)) {
                // Disks are matched by path, so one that has left the list meanwhile is not added
                // back.
                for (VirtualDisk &listed : vdisks.items) {
                    if (listed.path != disk.path)
                        continue;
                    // The system stopped for the compaction: nothing inside runs now.
                    listed = disk;
                    // Must follow the assignment, which would otherwise bring back the measured
                    // values of these fields.
                    listed.running = false;
                    listed.usedBytes = -1;
                }
            }
            // The shutdown stopped Docker's engine too.
            vdisks.dockerRunning = false;
            vdisks.dockerCategories.clear();
            // The flag falls before done is called, so done may start the next compaction itself.
            const auto finish = [this, done, report = std::move(result.report)] {
                vdisks.lastReport = report;
                vdisks.compacting = false;
                notify();
                if (done)
                    done();
            };
            if (records.isEmpty()) {
                finish();
                return;
            }
            QtFuture::whenAll(records.begin(), records.end()).then(this, [finish](auto) { finish(); });
        });
}

// A negative size counts as 0: sizes of 40, -1 and 25 give 65.
qint64 AppProvider::totalVDiskSize() const {
    qint64 total = 0;
    for (const VirtualDisk &disk : vdisks.items)
        total += std::max<qint64>(0, disk.sizeBytes);
    return total;
}

} // namespace quenra
