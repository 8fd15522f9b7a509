/*
 * Lists the largest entries of a folder, found either by walking it or, with --from-ntfs, from the
 * file table of an NTFS volume. Both ways fill the same items list, so the output code after them
 * is shared. The limit of 60 and the order come from those two sources; nothing here sorts or
 * cuts.
 */
#include "cli_verb.h"
#include "ntfs_source.h"
#include "progress_watch.h"

#include "fs/walk_progress.h"
#include "projects/scanner_service.h"
#include "storage/volume_table_views.h"

namespace quenra::cli {

// Defined outside the unnamed namespace, so it has external linkage and code in other files can
// print the same rows: size, d for a folder or - for anything else, then the path.
void printHotspotLines(const QList<StorageItem> &items) {
    for (const StorageItem &item : items)
        printLine(QStringLiteral("%1  %2  %3")
                      .arg(item.sizeFormatted(), 10)
                      .arg(item.isDirectory ? QLatin1Char('d') : QLatin1Char('-'))
                      .arg(item.path));
}

namespace {

int runHotspots(const Invocation &inv) {
    QStringList args = inv.args;
    // takeOption works on the copy, so that args is left with ROOT, which both branches below
    // count on.
    const QString ntfs = takeOption(args, QStringLiteral("--from-ntfs"));
    QList<StorageItem> items;
    if (!ntfs.isEmpty()) {
        // ROOT is a folder of the volume, read from its file table instead of walked.
        if (args.size() != 1)
            throw CliError{2, QStringLiteral("hotspots needs one ROOT")};
        NtfsSource read;
        readNtfsSource(ntfs, read);
        // Both ntfsFolder and the table search use read, so it has to be filled before this line.
        items = hotspotsFromTable(read.table, read.root, read.separator, ntfsFolder(read, args.front()));
    } else {
        const QString root = requireRoot(args);
        ScannerService scanner;
        fs::WalkProgress walked;
        runWithProgress([&] { items = scanner.getStorageHotspots(root, &walked); }, walked, scanner);
    }

    if (inv.json) {
        Json list = Json::array();
        for (const StorageItem &item : items)
            list.push_back(exactJson(item));
        printJson(list);
        return 0;
    }
    printHotspotLines(items);
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("hotspots"), QStringLiteral("the 60 largest entries of a folder"), QStringLiteral("ROOT"),
     {{QStringLiteral("--from-ntfs"), QStringLiteral("SOURCE"), QStringLiteral("read ROOT from the file table of this NTFS drive (C:) or image instead of walking it"), {}}},
     QStringLiteral("array of {\"name\", \"path\", \"size\", \"allocatedBytes\", \"isDirectory\"}, at most 60, largest first"),
     {QStringLiteral("quenra-cli hotspots C:\\Users\\dev"), QStringLiteral("quenra-cli hotspots ~ --json")}},
    runHotspots);

} // namespace
} // namespace quenra::cli
