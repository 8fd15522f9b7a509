/*
 * Prints what was cleaned, either as totals with one line per day or, with --records, as single
 * records from oldest to newest. The options are checked before the database is opened read-only,
 * and each mode then has a JSON and a text form. The date filter touches the record list alone,
 * which is why --since without --records is refused.
 */
#include "cli_verb.h"

#include "fs/format_bytes.h"
#include "store/database_service.h"

#include <QDateTime>

#include <algorithm>

namespace quenra::cli {

namespace {

int runHistory(const Invocation &inv) {
    const bool records = inv.has(QStringLiteral("--records"));
    const QString sinceText = inv.options.value(QStringLiteral("--since"));
    if (!inv.positional.isEmpty())
        throw CliError{2, QStringLiteral("history takes no arguments")};
    if (inv.has(QStringLiteral("--since")) && !records)
        throw CliError{2, QStringLiteral("--since goes with --records")};
    // Stays invalid when no date is given, and the filter below takes invalid as no lower limit.
    QDateTime since;
    if (!sinceText.isEmpty()) {
        // A day alone means from its start; local time, as the records are.
        since = QDateTime::fromString(sinceText, Qt::ISODate);
        if (!since.isValid()) {
            // Second try for text that did not parse as a date with time. startOfDay() gives the
            // first moment that exists on that day, which matters where a clock change skips
            // midnight.
            const QDate day = QDate::fromString(sinceText, Qt::ISODate);
            if (day.isValid())
                since = day.startOfDay();
        }
        if (!since.isValid())
            throw CliError{2, QStringLiteral("--since needs a date such as 2027-01-31 or 2027-01-31T08:00:00")};
    }
    DatabaseService db;
    const QString error = db.openReadOnly();
    if (!error.isEmpty())
        throw CliError{1, error};

    if (records) {
        QList<CleanRecord> list = db.getCleanHistory();
        // Only strictly earlier records go: with --since 2027-01-31 one stamped
        // 2027-01-31T00:00:00 stays and one from 2027-01-30T23:59:59 is removed.
        list.removeIf([&since](const CleanRecord &r) { return since.isValid() && r.date < since; });
        // The help promises oldest first, so the order is set here and not left to the database.
        // Records with the same date keep their relative order.
        std::stable_sort(list.begin(), list.end(),
                         [](const CleanRecord &a, const CleanRecord &b) { return a.date < b.date; });
        // The form is one that --since accepts, so a printed date can be given back as the limit.
        // Fractions of a second are dropped, which only moves that limit earlier and keeps the
        // record in.
        const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
        if (inv.json) {
            Json out = Json::array();
            for (const CleanRecord &r : std::as_const(list)) {
                Json one = Json::object();
                one["id"] = toStd(r.id);
                one["date"] = toStd(r.date.toString(format));
                one["itemName"] = toStd(r.itemName);
                one["type"] = toStd(r.type);
                one["spaceFreed"] = r.spaceFreed;
                one["path"] = toStd(r.path);
                // Written even when it is 0, unlike in the text form, so each object has the same
                // keys.
                one["inRecycleBin"] = r.heldInBin();
                out.push_back(std::move(one));
            }
            printJson(out);
            return 0;
        }
        for (const CleanRecord &r : std::as_const(list)) {
            // The arg call with several strings takes no width, so the size is padded by hand to
            // 10 places. Name and path come last in one call, so a percent sign in a name is not
            // read as a placeholder.
            QString line = QStringLiteral("%1  %2  %3  %4  %5")
                               .arg(r.date.toString(format), formatBytes(r.spaceFreed).rightJustified(10))
                               .arg(r.type, -10)
                               .arg(r.itemName, r.path);
            if (r.heldInBin() > 0)
                line += QStringLiteral("  (%1 in the Recycle Bin)").arg(formatBytes(r.heldInBin()));
            printLine(line);
        }
        return 0;
    }

    const QList<DaySummary> days = db.getDaySummaries();
    if (inv.json) {
        Json doc = Json::object();
        // The four totals come from calls of their own and are not added up from the days listed
        // below them.
        doc["todaySpaceFreed"] = db.getTodaySpaceFreed();
        doc["lifetimeSpaceFreed"] = db.getLifetimeSpaceFreed();
        doc["todayInRecycleBin"] = db.getTodayInRecycleBin();
        doc["lifetimeInRecycleBin"] = db.getLifetimeInRecycleBin();
        Json list = Json::array();
        for (const DaySummary &d : days) {
            Json day = Json::object();
            day["date"] = toStd(d.date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
            day["count"] = d.count;
            day["totalFreed"] = d.totalFreed;
            day["inRecycleBin"] = d.totalInBin;
            list.push_back(std::move(day));
        }
        doc["days"] = std::move(list);
        printJson(doc);
        return 0;
    }
    // Both totals are printed even when there are no days to list, so the text form is not blank
    // for an empty history.
    printLine(QStringLiteral("Today:    %1").arg(freedAndInBin(db.getTodaySpaceFreed(), db.getTodayInRecycleBin())));
    printLine(QStringLiteral("Lifetime: %1")
                  .arg(freedAndInBin(db.getLifetimeSpaceFreed(), db.getLifetimeInRecycleBin())));
    for (const DaySummary &d : days) {
        // "1 clean" padded to the plural's width, so the figures stay in one column.
        QString line = QStringLiteral("%1  %2 %3  %4")
                           .arg(d.date.toString(QStringLiteral("yyyy-MM-dd")))
                           .arg(d.count, 4)
                           .arg(d.count == 1 ? QStringLiteral("clean ") : QStringLiteral("cleans"))
                           .arg(formatBytes(d.totalFreed), 10);
        if (d.totalInBin > 0)
            line += QStringLiteral("  · %1 in the Recycle Bin").arg(formatBytes(d.totalInBin));
        printLine(line);
    }
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("history"), QStringLiteral("what was cleaned, by day, or each record"), {},
     {{QStringLiteral("--records"), {}, QStringLiteral("list the records themselves, oldest first"), {}},
      {QStringLiteral("--since"), QStringLiteral("DATE"), QStringLiteral("with --records: only those from DATE on (YYYY-MM-DD[THH:MM:SS])"), {}}},
     QStringLiteral("{\"todaySpaceFreed\", \"lifetimeSpaceFreed\", \"todayInRecycleBin\", \"lifetimeInRecycleBin\", \"days\": [{\"date\", \"count\", \"totalFreed\", \"inRecycleBin\"}]}; with --records: array of {\"id\", \"date\", \"itemName\", \"type\", \"spaceFreed\", \"path\", \"inRecycleBin\"}"),
     {QStringLiteral("quenra-cli history"), QStringLiteral("quenra-cli history --records --since 2027-01-01 --json")}},
    runHistory);

} // namespace
} // namespace quenra::cli
