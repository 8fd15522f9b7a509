/*
 * Finds Flutter projects under a folder and prints each with its build size, in the order the scan
 * reports them. Nothing is printed until the scan is over, because the callback only collects.
 */
#include "cli_verb.h"
#include "progress_watch.h"

#include "fs/format_bytes.h"
#include "fs/walk_progress.h"
#include "projects/scanner_service.h"

namespace quenra::cli {

namespace {

int runProjects(const Invocation &inv) {
    const QString root = requireRoot(inv.args);
    ScannerService scanner;
    fs::WalkProgress walked;
    QList<FlutterProject> found;
    // The lambdas hold references to found, scanner and walked, so this relies on runWithProgress
    // not returning before the scan has ended.
    runWithProgress(
        [&] {
            scanner.scanFlutterProjects(
                root,
                [&found](FlutterProject project) {
                    found.push_back(std::move(project));
                    return true;
                },
                &walked);
        },
        walked, scanner);

    if (inv.json) {
        Json list = Json::array();
        for (const FlutterProject &p : found)
            list.push_back(exactJson(p));
        printJson(list);
        return 0;
    }
    // Name and path go in through one arg call, which does not look for placeholders in the text
    // it inserts.
    for (const FlutterProject &p : found)
        printLine(QStringLiteral("%1  %2  %3").arg(p.buildSizeFormatted(), 10).arg(p.name, p.path));
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("projects"), QStringLiteral("Flutter projects and their build size"), QStringLiteral("ROOT"),
     {},
     QStringLiteral("array of {\"name\", \"path\", \"buildSize\", \"lastModified\"} in the order found"),
     {QStringLiteral("quenra-cli projects ~/flutter")}},
    runProjects);

} // namespace
} // namespace quenra::cli
