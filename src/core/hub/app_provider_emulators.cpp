/*
 * Scans for emulator items and deletes single ones, with the slow service calls handed to
 * runBlocking and the results applied in its second callback. The list emulatorItems is the shared
 * state: a scan replaces it whole, a delete flags the rows in place and drops them once the clean
 * is recorded. Rows are found again by path after each wait, because a scan may have swapped the
 * list in between.
 */
#include "hub/app_provider.h"

namespace quenra {

namespace {

struct EmulatorScan {
    QList<EmulatorItem> items;
    QString error;
};

} // namespace

void AppProvider::scanEmulators() {
    emulatorScanning = true;
    notify();
    // The number taken here is compared when the result arrives, so of two overlapping scans only
    // the later one writes its list.
    const quint64 run = emulatorScanRun.begin();
    runBlocking(
        [this] {
            EmulatorScan scan;
            // A throw becomes an ordinary error text, so the second callback still gets a result
            // and can lower the scanning flag.
            try {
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
    // Copied first, since the reference may point into emulatorItems, whose rows change before the
    // callbacks run.
    const EmulatorItem item = target;
    // Flags every row with this path, and does nothing when a new scan no longer lists it.
    const auto markAll = [this, path = item.path](auto change) {
        for (EmulatorItem &each : emulatorItems)
            if (each.path == path)
                change(each);
    };
    markAll([](EmulatorItem &each) { each.isDeleting = true; });
    emulatorDeleteErrors.remove(item.path);
    notify();
    runBlocking([this, item] { return emulatorService.deleteItem(item); },
                [this, item, markAll](std::pair<bool, QString> result) {
                    const bool ok = result.first;
                    markAll([ok](EmulatorItem &each) {
                        each.isDeleting = false;
                        each.isDeleted = ok;
                    });
                    if (!ok) {
                        emulatorDeleteErrors[item.path] = result.second;
                        notify();
                        return;
                    }
                    _recordClean(item.name + QStringLiteral(" (") + item.type + u')',
                                 QStringLiteral("emulator"), item.sizeBytes, item.path)
                        .then(this, [this, path = item.path](QFuture<bool>) {
                            // Taking the future instead of its bool lets this step run even if
                            // recording threw, so the deleted row still leaves the list.
                            emulatorItems.removeIf(
                                [&](const EmulatorItem &each) { return each.path == path; });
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
