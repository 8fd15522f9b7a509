#include "system/system_cleaner_service.h"

#include "platform/recycle_bin_query.h"

#include "fs/format_bytes.h"

#include "fs/failure_lines.h"
#include "fs/nesting.h"
#include "fs/protected_locations.h"
#include "fs/qt_path.h"
#include "fs/safe_delete.h"
#include "fs/walker.h"
#include "fastscan/fast_scan_service.h"
#include "ratings/alike_ratings.h"
#include "platform/environment.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <limits>

namespace quenra {

namespace {

// Limit handed to failureLines() for the result text. The failure list itself is not cut, so
// success is still judged on the complete list.
constexpr int kMaxFailureLines = 5;

// The profile folder; Windows falls back to the default profile, elsewhere the home folder.
QString profileBase() {
#ifdef _WIN32
    return platform::envOr("USERPROFILE", QStringLiteral("C:\\Users\\Default"));
#else
    return platform::userProfile();
#endif
}

// Windows keeps its own temp and prefetch folders at fixed places. Elsewhere there is no such
// folder; SystemRoot, when set, stands in for it so that the targets can still be exercised.
QStringList windowsFolder(const QString &name) {
#ifdef _WIN32
    return {QStringLiteral("C:\\Windows\\") + name};
#else
    // Without SystemRoot the list is empty rather than holding a bare relative name, which would
    // point into the current working directory.
    const QString root = platform::envOr("SystemRoot");
    if (root.isEmpty())
        return {};
    return {platform::joinPath(root, name)};
#endif
}

// Base folders that the target paths are built on. The helpers read their field at the moment of
// the call, so a field must be set before its helper is used.
struct Bases {
    QString p, l, r, t;
    QString P(const QString &rel) const { return platform::joinPath(p, rel); }
    QString L(const QString &rel) const { return platform::joinPath(l, rel); }
    QString R(const QString &rel) const { return platform::joinPath(r, rel); }
};

CleanTarget target(const char *id, const char *name, CleanCategory category, SafetyLevel safety, bool admin,
                   QStringList paths, const char *description, const char *note) {
    CleanTarget t;
    t.id = QString::fromUtf8(id);
    t.name = QString::fromUtf8(name);
    t.category = category;
    t.safety = safety;
    t.requiresAdmin = admin;
    // TEMP is usually %LOCALAPPDATA%\Temp: one folder, listed, measured and cleaned once.
    t.paths = fs::distinctPlaces(paths);
    t.description = QString::fromUtf8(description);
    t.safetyNote = QString::fromUtf8(note);
    return t;
}

// Key for comparing paths, not for opening them. It works on the text alone: "/home/u/x/../Temp/"
// and "/home/u/Temp" give the same key, but a link and the folder it points to give two different
// ones.
QString pathKey(const QString &path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

// The folder a configured path names, with the path itself resolved when it is a link.
QString resolvedFolder(const QString &path) {
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.isJunction())
        return path;
    // canonicalFilePath() is empty when the link's target does not exist; the configured path is
    // then kept, so the caller never gets an empty folder name.
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : QDir::toNativeSeparators(target);
}

// Whether an entry is still there, without following it if it is a link.
bool stillThere(const QString &path) {
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well.
    // Without it, a link whose target has gone would pass for a deleted entry.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QList<CleanTarget> SystemCleanerService::targetsAsWritten() {
    using C = CleanCategory;
    using S = SafetyLevel;
    Bases b;
    b.p = profileBase();
    b.l = platform::envOr("LOCALAPPDATA", platform::joinPath(b.p, QStringLiteral("AppData/Local")));
    b.r = platform::envOr("APPDATA", platform::joinPath(b.p, QStringLiteral("AppData/Roaming")));
    b.t = platform::envOr("TEMP", b.L(QStringLiteral("Temp")));

    const QString chrome = QStringLiteral("Google/Chrome/User Data/Default/");
    const QString edge = QStringLiteral("Microsoft/Edge/User Data/Default/");
    const QString studio = QStringLiteral("Google/AndroidStudio%1/system/caches");

    return {
        target("win_temp", "Windows Temp", C::system, S::safe, false, {b.t, b.L(QStringLiteral("Temp"))},
               "Temporary files created by Windows and apps (%TEMP%)",
               "100% safe. These are throwaway files that apps create temporarily. Windows will "
               "recreate what it needs."),
        target("win_sys_temp", "System Temp", C::system, S::safe, true, windowsFolder(QStringLiteral("Temp")),
               "C:\\Windows\\Temp \u2014 system-level temp files",
               "Safe. System temp files \u2014 same as user temp but system-wide. Requires admin access."),
        target("recycle", "Recycle Bin", C::system, S::caution, false, {}, "Empty the Windows Recycle Bin",
               "Generally safe, but check if you accidentally deleted something important first. Once "
               "emptied, files cannot be recovered easily."),
        target("win_prefetch", "Prefetch Cache", C::system, S::caution, true,
               windowsFolder(QStringLiteral("Prefetch")),
               "C:\\Windows\\Prefetch \u2014 app startup cache files",
               "Safe to delete but apps may start slightly slower for a few days while Windows rebuilds "
               "the prefetch data."),
        target("thumbnail_cache", "Thumbnail Cache", C::system, S::safe, false,
               {b.L(QStringLiteral("Microsoft/Windows/Explorer"))}, "Windows Explorer thumbnail cache",
               "100% safe. Windows regenerates thumbnails automatically. Folders may load slightly "
               "slower once until rebuilt."),
        target("recent_files", "Recent Files List", C::system, S::safe, false,
               {b.R(QStringLiteral("Microsoft/Windows/Recent"))}, "Recently opened files shortcut list",
               "Safe. Only clears the \"Recent\" shortcut list in Explorer, does NOT delete any actual "
               "files."),
        target("chrome_cache", "Chrome Cache", C::browser, S::safe, false,
               {b.L(chrome + QStringLiteral("Cache")), b.L(chrome + QStringLiteral("Code Cache")),
                b.L(chrome + QStringLiteral("GPUCache"))},
               "Google Chrome browser cache",
               "100% safe. Browser re-downloads cached files automatically. You may notice slightly "
               "slower page loads for the first visit."),
        target("edge_cache", "Microsoft Edge Cache", C::browser, S::safe, false,
               {b.L(edge + QStringLiteral("Cache")), b.L(edge + QStringLiteral("Code Cache")),
                b.L(edge + QStringLiteral("GPUCache"))},
               "Microsoft Edge browser cache",
               "100% safe. Same as Chrome cache \u2014 auto-rebuilt when you browse."),
        target("firefox_cache", "Firefox Cache", C::browser, S::caution, false,
               {b.L(QStringLiteral("Mozilla/Firefox/Profiles"))}, "Mozilla Firefox browser cache",
               "The profiles folder contains cache BUT also saved data. Only cache subfolders are "
               "cleaned, but be cautious."),
        target("gradle_cache", "Gradle Cache", C::development, S::safe, false,
               {b.P(QStringLiteral(".gradle/caches"))}, "Android Gradle build caches (~/.gradle/caches)",
               "Safe. Gradle re-downloads dependencies on next build. Your first build after cleaning "
               "will just take longer."),
        target("npm_cache", "NPM Cache", C::development, S::safe, false, {b.R(QStringLiteral("npm-cache"))},
               "Node.js npm package cache",
               "Safe. npm stores downloaded packages here. Running \"npm install\" re-downloads them "
               "when needed."),
        target("pip_cache", "pip Cache", C::development, S::safe, false, {b.L(QStringLiteral("pip/Cache"))},
               "Python pip package download cache",
               "Safe. pip re-downloads packages when you install them next. No installed packages are "
               "affected."),
        target("vscode_cache", "VS Code Cache", C::development, S::caution, false,
               {b.R(QStringLiteral("Code/Cache")), b.R(QStringLiteral("Code/CachedData")),
                b.R(QStringLiteral("Code/CachedExtensions"))},
               "Visual Studio Code cached data",
               "Generally safe. VS Code rebuilds caches. But CachedExtensions may require reloading "
               "some extensions."),
        target("android_studio_cache", "Android Studio Cache", C::development, S::safe, false,
               {b.L(studio.arg(QStringLiteral("2024.2"))), b.L(studio.arg(QStringLiteral("2024.3"))),
                b.L(studio.arg(QStringLiteral("2023.1")))},
               "Android Studio system cache",
               "Safe. IDE caches are rebuilt on next startup. May take a minute longer to open the first "
               "time."),
        target("idea_cache", "IntelliJ / JetBrains Cache", C::development, S::risky, false,
               {b.L(QStringLiteral("JetBrains"))}, "JetBrains IDEs system caches",
               "CAUTION: This is the entire JetBrains local folder. It includes caches but also IDE "
               "settings. Only clean if you know what you are doing."),
        target("pub_cache_hosted", "Pub Hosted Cache", C::flutter, S::caution, false,
               {b.L(QStringLiteral("Pub/Cache/hosted")), b.P(QStringLiteral(".pub-cache/hosted"))},
               "Downloaded pub.dev packages cache",
               "Safe to delete \u2014 \"flutter pub get\" re-downloads packages. But ALL your projects "
               "need \"pub get\" again afterward."),
        target("pub_cache_git", "Pub Git Cache", C::flutter, S::caution, false,
               {b.L(QStringLiteral("Pub/Cache/git")), b.P(QStringLiteral(".pub-cache/git"))},
               "Pub packages sourced from git",
               "Safe to delete \u2014 re-cloned on next pub get. But if the git repo is no longer "
               "available, you lose the package."),
        target("flutter_engine_cache", "Flutter Engine Cache", C::flutter, S::risky, false,
               {b.P(QStringLiteral("flutter/bin/cache"))}, "Downloaded Flutter engine artifacts",
               "RISKY: Deleting this means Flutter must re-download the engine (~1-2 GB). You need an "
               "internet connection and \"flutter doctor\" to restore it."),
        target("dart_tool_cache", "Dart Tool Cache", C::flutter, S::safe, false,
               {b.P(QStringLiteral(".dart_tool"))}, ".dart_tool folders in home directory",
               "Safe. Auto-regenerated by Dart/Flutter tools when you run any project."),
    };
}

QList<CleanTarget> SystemCleanerService::buildTargets() {
    QList<CleanTarget> targets = targetsAsWritten();
    QList<CatalogueEntry> rows =
        FastScanService::commonPathsAsWritten() + FastScanService::moreDeveloperCachesAsWritten();
    rateAlike(rows, targets);
    return targets;
}

qint64 SystemCleanerService::calculateSize(const QStringList &paths) const {
    // Two entries often name one folder (TEMP is usually LOCALAPPDATA\Temp): count it once.
    QStringList seen;
    qint64 total = 0;
    for (const QString &path : paths) {
        // The key serves only the comparison; the folder is measured under the path as given. For
        // win_temp with TEMP unset, both entries yield one key and the second is skipped, so 300
        // MB there counts as 300 and not 600.
        const QString key = pathKey(path);
        if (seen.contains(key, fs::kPathCase))
            continue;
        seen << key;
        total += _dirSize(path);
    }
    return total;
}

qint64 SystemCleanerService::_dirSize(const QString &folder) const {
    // isDir() follows links, so a folder reached through a link passes this test, while a missing
    // path or a plain file gives 0.
    if (!QFileInfo(folder).isDir())
        return 0;
    return fs::quickSize(fs::toNative(folder), cancelFlag(), std::numeric_limits<qint64>::max());
}

namespace {

// What emptying folders came to: the entries counted as gone, the bytes the deletion freed and
// why others stayed.
struct Emptied {
    qint64 count = 0;
    qint64 freed = 0;
    QStringList failures;
};

using KeepRule = std::function<bool(fs::NativeStringView name, fs::EntryKind kind)>;

// A cache folder's links lead to what the user keeps elsewhere: they stay.
bool isLink(fs::NativeStringView, fs::EntryKind kind) {
    return kind == fs::EntryKind::Link;
}

// How one folder is emptied: whether its own entries count as items (a sub-folder is one item,
// whatever it holds), and which of them stay.
struct EmptyRule {
    bool countEntries = true;
    KeepRule keep = isLink;
};

// Empties one folder (never the folder itself) through the deletion primitive, refusing it when
// it is no longer the folder listed. Links are never followed; entries kept are not counted.
void emptyFolder(const QString &folder, const fs::PathIdentity &listed, const fs::ProtectedLocations &guard,
                 const EmptyRule &rule, Emptied &out) {
    QStringList entries;
    if (rule.countEntries) {
        fs::walk(fs::toNative(folder), {}, [&](const fs::WalkEntry &e) {
            const fs::NativeStringView name = fs::NativeStringView(e.path).substr(e.nameOffset);
            if (!rule.keep || !rule.keep(name, e.kind))
                entries << fs::fromNative(e.path);
            return fs::WalkAction::SkipChildren;
        });
    }
    fs::RemoveOptions options;
    options.expected = listed.target;
    options.keep = rule.keep;
    const fs::DeleteOutcome outcome = fs::SafeDelete::remove(folder, guard, fs::RemoveMode::ContentsOnly, options);
    if (outcome.refused()) {
        out.failures << outcome.refusal;
        return;
    }
    out.failures << outcome.failures;
    out.freed += outcome.bytesRemoved;
    for (const QString &entry : std::as_const(entries)) {
        if (!stillThere(entry))
            ++out.count;
    }
}

// Done when nothing stayed; otherwise done as far as some entries went, with the reasons.
SystemCleanResult resultOf(const Emptied &emptied, const QString &allGone) {
    if (emptied.failures.isEmpty())
        return {true, allGone, emptied.freed};
    return {emptied.count > 0,
            QStringLiteral("Deleted %1.\n").arg(countOf(emptied.count, "item")) +
                fs::failureLines(emptied.failures, kMaxFailureLines),
            emptied.freed};
}

// The desktop trash's two halves: what was deleted (files/) and the notes saying where from
// (info/). Empty where the system has its own bin (Windows).
QStringList trashHalves() {
    QStringList halves;
    for (const QString &trash : platform::desktopTrashFolders())
        halves << platform::joinPath(trash, QStringLiteral("files")) << platform::joinPath(trash, QStringLiteral("info"));
    return halves;
}

} // namespace

SystemCleanResult SystemCleanerService::cleanTarget(const CleanTarget &target) const {
    if (target.id == QLatin1String("recycle"))
        return _emptyRecycleBin();

    // The targets come from environment variables: one pointing at Documents or .ssh must not
    // get them emptied, so the whole protected list applies.
    const fs::ProtectedLocations guard(fs::ProtectScope::Findings);
    Emptied emptied;
    for (qsizetype i = 0; i < target.paths.size(); ++i) {
        const QString &path = target.paths[i];
        if (!QFileInfo(path).isDir())
            continue; // nothing there to clean; not worth a line
        const fs::PathIdentity listed = i < target.identities.size() ? target.identities[i] : fs::PathIdentity{};
        if (!fs::sameAsListed(path, listed)) {
            emptied.failures << fs::changedSinceScan(path);
            continue;
        }
        // A configured folder that is itself a link (a cache moved to another drive) is
        // resolved once, here; links met inside it are never followed.
        emptyFolder(resolvedFolder(path), listed, guard, {}, emptied);
    }

    return resultOf(emptied, QStringLiteral("Deleted %1 successfully.").arg(countOf(emptied.count, "item")));
}

qint64 SystemCleanerService::measureTarget(const CleanTarget &target) const {
    return target.id == QLatin1String("recycle") ? measureRecycleBin() : calculateSize(target.paths);
}

qint64 SystemCleanerService::measureRecycleBin() const {
    if (const std::optional<qint64> shell = platform::shellRecycleBinBytes())
        return *shell;
    return calculateSize(trashHalves());
}

SystemCleanResult SystemCleanerService::_emptyRecycleBin() const {
    const QStringList halves = trashHalves();
    if (halves.isEmpty())
        return _emptyShellBin();
    // The desktop trash is folders like any other: emptied by the deletion primitive, which
    // counts what it freed. Everything under files/ goes, links too (a trashed link is what was
    // thrown away). A trashed folder counts as one item; its note under info/ is no item of its
    // own, and stays while its entry could not go, so that the entry can still be restored.
    const fs::ProtectedLocations guard(fs::ProtectScope::Findings);
    Emptied emptied;
    for (qsizetype i = 0; i + 1 < halves.size(); i += 2) {
        const QString files = halves[i];
        if (QFileInfo(files).isDir())
            emptyFolder(files, {}, guard, EmptyRule{true, {}}, emptied);
        if (!QFileInfo(halves[i + 1]).isDir())
            continue;
        const KeepRule noteOfWhatStayed = [files](fs::NativeStringView name, fs::EntryKind) {
            const QString note = fs::fromNative(name);
            const QString suffix = QStringLiteral(".trashinfo");
            return note.endsWith(suffix) && stillThere(platform::joinPath(files, note.chopped(suffix.size())));
        };
        emptyFolder(halves[i + 1], {}, guard, EmptyRule{false, noteOfWhatStayed}, emptied);
    }
    return resultOf(emptied, QStringLiteral("Recycle Bin emptied successfully."));
}

SystemCleanResult SystemCleanerService::_emptyShellBin() const {
    const platform::ProcessResult run =
        platform::runProcess(QStringLiteral("powershell"),
                             {QStringLiteral("-command"),
                              QStringLiteral("Clear-RecycleBin -Force -ErrorAction SilentlyContinue")});
    if (!run.started || !run.error.isEmpty())
        return {false, QStringLiteral("Error: ") + run.error};
    if (run.exitCode != 0)
        return {false, run.err};
    return {true, QStringLiteral("Recycle Bin emptied successfully.")};
}

} // namespace quenra
