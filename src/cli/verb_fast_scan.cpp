#include "cli_verb.h"

#include "fastscan/fast_scan_service.h"
#include "fs/format_bytes.h"
#include "store/database_service.h"

#include <algorithm>

namespace quenra::cli {

namespace {

int runFastScan(const Invocation &inv) {
    if (!inv.args.isEmpty())
        throw CliError{2, QStringLiteral("fast-scan takes no arguments")};
    DatabaseService db;
    const QString error = db.openReadOnly();
    if (!error.isEmpty())
        throw CliError{1, error};

    FastScanService service;
    QList<FastScanItem> items;
    service.fastScan(db.getCommunityPaths(), [&items](FastScanItem item) {
        progress(QStringLiteral("%1 found, %2").arg(items.size() + 1).arg(item.path));
        items.push_back(std::move(item));
        return true;
    });
    endProgress();
    std::stable_sort(items.begin(), items.end(),
                     [](const FastScanItem &a, const FastScanItem &b) { return a.sizeBytes > b.sizeBytes; });

    if (inv.json) {
        Json list = Json::array();
        for (const FastScanItem &item : items) {
            Json row = Json::object();
            row["id"] = toStd(catalogueId(item.name));
            row["name"] = toStd(item.name);
            row["path"] = toStd(item.path);
            row["category"] = toStd(item.category);
            row["safety"] = toStd(item.safety);
            row["desc"] = toStd(item.desc);
            row["sizeBytes"] = item.sizeBytes;
            list.push_back(std::move(row));
        }
        printJson(list);
        return 0;
    }
    for (const FastScanItem &item : items)
        printLine(QStringLiteral("%1  %2  %3  %4  %5")
                      .arg(formatBytes(item.sizeBytes), 10)
                      .arg(item.safety, -7)
                      .arg(catalogueId(item.name), -26)
                      .arg(item.name, -40)
                      .arg(item.path));
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("fast-scan"), QStringLiteral("known cache and junk locations, largest first"), {},
     {},
     QStringLiteral("array of {\"id\", \"name\", \"path\", \"category\", \"safety\", \"desc\", \"sizeBytes\"}, largest first"),
     {QStringLiteral("quenra-cli fast-scan"), QStringLiteral("quenra-cli clean fast-scan gradle-cache --dry-run")}},
    runFastScan);

} // namespace
} // namespace quenra::cli
