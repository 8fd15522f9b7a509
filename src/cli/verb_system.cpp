/*
 * Measures every system clean target and lists the targets with their sizes. The targets are built
 * first, then one task fills in the sizes while a second function supplies the progress text. The
 * two share the target list and an atomic counter that tells which target is being measured. The
 * listing is printed after runWatched returns.
 */
#include "cli_verb.h"
#include "progress_watch.h"

#include "fs/format_bytes.h"
#include "store/clean_record.h"
#include "system/system_cleaner_service.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace quenra::cli {

namespace {

int runSystem(const Invocation &inv) {
    if (!inv.args.isEmpty())
        throw CliError{2, QStringLiteral("system takes no arguments")};

    SystemCleanerService service;
    QList<CleanTarget> targets = SystemCleanerService::buildTargets();
    // Counts finished targets, which makes it the index of the one under way. With 12 targets it
    // ends at 12, so the progress text limits it to 11 and shows "12 of 12". With no targets the
    // index is -1, which gives an empty name and "0 of 0".
    std::atomic<int> measuring{0};
    const auto started = std::chrono::steady_clock::now();
    runWatched(
        [&] {
            for (CleanTarget &target : targets) {
                // Checked between targets; those not reached keep the sizeBytes that buildTargets
                // gave them.
                if (stopAsked())
                    break;
                target.sizeBytes = service.calculateSize(target.paths);
                // Raised only after the size is stored, so the progress text moves on when the
                // target is done.
                ++measuring;
            }
        },
        [&] {
            // One target can take seconds: the seconds show it is under way.
            const int i = std::min<int>(measuring.load(), int(targets.size()) - 1);
            // Counted from the start of the whole run, not from the start of the current target.
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
            return QStringLiteral("Measuring %1 (%2 of %3)  %4 s")
                .arg(i >= 0 ? targets.at(i).name : QString())
                .arg(i + 1)
                .arg(targets.size())
                .arg(seconds.count());
        },
        service);

    if (inv.json) {
        Json list = Json::array();
        // as_const keeps the loop from detaching the shared list, which could copy it just for
        // reading.
        for (const CleanTarget &target : std::as_const(targets)) {
            Json paths = Json::array();
            for (const QString &path : target.paths)
                paths.push_back(jsonText(path));
            Json item = Json::object();
            item["id"] = toStd(systemTargetId(target.id));
            item["name"] = jsonText(target.name);
            item["category"] = toStd(cleanCategoryName(target.category));
            item["safety"] = toStd(safetyLevelName(target.safety));
            item["requiresAdmin"] = target.requiresAdmin;
            item["paths"] = std::move(paths);
            item["sizeBytes"] = target.sizeBytes;
            list.push_back(std::move(item));
        }
        printJson(list);
        return 0;
    }
    for (const CleanTarget &target : std::as_const(targets))
        printLine(QStringLiteral("%1  %2  %3  %4  %5%6")
                      .arg(systemTargetId(target.id), -22)
                      .arg(target.name, -28)
                      .arg(cleanCategoryName(target.category), -11)
                      .arg(safetyLevelName(target.safety), -7)
                      .arg(formatBytes(target.sizeBytes), 10)
                      .arg(target.requiresAdmin ? QStringLiteral("  admin") : QString()));
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("system"), QStringLiteral("system clean targets and their sizes"), {},
     {},
     QStringLiteral("array of {\"id\", \"name\", \"category\", \"safety\", \"requiresAdmin\", \"paths\", \"sizeBytes\"} in list order, measured"),
     {QStringLiteral("quenra-cli system"), QStringLiteral("quenra-cli clean system windows-update --dry-run")}},
    runSystem);

} // namespace
} // namespace quenra::cli
