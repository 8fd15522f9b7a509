/*
 * Scans a root for projects with their build output and prints them largest first, as JSON or as
 * one text line per project. The active-project window is worked out first and handed to the
 * scanner in its options, and both output forms read the same sorted list. Nothing is deleted
 * here.
 */
#include "cli_verb.h"

#include "artefacts/artefact_scanner.h"
#include "fs/format_bytes.h"
#include "projects/project_activity.h"
#include "settings/setting_keys.h"
#include "store/database_service.h"

#include <algorithm>

namespace quenra::cli {

namespace {

// The active-project window the app uses: the stored setting when there is one.
QDateTime activeSince() {
    // An unusable database is no error for this verb: the default window stands in. openReadOnly()
    // returns a text that is empty on success.
    DatabaseService db;
    int days = ProjectActivity::kDefaultDays;
    if (db.openReadOnly().isEmpty()) {
        bool ok = false;
        // A missing setting becomes an empty string, which toInt() refuses, so ok stays false and
        // the default is kept. A stored 0 is accepted, a negative number is not.
        const int stored = db.getSetting(SettingKeys::activeProjectDays).value_or(QString()).toInt(&ok);
        if (ok && stored >= 0)
            days = stored;
    }
    return ProjectActivity::windowStart(days);
}

int runArtefacts(const Invocation &inv) {
    const QString root = requireRoot(inv.args);
    ArtefactScanner scanner;
    ArtefactScanner::Options options;
    options.activeSince = activeSince();
    QList<ArtefactProject> projects =
        collectFound<ArtefactProject>(QStringLiteral("projects"), scanner, [&](auto found, auto walked) {
            scanner.scan(root, options, found, walked);
        });
    // Stable, so projects of equal size keep the order in which they were collected.
    std::stable_sort(
        projects.begin(), projects.end(),
        [](const ArtefactProject &a, const ArtefactProject &b) { return a.sizeBytes() > b.sizeBytes(); });

    if (inv.json) {
        Json list = Json::array();
        for (const ArtefactProject &p : projects) {
            Json folders = Json::array();
            for (const ArtefactFolder &f : p.artefacts)
                folders.push_back(
                    {{"path", jsonText(f.path)}, {"sizeBytes", f.sizeBytes}, {"tracked", f.tracked}});
            Json item = Json::object();
            item["kind"] = toStd(p.kind);
            item["name"] = jsonText(p.name);
            item["path"] = jsonText(p.path);
            // A project without a valid date gets null rather than an empty string, so the key is
            // present either way.
            item["lastSourceChange"] =
                p.lastSourceChange.isValid()
                    ? Json(toStd(p.lastSourceChange.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))))
                    : Json(nullptr);
            item["active"] = p.active;
            item["sizeBytes"] = p.sizeBytes();
            item["artefacts"] = std::move(folders);
            list.push_back(std::move(item));
        }
        printJson(list);
        return 0;
    }
    for (const ArtefactProject &p : projects) {
        QStringList folders;
        // A tracked folder is listed with the reason it stays instead of its size.
        for (const ArtefactFolder &f : p.artefacts)
            folders << (f.tracked ? f.relativePath + QStringLiteral(" tracked by git \u2014 kept")
                                  : f.relativePath + u' ' + formatBytes(f.sizeBytes));
        // Width 10 aligns the size right and -9 the kind left. Name, path and folders go in
        // through one arg() call, which fills its places in a single pass: a folder named "%6" is
        // printed as it is.
        printLine(QStringLiteral("%1  %2  %3  %4%5  (%6)")
                      .arg(formatBytes(p.sizeBytes()), 10)
                      .arg(p.kind, -9)
                      .arg(p.name, p.path, p.active ? QStringLiteral("  active") : QString(),
                           folders.join(QStringLiteral(", "))));
    }
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("artefacts"), QStringLiteral("projects of every kind and their build output and dependencies"), QStringLiteral("ROOT"),
     {},
     QStringLiteral("array of {\"kind\", \"name\", \"path\", \"lastSourceChange\", \"active\", \"sizeBytes\", \"artefacts\": [{\"path\", \"sizeBytes\", \"tracked\"}]}, largest first"),
     {QStringLiteral("quenra-cli artefacts ~/src"), QStringLiteral("quenra-cli artefacts D:\\work --json")}},
    runArtefacts);

} // namespace
} // namespace quenra::cli
