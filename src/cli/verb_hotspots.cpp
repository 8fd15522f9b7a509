#include "cli_verb.h"
#include "progress_watch.h"

#include "fs/walk_progress.h"
#include "projects/scanner_service.h"

namespace quenra::cli {

void printHotspotLines(const QList<StorageItem> &items) {
    for (const StorageItem &item : items)
        printLine(QStringLiteral("%1  %2  %3")
                      .arg(item.sizeFormatted(), 10)
                      .arg(item.isDirectory ? QLatin1Char('d') : QLatin1Char('-'))
                      .arg(item.path));
}

namespace {

int runHotspots(const Invocation &inv) {
    const QString root = requireRoot(inv.args);
    ScannerService scanner;
    fs::WalkProgress walked;
    QList<StorageItem> items;
    runWithProgress([&] { items = scanner.getStorageHotspots(root, &walked); }, walked);

    if (inv.json) {
        Json list = Json::array();
        for (const StorageItem &item : items)
            list.push_back(item.toJson());
        printJson(list);
        return 0;
    }
    printHotspotLines(items);
    return 0;
}

const VerbRegistration reg(QStringLiteral("hotspots"),
                           QStringLiteral("ROOT  the 60 largest entries of a folder"), runHotspots);

} // namespace
} // namespace quenra::cli
