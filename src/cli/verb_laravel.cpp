/*
 * Finds Laravel projects below a folder and prints the sizes of four parts of each: vendor,
 * node_modules, the storage cache and the bootstrap cache. requireRoot settles the folder before
 * collectFound runs the scan, and the finished list is then printed as it came, in JSON or text.
 */
#include "cli_verb.h"

#include "fs/format_bytes.h"
#include "laravel/laravel_scanner_service.h"
#include "store/clean_record.h"

namespace quenra::cli {

namespace {

int runLaravel(const Invocation &inv) {
    const QString root = requireRoot(inv.args);
    LaravelScannerService service;
    const QList<LaravelProject> projects =
        collectFound<LaravelProject>(QStringLiteral("projects"), service, [&](auto found, auto walked) {
            service.scanLaravelProjects(root, found, walked);
        });

    if (inv.json) {
        Json list = Json::array();
        // The JSON form carries the four sizes without a total, while the text form leads with
        // totalReclaimable().
        for (const LaravelProject &p : projects) {
            Json item = Json::object();
            item["name"] = jsonText(p.name);
            item["path"] = jsonText(p.path);
            item["vendorSize"] = p.vendorSize;
            item["nodeModulesSize"] = p.nodeModulesSize;
            item["storageCacheSize"] = p.storageCacheSize;
            item["bootstrapCacheSize"] = p.bootstrapCacheSize;
            list.push_back(std::move(item));
        }
        printJson(list);
        return 0;
    }
    // The first arg call fills %1 alone because it needs the width of 10. The second fills %2 to
    // %7 in one pass, so a percent sign in a name or path stays as it is.
    for (const LaravelProject &p : projects)
        printLine(
            QStringLiteral("%1  %2  %3  (vendor %4, node_modules %5, storage cache %6, bootstrap cache %7)")
                .arg(formatBytes(p.totalReclaimable()), 10)
                .arg(p.name, p.path, formatBytes(p.vendorSize), formatBytes(p.nodeModulesSize),
                     formatBytes(p.storageCacheSize), formatBytes(p.bootstrapCacheSize)));
    return 0;
}

// The empty braces stand where other verbs list their options; this one declares none.
const VerbRegistration reg(
    {QStringLiteral("laravel"), QStringLiteral("Laravel projects and their four cleanable folders"), QStringLiteral("ROOT"),
     {},
     QStringLiteral("array of {\"name\", \"path\", \"vendorSize\", \"nodeModulesSize\", \"storageCacheSize\", \"bootstrapCacheSize\"}"),
     {QStringLiteral("quenra-cli laravel ~/sites")}},
    runLaravel);

} // namespace
} // namespace quenra::cli
