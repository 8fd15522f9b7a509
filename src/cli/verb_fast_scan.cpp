/*
 * Measures known cache and junk locations and prints them by size. The community paths are read
 * from the database first; then the scan adds items to a shared list while a second lambda builds
 * the status line from it, both under one mutex. Sorting and printing follow once runWatched has
 * returned.
 */
#include "cli_verb.h"
#include "progress_watch.h"

#include "fastscan/fast_scan_service.h"
#include "fs/format_bytes.h"
#include "store/database_service.h"

#include <algorithm>
#include <chrono>
#include <mutex>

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
    std::mutex itemsMutex;
    const QStringList community = db.getCommunityPaths();
    const auto started = std::chrono::steady_clock::now();
    runWatched(
        [&] {
            service.fastScan(community, [&](FastScanItem item) {
                // The item is stored before the stop check, so one that arrives together with a
                // stop request is kept. The false return passes that request on to the scan.
                const std::lock_guard<std::mutex> lock(itemsMutex);
                items.push_back(std::move(item));
                return !stopAsked();
            });
        },
        [&] {
            // A location can take seconds to measure: the seconds show it is under way.
            const std::lock_guard<std::mutex> lock(itemsMutex);
            // steady_clock does not jump when the system time is changed. The cast cuts fractions,
            // so 1.9 seconds show as 1.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
            // constLast() must not be called on an empty list, hence the blank path until the
            // first item is in.
            return QStringLiteral("%1 found  %2 s  %3")
                .arg(items.size())
                .arg(seconds.count())
                .arg(items.isEmpty() ? QString() : items.constLast().path);
        },
        service);
    // No lock is taken from here on, which relies on both lambdas being done when runWatched
    // returns. Equal sizes keep the order they were found in.
    std::stable_sort(items.begin(), items.end(),
                     [](const FastScanItem &a, const FastScanItem &b) { return a.sizeBytes > b.sizeBytes; });

    if (inv.json) {
        Json list = Json::array();
        for (const FastScanItem &item : items) {
            Json row = Json::object();
            // The id is worked out from the name and is not a field of the item; the text rows
            // make the same call, so both forms show the same id.
            row["id"] = toStd(catalogueId(item.name));
            row["name"] = jsonText(item.name);
            row["path"] = jsonText(item.path);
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
