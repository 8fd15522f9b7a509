/*
 * Lists the programs started at log-on as JSON or as aligned text. A listing error ends the verb
 * before anything is printed, so a partial list is never shown as if it were whole.
 */
#include "cli_verb.h"

#include "startup/startup_manager_service.h"
#include "store/clean_record.h"

namespace quenra::cli {

namespace {

int runStartup(const Invocation &inv) {
    if (!inv.args.isEmpty())
        throw CliError{2, QStringLiteral("startup takes no arguments")};
    QString listingError;
    const QList<StartupEntry> entries = StartupManagerService().getStartupEntries(&listingError);
    // The service reports failure through the string, not through the list: an empty list with no
    // error is a valid result and prints an empty array or no lines.
    if (!listingError.isEmpty())
        throw CliError{1, listingError};
    if (inv.json) {
        Json list = Json::array();
        for (const StartupEntry &entry : entries) {
            Json one = Json::object();
            one["name"] = toStd(entry.name);
            one["command"] = toStd(entry.command);
            one["location"] = toStd(entry.location);
            one["source"] = toStd(entry.source);
            one["enabled"] = entry.enabled;
            list.push_back(std::move(one));
        }
        printJson(list);
        return 0;
    }
    // Negative widths pad on the right, so the columns start at the same place; longer values are
    // not cut. The location is given only in the JSON.
    for (const StartupEntry &entry : entries)
        printLine(QStringLiteral("%1  %2  %3  %4")
                      .arg(entry.source, -6)
                      .arg(entry.enabled ? QStringLiteral("on") : QStringLiteral("off"), -3)
                      .arg(entry.name, -30)
                      .arg(entry.command));
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("startup"), QStringLiteral("programs started at log-on"), {},
     {},
     QStringLiteral("array of {\"name\", \"command\", \"location\", \"source\", \"enabled\"}"),
     {QStringLiteral("quenra-cli startup --json")}},
    runStartup);

} // namespace
} // namespace quenra::cli
