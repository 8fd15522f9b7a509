/*
 * Lists the largest files under a folder, either by walking it or by reading the file table of an
 * NTFS volume. runLarge takes its options out of a copy of the arguments, so what is left must be
 * the ROOT. Both ways fill the same result list, which is then printed in one of three forms:
 * NUL-ended paths, JSON or aligned text. The JSON form of one file is shared with the ntfs verb.
 */
#include "cli_verb.h"
#include "ntfs_source.h"
#include "progress_watch.h"

#include "fs/format_bytes.h"
#include "fs/size_on_disk.h"
#include "fs/walk_progress.h"
#include "largefiles/large_file_service.h"
#include "storage/volume_table_views.h"
#include "store/clean_record.h"

namespace quenra::cli {

// A negative allocatedBytes means the size on disk is not known; the plain size then stands in, so
// readers of the JSON never see a negative number there.
Json largeFileJson(const LargeFileItem &item) {
    Json entry = Json::object();
    entry["name"] = jsonText(item.name);
    entry["path"] = jsonText(item.path);
    entry["extension"] = toStd(item.extension);
    entry["sizeBytes"] = item.sizeBytes;
    entry["allocatedBytes"] = item.allocatedBytes >= 0 ? item.allocatedBytes : item.sizeBytes;
    entry["modified"] = toStd(item.modified.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    return entry;
}

namespace {

int runLarge(const Invocation &inv) {
    QStringList args = inv.args;
    const QString minText = takeOption(args, QStringLiteral("--min-mb"));
    // Stays at 50 when the option is absent or empty. The help text below states the same default
    // separately, so change both together. Zero is accepted and sets no lower limit.
    int minSizeMb = 50;
    if (!minText.isEmpty()) {
        bool ok = false;
        minSizeMb = minText.toInt(&ok);
        if (!ok || minSizeMb < 0)
            throw CliError{2, QStringLiteral("--min-mb needs a whole number of megabytes")};
    }
    const QString ntfs = takeOption(args, QStringLiteral("--from-ntfs"));
    // The flag stays in args after the options with values are taken out; left there it would
    // count as a second ROOT.
    args.removeAll(QStringLiteral("-0"));
    if (inv.json && inv.has(QStringLiteral("-0")))
        throw CliError{2, QStringLiteral("-0 and --json exclude each other")};
    QList<LargeFileItem> result;
    if (!ntfs.isEmpty()) {
        // ROOT is a folder of the volume, read from its file table instead of walked.
        if (args.size() != 1)
            throw CliError{2, QStringLiteral("large needs one ROOT")};
        NtfsSource read;
        readNtfsSource(ntfs, read);
        // The cast comes before the multiplication because 2048 MB is 2147483648 bytes, one more
        // than an int holds. The table wants bytes, while the walk below takes megabytes.
        result = largestFromTable(read.table, read.root, read.separator, qint64(minSizeMb) * 1024 * 1024, 100,
                                  ntfsFolder(read, args.front()));
    }
    if (ntfs.isEmpty()) {
        const QString root = requireRoot(args);
        LargeFileService service;
        fs::WalkProgress walked;
        runWithProgress(
            [&] {
                service.scanLargeFiles(
                    root, minSizeMb,
                    [&result](QList<LargeFileItem> snapshot) {
                        // Each snapshot replaces the one before it instead of adding to it, so
                        // result ends up as the last list delivered.
                        result = std::move(snapshot);
                        return true;
                    },
                    &walked);
            },
            walked, service);
    }

    if (inv.has(QStringLiteral("-0"))) {
        for (const LargeFileItem &item : result)
            printPath0(item.path);
        return 0;
    }
    if (inv.json) {
        Json list = Json::array();
        for (const LargeFileItem &item : result) {
            list.push_back(largeFileJson(item));
        }
        printJson(list);
        return 0;
    }
    // The path goes in last: chained arg calls would otherwise treat a "%1" inside a file name as
    // a placeholder for the next value.
    for (const LargeFileItem &item : result)
        printLine(QStringLiteral("%1  %2  %3")
                      .arg(formatBytes(item.sizeBytes), 10)
                      .arg(item.modified.toString(QStringLiteral("yyyy-MM-dd")))
                      .arg(item.path + sizeOnDiskNote(item.sizeBytes, item.allocatedBytes)));
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("large"), QStringLiteral("the 100 largest files of at least N MB"), QStringLiteral("ROOT"),
     {{QStringLiteral("--min-mb"), QStringLiteral("N"), QStringLiteral("only files of at least N MB"), QStringLiteral("50")},
      {QStringLiteral("-0"), {}, QStringLiteral("print only the paths, each ended by NUL (for xargs -0)"), {}},
      {QStringLiteral("--from-ntfs"), QStringLiteral("SOURCE"), QStringLiteral("read ROOT from the file table of this NTFS drive (C:) or image instead of walking it"), {}}},
     QStringLiteral("array of {\"name\", \"path\", \"extension\", \"sizeBytes\", \"allocatedBytes\", \"modified\"}, at most 100, largest first"),
     {QStringLiteral("quenra-cli large ~ --min-mb 500"), QStringLiteral("quenra-cli large D:\\ --min-mb=1000 --json")}},
    runLarge);

} // namespace
} // namespace quenra::cli
