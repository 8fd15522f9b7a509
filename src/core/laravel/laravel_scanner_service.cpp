/*
 * Finds Laravel projects below a root, measures their cleanable folders and empties those folders
 * on request. The walk looks for files named artisan; each hit is confirmed through composer.json,
 * measured and handed to the caller before the walk goes on. Cleaning runs from cleanAll through
 * cleanFolder to cleanFolderOnly, which does the checks and the deletion, while cleanFolder makes
 * sure every answer carries one folder outcome. Measuring and cleaning both follow the
 * LaravelCleanItem table.
 */
#include "laravel/laravel_scanner_service.h"

#include "fs/format_bytes.h"
#include "fs/root_check.h"
#include "fs/file_status.h"
#include "fs/protected_locations.h"
#include "fs/qt_path.h"
#include "fs/qt_walk.h"
#include "fs/safe_delete.h"
#include "fs/skip_rule.h"
#include "laravel/laravel_clean_item.h"
#include "platform/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quenra {

namespace {

#ifdef _WIN32
// Kept in the platform's own string type so that names met in the walk compare without conversion.
const fs::NativeString kArtisan = L"artisan";
const fs::NativeString kGitignore = L".gitignore";
#else
const fs::NativeString kArtisan = "artisan";
const fs::NativeString kGitignore = ".gitignore";
#endif

constexpr quint64 kProgressEvery = 4096;

// The folder list stays empty, which tells cleanFolder to build the outcome from the text; it also
// strips the "Error: " put in front here.
LaravelCleanResult failed(const QString &text) {
    return {false, QStringLiteral("Error: ") + text, 0, {}, {}};
}

// True when the folder is reached from project without passing through a link (on Windows any
// reparse point: a junction lists its target's entries as if they were the project's), so that
// emptying it cannot touch anything outside the project.
bool staysInside(const QString &project, const QString &relativePath) {
    // Checks each level in turn: for storage/framework/cache these are storage, storage/framework
    // and the full path. The project folder itself is not tested, so a project that is reached
    // through a link can still be cleaned.
    QString step = project;
    for (const QString &name : relativePath.split(u'/', Qt::SkipEmptyParts)) {
        step = platform::joinPath(step, name);
        if (fs::isLinkLike(fs::toNative(step)))
            return false;
    }
    return true;
}

} // namespace

// Runs until the tree is done, the cancel flag is set or onFound returns false. A root that is no
// folder ends the scan without a result.
void LaravelScannerService::scanLaravelProjects(const QString &rootPath, const OnFound &onFound,
                                                const Progress &progress, fs::WalkProgress *unreadable) const {
    // The hub clears the flag before the run; clearing it here again could lose a stop.
    if (!fs::isFolder(rootPath))
        return;
    fs::WalkOptions options;
    options.skip = &fs::SkipRule::laravelProjects();
    options.cancel = cancelFlag();
    options.onListingError = [unreadable](const fs::NativeString &folder) {
        if (unreadable)
            unreadable->noteUnreadable(folder);
    };
    quint64 seen = 0;
    fs::walk(fs::toNative(rootPath), options, [&](const fs::WalkEntry &entry) {
        // Entries are counted only when a progress callback is given; it is called at entry 4096,
        // 8192 and so on.
        if (progress && ++seen % kProgressEvery == 0)
            progress(seen, fs::fromNative(entry.path));
        if (entry.kind != fs::EntryKind::File || entry.name() != kArtisan)
            return fs::WalkAction::Continue;
        std::optional<LaravelProject> project = _tryParse(fs::fromNative(entry.path), unreadable);
        if (project && !onFound(std::move(*project)))
            return fs::WalkAction::Stop;
        // The walk also goes on after a hit, so one project does not end the search for others.
        return fs::WalkAction::Continue;
    });
}

// Needs both a file artisan and a composer.json that names one of the two Laravel packages. The
// text is searched, not parsed as JSON, so the name counts wherever it stands.
bool LaravelScannerService::isLaravelProject(const QString &folder) {
    if (!QFileInfo(platform::joinPath(folder, QStringLiteral("artisan"))).isFile())
        return false;
    QFile composer(platform::joinPath(folder, QStringLiteral("composer.json")));
    if (!QFileInfo(composer.fileName()).isFile() || !composer.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(composer.readAll());
    return text.contains(QLatin1String("laravel/framework")) || text.contains(QLatin1String("laravel/laravel"));
}

std::optional<LaravelProject> LaravelScannerService::_tryParse(const QString &artisanPath,
                                                               fs::WalkProgress *unreadable) {
    // The parent of the artisan file is the project folder; /work/shop/artisan gives /work/shop
    // and the name shop.
    const QString folder = QDir::toNativeSeparators(QFileInfo(artisanPath).path());
    if (!isLaravelProject(folder))
        return std::nullopt;

    LaravelProject project;
    project.name = QFileInfo(folder).fileName();
    project.path = folder;
    measure(project, unreadable);
    return project;
}

void LaravelScannerService::measure(LaravelProject &project, fs::WalkProgress *unreadable) {
    // The pointers are paired with the table by position, so their order must match
    // LaravelCleanItem::all(). A fifth table entry would need a fifth pointer here, or the loop
    // would write past the array.
    qint64 *sizes[] = {&project.vendorSize, &project.nodeModulesSize, &project.storageCacheSize,
                       &project.bootstrapCacheSize};
    const QList<LaravelCleanItem> &items = LaravelCleanItem::all();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A folder that is not there holds nothing; it is no folder that could not be read.
        const QString folder = platform::joinPath(project.path, items.at(i).relativePath);
        *sizes[i] = QFileInfo(folder).isDir() ? fs::dirSize(folder, unreadable) : 0;
    }
}

qint64 LaravelScannerService::_dirSize(const QString &folder) {
    return fs::dirSize(folder);
}

// The order of the tests matters: missing comes first because such an outcome also counts as a
// success, and the last lines can then rely on success with nothing skipped.
QString LaravelFolderOutcome::sentence() const {
    if (missing)
        return relativePath + QStringLiteral(" was not there: nothing to clean.");
    // A failure without an error text means the deletion ran but only left things behind, so the
    // number that stayed is the explanation.
    if (!success && error.isEmpty())
        return QStringLiteral("%1 could not be cleaned: %2 stayed.").arg(relativePath, countOf(skipped, "item"));
    if (!success) {
        // Closing full stops are cut because the sentence adds its own: "access denied." does not
        // end in two.
        QString why = error;
        while (why.endsWith(u'.'))
            why.chop(1);
        return relativePath + QStringLiteral(" could not be cleaned: ") + why + u'.';
    }
    if (skipped > 0)
        return QStringLiteral("%1: %2 deleted, %3 could not be deleted.")
            .arg(relativePath, countOf(removed, "item"))
            .arg(skipped);
    if (removed == 0)
        return relativePath + QStringLiteral(" was already empty.");
    return QStringLiteral("%1 emptied: %2 deleted.").arg(relativePath, countOf(removed, "item"));
}

// Adds to cleanFolderOnly's answer what the screen needs: exactly one folder outcome, labelled
// with its relative path.
LaravelCleanResult LaravelScannerService::cleanFolder(const QString &projectPath, const QString &key) {
    LaravelCleanResult result = cleanFolderOnly(projectPath, key);
    // The answers that come before any deletion say only a text: a missing folder, or why
    // nothing could be touched.
    if (result.folders.isEmpty()) {
        // Without a deletion, the only successful answer is a folder that was not there, so
        // success also stands for missing.
        LaravelFolderOutcome outcome;
        outcome.success = result.success;
        outcome.missing = result.success;
        // The seven characters of "Error: " are dropped because sentence() puts its own words
        // before the reason.
        if (!result.success)
            outcome.error = result.text.startsWith(QLatin1String("Error: ")) ? result.text.mid(7) : result.text;
        result.folders = {outcome};
    }
    const LaravelCleanItem *item = LaravelCleanItem::byKey(key);
    // An unknown key has no table entry, so the key itself serves as the label.
    result.folders.first().relativePath = item ? item->relativePath : key;
    return result;
}

LaravelCleanResult LaravelScannerService::cleanFolderOnly(const QString &projectPath, const QString &key) {
    const LaravelCleanItem *item = LaravelCleanItem::byKey(key);
    if (!item)
        return {false, QStringLiteral("Unknown folder: ") + key, 0, {}, {}};
    const QString folder = platform::joinPath(projectPath, item->relativePath);
    const QFileInfo info(folder);
    // exists() follows links and is false for a broken one. The isSymLink test keeps such a link
    // from passing as already clean; it fails at the next check instead.
    if (!info.exists() && !info.isSymLink())
        return {true, QStringLiteral("Already clean (folder not found)."), 0, {}, {}};
    if (!info.isDir())
        return failed(folder + QStringLiteral(" is not a folder"));
    // Noted before the guard looks: whatever stands there later must be this very folder.
    const auto seen = fs::statNoFollow(fs::toNative(folder));
    // The status is read without following links, so a link in the folder's place is not taken for
    // a directory. staysInside then covers the levels above it.
    if (!seen || seen->kind != fs::EntryKind::Directory || !staysInside(projectPath, item->relativePath))
        return failed(folder + QStringLiteral(" leads outside the project through a link"));

    // One pass on the folder opened once: a link put in its place mid-way leads nowhere.
    fs::RemoveOptions options;
    options.expected = seen->id();
    options.keep = [](fs::NativeStringView name, fs::EntryKind kind) {
        // the top-level .gitignore, and links, which are never followed
        return kind == fs::EntryKind::Link || kind == fs::EntryKind::Other ||
               (kind == fs::EntryKind::File && name == kGitignore);
    };
    const fs::DeleteOutcome outcome = fs::SafeDelete::remove(folder, fs::RemoveMode::ContentsOnly, options);
    if (outcome.refused())
        return failed(outcome.refusal);
    // A folder that could not be listed is an error only if nothing was removed; after a partial
    // removal the counts below tell the result.
    if (!outcome.listed && outcome.entriesRemoved == 0)
        return failed(outcome.failures.isEmpty() ? QStringLiteral("could not list ") + folder
                                                 : outcome.errorText());

    LaravelCleanResult result{true, QStringLiteral("Deleted %1 items.").arg(outcome.topRemoved),
                              outcome.bytesRemoved, outcome.failures, {}};
    if (outcome.topFailed > 0)
        result.text += QStringLiteral(" %1 skipped.").arg(outcome.topFailed);
    // Nothing went and something stayed: that is a failure, whatever the count says.
    result.success = outcome.topRemoved > 0 || outcome.topFailed == 0;
    // With 3 removed and 1 failed this is a success, with 0 and 2 a failure, and with 0 and 0 a
    // success, as the folder held nothing to delete. No error is set, so sentence() explains a
    // failure by the number that stayed.
    LaravelFolderOutcome done;
    done.success = result.success;
    done.removed = qint64(outcome.topRemoved);
    done.skipped = qint64(outcome.topFailed);
    result.folders = {done};
    return result;
}

// Goes through the whole table even when one folder fails and gathers bytes, failures, outcomes
// and one text line from each.
LaravelCleanResult LaravelScannerService::cleanAll(const QString &projectPath) {
    LaravelCleanResult all{true, {}, 0, {}, {}};
    bool anyDone = false;
    QStringList lines;
    for (const LaravelCleanItem &item : LaravelCleanItem::all()) {
        const LaravelCleanResult one = cleanFolder(projectPath, item.key);
        all.bytesRemoved += one.bytesRemoved;
        all.failures << one.failures;
        all.folders << one.folders;
        // A missing folder counts as done too, so a project with none of these folders gives a
        // success.
        anyDone = anyDone || one.success;
        lines << item.relativePath + QStringLiteral(": ") +
                     (one.success ? QStringLiteral("\u2713") : QStringLiteral("\u2717")) + u' ' + one.text;
    }
    all.text = lines.join(u'\n');
    // Each line carries its own mark; the whole failed only when none of the four went.
    all.success = anyDone;
    return all;
}

} // namespace quenra
