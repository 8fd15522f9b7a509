/*
 * Reads the file table of an NTFS drive or image and reports totals, the largest entries and the
 * largest files. readNtfsSource opens the source and fills the table together with the root and
 * separator that paths are built with. ntfsFolder then needs that filled source to turn a path
 * typed by the user into a folder of the table. Bad input is thrown as a CliError with code 2, a
 * failed open or read with code 1.
 */
#include "cli_verb.h"
#include "ntfs_source.h"

#include "fs/format_bytes.h"
#include "fs/ntfs/byte_source.h"
#include "fs/ntfs/volume_table.h"
#include "fs/size_on_disk.h"
#include "platform/parallel_for.h"
#include "storage/volume_table_views.h"

#include <QFileInfo>

namespace quenra::cli {

// Fills out in place. The root and separator are set only after the table was read, so out must
// not be used when this throws.
void readNtfsSource(const QString &source, NtfsSource &out) {
    const std::string sourceText = source.toStdString();
    const bool drive = fs::ntfs::isDriveName(sourceText);
    std::string error;
    std::unique_ptr<fs::ntfs::ByteSource> bytes;
    if (drive) {
        bytes = fs::ntfs::openVolume(sourceText, &error);
    } else {
        if (!QFileInfo(source).isFile())
            throw CliError{2, QStringLiteral("not a drive or an image file: %1").arg(source)};
        // Going through UTF-16 keeps file names with characters outside the system's narrow
        // encoding intact.
        bytes = fs::ntfs::openImage(std::filesystem::path(source.toStdU16String()), &error);
    }
    if (!bytes)
        throw CliError{1, QStringLiteral("%1: %2").arg(source, QString::fromStdString(error))};

    progress(QStringLiteral("Reading the file table of %1").arg(source));
    const bool ok = out.table.read(*bytes, error, nullptr, platform::coreCount());
    // Closes the progress display before the result is checked, so that it is also closed when the
    // read failed.
    endProgress();
    if (!ok)
        throw CliError{1, QStringLiteral("%1: %2").arg(source, QString::fromStdString(error))};
    // Damaged records do not fail the read; the user is only told how many are absent from the
    // results.
    if (out.table.skippedRecords > 0)
        note(QStringLiteral("%1 damaged file records were skipped").arg(out.table.skippedRecords));
    // A drive's paths are its own ("C:\Users"); an image's start at its root ("/Users").
    out.root = drive ? source.left(2).toUpper() : QString();
    out.separator = drive ? QLatin1Char('\\') : QLatin1Char('/');
}

// Turns a user's path into one relative to the volume root. With root "C:", the path "c:/Users/x"
// loses its first two characters and becomes "\Users\x". An image has an empty root, so nothing is
// cut and its slashes stay as they are.
std::uint32_t ntfsFolder(const NtfsSource &source, const QString &path) {
    QString inside = path;
    if (!source.root.isEmpty() && inside.startsWith(source.root, Qt::CaseInsensitive))
        inside = inside.mid(source.root.size());
    inside.replace(QLatin1Char('/'), source.separator);
    // The narrowing to char loses nothing, as the separator is either a backslash or a slash.
    const std::uint32_t folder =
        source.table.folderAt(inside.toStdString(), static_cast<char>(source.separator.unicode()));
    if (folder == fs::ntfs::VolumeTable::kNone)
        throw CliError{2, QStringLiteral("not a folder of the volume: %1").arg(path)};
    return folder;
}

namespace {

int runNtfs(const Invocation &inv) {
    if (inv.args.size() != 1)
        throw CliError{2, QStringLiteral("ntfs needs one SOURCE: a drive such as C: or an NTFS image file")};
    NtfsSource read;
    readNtfsSource(inv.args.front(), read);
    const fs::ntfs::VolumeTable &table = read.table;
    const QString &root = read.root;
    const QChar separator = read.separator;
    const QList<StorageItem> hotspots = hotspotsFromTable(table, root, separator);
    // The minimum size is 0, so files of any size compete for the 100 places. This list appears
    // only in the JSON; the text output shows the totals and the hotspots.
    const QList<LargeFileItem> largest = largestFromTable(table, root, separator, 0, 100);

    if (inv.json) {
        Json doc = Json::object();
        doc["totalFiles"] = table.files;
        doc["totalFolders"] = table.folders;
        doc["totalBytes"] = table.totalLength;
        doc["metadataBytes"] = table.metadataLength;
        doc["allocatedBytes"] = table.totalAllocated;
        Json spots = Json::array();
        for (const StorageItem &item : hotspots)
            spots.push_back(exactJson(item));
        doc["hotspots"] = std::move(spots);
        Json files = Json::array();
        for (const LargeFileItem &item : largest)
            files.push_back(largeFileJson(item));
        doc["largest"] = std::move(files);
        printJson(doc);
        return 0;
    }
    printLine(QStringLiteral("%1 files, %2 folders, %3 (%4 on disk), metadata %5")
                  .arg(table.files)
                  .arg(table.folders)
                  .arg(formatBytes(static_cast<qint64>(table.totalLength)),
                       formatBytes(static_cast<qint64>(table.totalAllocated)),
                       formatBytes(static_cast<qint64>(table.metadataLength))));
    printHotspotLines(hotspots);
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("ntfs"),
     QStringLiteral("read a drive's (C:) or an NTFS image's file table: totals, largest entries and files"),
     QStringLiteral("SOURCE"),
     {},
     QStringLiteral("{\"totalFiles\", \"totalFolders\", \"totalBytes\", \"metadataBytes\", \"allocatedBytes\", "
                    "\"hotspots\": [as hotspots], \"largest\": [as large, at most 100]}"),
     {QStringLiteral("quenra-cli ntfs C: --json"), QStringLiteral("quenra-cli ntfs disk.img")}},
    runNtfs);

} // namespace
} // namespace quenra::cli
