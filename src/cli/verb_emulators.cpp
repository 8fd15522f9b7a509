/*
 * Lists Android emulator and SDK data as JSON or as aligned text lines. One scan call delivers the
 * whole list, and a failure reported through its error text ends the verb before anything is
 * printed. Sizes are plain byte counts in JSON and formatted in text.
 */
#include "cli_verb.h"

#include "emulators/emulator_cleaner_service.h"
#include "fs/format_bytes.h"
#include "store/clean_record.h"

namespace quenra::cli {

namespace {

int runEmulators(const Invocation &inv) {
    if (!inv.args.isEmpty())
        throw CliError{2, QStringLiteral("emulators takes no arguments")};
    QString listingError;
    const QList<EmulatorItem> items = EmulatorCleanerService().scan(&listingError);
    // The list is dropped when an error text is set, so empty output means nothing was found, not
    // that the listing failed.
    if (!listingError.isEmpty())
        throw CliError{1, listingError};
    if (inv.json) {
        Json list = Json::array();
        for (const EmulatorItem &item : items) {
            Json one = Json::object();
            one["name"] = jsonText(item.name);
            one["path"] = jsonText(item.path);
            one["type"] = toStd(item.type);
            one["sizeBytes"] = item.sizeBytes;
            list.push_back(std::move(one));
        }
        printJson(list);
        return 0;
    }
    // Rows keep the order scan gave them, and the largest-first promise in the help rests on that.
    // A negative width pads on the right, a positive one on the left, and longer text is not cut.
    for (const EmulatorItem &item : items)
        printLine(QStringLiteral("%1  %2  %3  %4")
                      .arg(item.name, -24)
                      .arg(item.type, -12)
                      .arg(formatBytes(item.sizeBytes), 10)
                      .arg(item.path));
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("emulators"), QStringLiteral("Android emulator and SDK data, largest first"), {},
     {},
     QStringLiteral("array of {\"name\", \"path\", \"type\", \"sizeBytes\"}, largest first"),
     {QStringLiteral("quenra-cli emulators"), QStringLiteral("quenra-cli clean emulators Pixel_7_API_34 --dry-run")}},
    runEmulators);

} // namespace
} // namespace quenra::cli
