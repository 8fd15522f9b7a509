/*
 * Scans for emulator items, deletes one on request and adds up what they occupy. The scan and the
 * delete each hand their slow part to runBlocking, whose second callback puts the result into
 * emulatorItems, the list these methods share. Rows are found again by path after each delete,
 * because a scan can replace the list while a worker is busy. A scan takes a run number before it
 * starts, so the late result of an older scan is dropped.
 */
#include "hub/app_provider.h"

#include "fs/qt_path.h"
#include "fs/walker.h"

#include <tuple>

namespace quenra {

namespace {

struct EmulatorScan {
    QList<EmulatorItem> items;
    QString error;
};

} // namespace

void AppProvider::scanEmulators() {
    resetCleanTally(QStringLiteral("emulator"));
    emulatorScanning = true;
    notify();
    const quint64 run = emulatorScanRun.begin();
    runBlocking(
        [this] {
            EmulatorScan scan;
            try {
                // An exception leaves scan.items empty and becomes an error text, so the result
                // callback still has a value to work with and can take emulatorScanning back to
                // false.
                scan.items = emulatorService.scan(&scan.error);
            } catch (const std::exception &e) {
                scan.error = QStringLiteral("Scan failed: ") + QString::fromLocal8Bit(e.what());
            }
            return scan;
        },
        [this, run](EmulatorScan scan) {
            // A newer scan owns the list and the scanning flag.
            if (!emulatorScanRun.isCurrent(run))
                return;
            emulatorItems = std::move(scan.items);
            emulatorScanError = std::move(scan.error);
            emulatorScanning = false;
            notify();
        });
}

void AppProvider::deleteEmulatorItem(const EmulatorItem &target) {
    // Copied because target may refer to a row of emulatorItems, which can be replaced before the
    // worker is done.
    const EmulatorItem item = target;
    const auto markAll = [this, path = item.path](auto change) {
        // No break after a match: if two rows share the path, both change together.
        for (EmulatorItem &each : emulatorItems)
            if (each.path == path)
                change(each);
    };
    markAll([](EmulatorItem &each) { each.isDeleting = true; });
    emulatorDeleteErrors.remove(item.path);
    emulatorFreed.remove(item.path);
    notify();
    struct Outcome {
        bool ok = false;
        QString message;
        qint64 freed = 0;
        qint64 left = 0; // measured again when part of it stayed
    };
    runBlocking(
        [this, item] {
            Outcome outcome;
            std::tie(outcome.ok, outcome.message) = emulatorService.deleteItem(item, &outcome.freed);
            // Measured just for a partial delete. When nothing was freed the size already shown
            // still holds, and a full delete removes the row.
            if (!outcome.ok && outcome.freed > 0)
                outcome.left = fs::dirSize(fs::toNative(item.path));
            return outcome;
        },
        [this, item, markAll](const Outcome &outcome) {
            const bool ok = outcome.ok;
            markAll([&outcome](EmulatorItem &each) {
                each.isDeleting = false;
                each.isDeleted = outcome.ok;
                if (!outcome.ok && outcome.freed > 0)
                    each.sizeBytes = outcome.left;
            });
            const QString name = item.name + QStringLiteral(" (") + item.type + u')';
            emulatorFreed[item.path] = outcome.freed;
            tallyClean(QStringLiteral("emulator"), outcome.freed, ok);
            if (!ok) {
                emulatorDeleteErrors[item.path] = outcome.message;
                // Part of it went: that part is recorded, what stayed is shown.
                if (outcome.freed > 0)
                    _recordClean(name, QStringLiteral("emulator"), outcome.freed, item.path);
                notify();
                return;
            }
            // The row stays, marked as deleted, until the record is written. Taking the QFuture
            // instead of its bool lets this step run even if recording ended in an exception.
            _recordClean(name, QStringLiteral("emulator"), outcome.freed, item.path)
                .then(this, [this, path = item.path](QFuture<bool>) {
                    emulatorItems.removeIf([&](const EmulatorItem &each) { return each.path == path; });
                    notify();
                });
        });
}

qint64 AppProvider::totalEmulatorSize() const {
    qint64 total = 0;
    for (const EmulatorItem &item : emulatorItems)
        total += item.sizeBytes;
    return total;
}

} // namespace quenra
