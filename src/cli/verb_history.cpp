#include "cli_verb.h"

#include "fs/format_bytes.h"
#include "store/database_service.h"

namespace quenra::cli {

namespace {

int runHistory(const Invocation &inv) {
    if (!inv.args.isEmpty())
        throw CliError{2, QStringLiteral("history takes no arguments")};
    DatabaseService db;
    const QString error = db.openReadOnly();
    if (!error.isEmpty())
        throw CliError{1, error};

    const QList<DaySummary> days = db.getDaySummaries();
    if (inv.json) {
        Json doc = Json::object();
        doc["todaySpaceFreed"] = db.getTodaySpaceFreed();
        doc["lifetimeSpaceFreed"] = db.getLifetimeSpaceFreed();
        Json list = Json::array();
        for (const DaySummary &d : days) {
            Json day = Json::object();
            day["date"] = toStd(d.date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
            day["count"] = d.count;
            day["totalFreed"] = d.totalFreed;
            list.push_back(std::move(day));
        }
        doc["days"] = std::move(list);
        printJson(doc);
        return 0;
    }
    printLine(QStringLiteral("Today:    %1").arg(formatBytes(db.getTodaySpaceFreed())));
    printLine(QStringLiteral("Lifetime: %1").arg(formatBytes(db.getLifetimeSpaceFreed())));
    for (const DaySummary &d : days)
        printLine(QStringLiteral("%1  %2 cleans  %3")
                      .arg(d.date.toString(QStringLiteral("yyyy-MM-dd")))
                      .arg(d.count, 4)
                      .arg(formatBytes(d.totalFreed), 10));
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("history"), QStringLiteral("what was cleaned, by day"), {},
     {},
     QStringLiteral("{\"todaySpaceFreed\", \"lifetimeSpaceFreed\", \"days\": [{\"date\", \"count\", \"totalFreed\"}]}"),
     {QStringLiteral("quenra-cli history")}},
    runHistory);

} // namespace
} // namespace quenra::cli
