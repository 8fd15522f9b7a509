/*
 * Searches a folder for identical files and prints the groups in one of three forms: NUL-ended
 * paths, JSON or text lines. runDupes settles the options first and throws CliError with 2 on a
 * contradictory command line, so no search starts on bad input. The search then fills one list of
 * groups through a callback, and output starts only after it has returned.
 */
#include "cli_verb.h"
#include "progress_watch.h"

#include "duplicates/duplicate_finder_service.h"
#include "fs/format_bytes.h"
#include "fs/walk_progress.h"
#include "store/clean_record.h"
#include "store/database_service.h"

#include <algorithm>

namespace quenra::cli {

namespace {

int runDupes(const Invocation &inv) {
    // A copy to whittle down: option words are taken out of args until ROOT is left for
    // requireRoot, while inv keeps them for the later has() checks.
    QStringList args = inv.args;
    const QString minText = takeOption(args, QStringLiteral("--min-kb"));
    qint64 minBytes = DuplicateFinderService::kDefaultMinSize;
    if (!minText.isEmpty()) {
        bool ok = false;
        const int kb = minText.toInt(&ok);
        if (!ok || kb < 0)
            throw CliError{2, QStringLiteral("--min-kb needs a whole number of kilobytes")};
        // Widened before the multiplication, since a large kb would overflow an int: 3000000 KB is
        // 3072000000 bytes, past the 2147483647 an int can hold.
        minBytes = qint64(kb) * 1024;
    }
    // Empty files are all alike: grouping them only when asked, as other finders do.
    if (inv.has(QStringLiteral("--empty"))) {
        // --min-kb 0 together with --empty is allowed, as both mean a floor of 0; --min-kb 5 gives
        // 5120 and is refused.
        if (!minText.isEmpty() && minBytes > 0)
            throw CliError{2, QStringLiteral("--empty lists empty files, which --min-kb %1 leaves out").arg(minText)};
        // This replaces the default minimum too, so --empty alone admits files of every size.
        minBytes = 0;
    } else {
        // A floor of 1 byte keeps empty files out even after --min-kb 0; a larger minimum passes
        // through unchanged.
        minBytes = std::max<qint64>(minBytes, 1);
    }
    args.removeAll(QStringLiteral("--empty"));
    args.removeAll(QStringLiteral("-0"));
    if (inv.json && inv.has(QStringLiteral("-0")))
        throw CliError{2, QStringLiteral("-0 and --json exclude each other")};
    const QString root = requireRoot(args);

    DuplicateFinderService service;
    // The app's digest cache: a search the app made spares this one the reading, and back.
    service.setCacheFolder(DatabaseService::defaultDataDir());
    fs::WalkProgress walked;
    QList<DuplicateGroup> groups;
    DuplicateSearchReport report;
    runWithProgress(
        [&] {
            report = service.findDuplicates(
                root, minBytes,
                [&groups](DuplicateGroup g) {
                    groups.append(std::move(g));
                    return true;
                },
                &walked);
        },
        walked, service);

    if (inv.has(QStringLiteral("-0"))) {
        // The flat list drops the group borders and the other link names. NUL as the end mark
        // keeps paths with spaces or line breaks whole.
        for (const DuplicateGroup &group : groups)
            for (const DuplicateFile &file : group.files)
                printPath0(file.path);
        return 0;
    }
    if (inv.json) {
        Json list = Json::array();
        for (const DuplicateGroup &group : groups) {
            Json entry = Json::object();
            entry["hash"] = toStd(group.hash);
            entry["sizeBytes"] = group.sizeBytes;
            // A negative allocatedBytes gives way to the plain size, so -1 with a size of 5000 is
            // written as 5000, while 0 stays 0.
            entry["allocatedBytes"] = group.allocatedBytes >= 0 ? group.allocatedBytes : group.sizeBytes;
            entry["wastedBytes"] = group.wastedBytes();
            Json files = Json::array();
            Json links = Json::array(); // one list per file, its other names
            for (const DuplicateFile &file : group.files) {
                files.push_back(jsonText(file.path));
                Json names = Json::array();
                for (const QString &link : file.links)
                    names.push_back(jsonText(link));
                // Pushed even when empty, so links[i] belongs to files[i].
                links.push_back(std::move(names));
            }
            entry["files"] = std::move(files);
            entry["links"] = std::move(links);
            list.push_back(std::move(entry));
        }
        printJson(list);
        return 0;
    }
    for (const DuplicateGroup &group : groups) {
        printLine(QStringLiteral("%1  %2 each  %3 wasted")
                      .arg(group.hash, formatBytes(group.sizeBytes), formatBytes(group.wastedBytes())));
        for (const DuplicateFile &file : group.files)
            printLine(QStringLiteral("  ") + file.path +
                      (file.links.isEmpty() ? QString()
                                            : QStringLiteral("  (also linked as %1)")
                                                  .arg(file.links.join(QStringLiteral(", ")))));
    }
    return 0;
}

// Constructed during static initialization. It has internal linkage, so each verb file can call
// its own object reg.
const VerbRegistration reg(
    {QStringLiteral("dupes"), QStringLiteral("groups of identical files"), QStringLiteral("ROOT"),
     {{QStringLiteral("--min-kb"), QStringLiteral("N"), QStringLiteral("only files of at least N KB"), QStringLiteral("10")},
      {QStringLiteral("--empty"), {}, QStringLiteral("group empty files too (left out otherwise)"), {}},
      {QStringLiteral("-0"), {}, QStringLiteral("print only the paths, each ended by NUL (for xargs -0)"), {}}},
     QStringLiteral("array of {\"hash\", \"sizeBytes\", \"allocatedBytes\", \"wastedBytes\", \"files\": [path, ...], \"links\": [[path, ...], ...]} in the order delivered"),
     {QStringLiteral("quenra-cli dupes ~/Downloads"), QStringLiteral("quenra-cli dupes D:\\photos --min-kb=512 --json")}},
    runDupes);

} // namespace
} // namespace quenra::cli
