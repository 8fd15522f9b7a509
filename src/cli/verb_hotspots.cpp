#include "cli_verb.h"
#include "progress_watch.h"

#include "fs/walk_progress.h"
#include "projects/scanner_service.h"

namespace quenra::cli {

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
    for (const StorageItem &item : items)
        printLine(QStringLiteral("%1  %2  %3")
                      .arg(item.sizeFormatted(), 10)
                      .arg(item.isDirectory ? QLatin1Char('d') : QLatin1Char('-'))
                      .arg(item.path));
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("hotspots"), QStringLiteral("the 60 largest entries of a folder"), QStringLiteral("ROOT"),
     {},
     QStringLiteral("array of {\"name\", \"path\", \"size\", \"allocatedBytes\", \"isDirectory\"}, at most 60, largest first"),
     {QStringLiteral("quenra-cli hotspots C:\\Users\\dev"), QStringLiteral("quenra-cli hotspots ~ --json")}},
    runHotspots);

} // namespace
} // namespace quenra::cli
