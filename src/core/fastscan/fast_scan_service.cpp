/*
 * Builds the catalogue of cache folders, measures those that exist and empties a chosen one. The
 * two row lists are joined and rated together, and fastScan then takes each row, and after them
 * the shared locations, through the same steps: protection check, identity, size, sink. The
 * identity stored in a finding is what cleanPath later compares with the folder on disk, so a
 * caller should hand it back unchanged. The placeholder functions at the end of the scan part
 * translate between real paths and the form in which locations are shared. The only state an
 * object holds is the cancel flag and the size cap; the lists and the clean are static.
 */
#include "fastscan/fast_scan_service.h"

#include "fastscan/suggested_location_filter.h"
#include "fs/file_status.h"
#include "fs/path_identity.h"
#include "fs/path_forms.h"
#include "fs/protected_locations.h"
#include "fs/qt_path.h"
#include "fs/qt_walk.h"
#include "fs/safe_delete.h"
#include "fs/walker.h"
#include "ratings/alike_ratings.h"
#include "system/system_cleaner_service.h"
#include "platform/environment.h"
#include "platform/user_folders.h"

#include <QDir>
#include <QFileInfo>

namespace quenra {

namespace {

// Pairs a placeholder with its value on this machine; the value is empty when the variable is
// unset.
struct SmartBase {
    const char *placeholder;
    QString value;
};

// The folders a location may be written relative to, most specific first. TEMP is expanded but
// not produced: it lies inside the local folder, which names it as well.
QList<SmartBase> smartBases(bool withTemp) {
    // The order matters to toSmartPath, which stops at the first base that fits. The local and
    // roaming folders normally lie inside the profile, so with the profile first a path in the
    // local folder would come out as %USERPROFILE%\AppData\Local\... and miss a machine where that
    // folder has been moved.
    QList<SmartBase> bases{{"%LOCALAPPDATA%", qEnvironmentVariable("LOCALAPPDATA")},
                           {"%APPDATA%", qEnvironmentVariable("APPDATA")},
                           {"%USERPROFILE%", platform::userProfile()}};
    if (withTemp)
        bases.push_back({"%TEMP%", platform::tempDir()});
    return bases;
}

QString profileBase() {
    return platform::locationBase("USERPROFILE");
}

// The base's value followed by the suffix, whose separators become the native one; nothing
// when the base is not known.
QString at(const QString &base, const char *suffix) {
    // A row without a base gets no path and is passed over by the scan, instead of pointing to the
    // root of the drive.
    if (base.isEmpty())
        return {};
    QString tail = QString::fromUtf8(suffix);
    // Suffixes are written with backslashes and bring their own leading one, so nothing is
    // inserted between the parts. Off Windows, "/home/u" with "\.gradle\caches" becomes
    // /home/u/.gradle/caches.
    tail.replace(u'\\', QDir::separator());
    return base + tail;
}

// Trailing separators are dropped first, so "/a/b/" gives "b" and not an empty name. Text without
// a separator comes back whole, because lastIndexOf returns -1 and the cut then starts at 0.
QString lastComponent(const QString &path) {
    QString p = QDir::fromNativeSeparators(path);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// Whether a folder between the location's base (the longest of the user's and system's
// folders it lies in) and its last name is a link or junction: such a location is never
// followed, since what it leads to is no longer the cache the row names.
bool linkOnTheWay(const QString &path) {
    return fs::linkBelow({profileBase(), platform::locationBase("APPDATA"), platform::locationBase("LOCALAPPDATA"),
                          platform::locationBase("TEMP"), platform::locationBase("SystemRoot")},
                         path);
}

struct DirectEntry {
    QString path;
    QString name;
    fs::EntryKind kind;
};

// The direct entries of folder, links reported as links; false when the listing failed.
bool listDirect(const QString &folder, QList<DirectEntry> &out) {
    // SkipChildren for each entry keeps the walk at one level, so a huge tree below costs nothing.
    // Entries read before a listing error stay in out.
    const fs::WalkResult result = fs::walk(fs::toNative(folder), {}, [&](const fs::WalkEntry &e) {
        out.push_back({fs::fromNative(e.path), fs::fromNative(e.name()), e.kind});
        return fs::WalkAction::SkipChildren;
    });
    return result.listingErrors == 0;
}

// The whole C:\$Recycle.Bin holds every account's deleted files, and an elevated clean would
// empty them all: on Windows the row is the user's own folder in it, and each further fixed
// drive adds a row "Recycle Bin (D:)" for the user's folder there. The fixed location names
// nothing on other systems.
QList<CatalogueEntry> recycleBins(const QString &name, const QString &category, const QString &safety,
                                  const QString &desc) {
#ifdef _WIN32
    // The first row exists from the start, with an empty path, so the catalogue has a plain
    // "Recycle Bin" row even when no bin is found on C:. With bins on C: and D: the result is
    // "Recycle Bin" and "Recycle Bin (D:)"; with one on D: only, the first row stays without a
    // path.
    QList<CatalogueEntry> rows{{name, QString(), category, safety, desc}};
    for (const QString &bin : platform::userRecycleBins()) {
        if (rows.first().path.isEmpty() && bin.startsWith(QLatin1String("C:"), Qt::CaseInsensitive))
            rows.first().path = bin;
        else
            rows.push_back({name + QStringLiteral(" (") + bin.left(2) + u')', bin, category, safety, desc});
    }
    return rows;
#else
    return {{name, QString(), category, safety, desc}};
#endif
}

} // namespace

// Rows are in scan order, and their number matters: getCommonPaths and getMoreDeveloperCaches call
// this function again to learn where the first list ends in the joined one.
QList<CatalogueEntry> FastScanService::commonPathsAsWritten() {
    const QString profile = profileBase();
    const QString roaming = platform::locationBase("APPDATA");
    const QString local = platform::locationBase("LOCALAPPDATA");
    const QString temp = platform::locationBase("TEMP");
    const QString windows = platform::locationBase("SystemRoot");
    const QString flutter = QStringLiteral("flutter");
    const QString android = QStringLiteral("android");
    const QString cache = QStringLiteral("cache");
    const QString ai = QStringLiteral("ai_models");
    const QString safe = QStringLiteral("safe");
    const QString caution = QStringLiteral("caution");
    const QString risky = QStringLiteral("risky");
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    // Rows may lie inside one another: the HuggingFace Hub folder is part of HuggingFace Models,
    // so its bytes are measured under both and the sizes of findings can't simply be added up.
    // "AndroidStudio*" is a pattern that yields one finding for each matching folder.
    QList<CatalogueEntry> rows{
        {u("Flutter Pub Cache"), at(local, "\\Pub\\Cache"), flutter, safe,
         u("Dart package cache — re-downloads on pub get")},
        {u("Flutter SDK Cache"), at(profile, "\\flutter\\bin\\cache"), flutter, safe,
         u("Flutter engine cache — rebuilds automatically")},
        {u("Dart Tool Cache"), at(local, "\\.dartServer"), flutter, safe, u("Dart analysis server cache")},
        {u(".dart_tool folders"), at(profile, "\\.dart_tool"), flutter, safe,
         u("Dart tool caches in projects")},
        {u("Android SDK Cache"), at(local, "\\Android\\Sdk\\.temp"), android, safe,
         u("Android SDK temp files")},
        {u("Gradle Cache"), at(profile, "\\.gradle\\caches"), android, safe,
         u("Gradle build cache — rebuilds on next build")},
        {u("Gradle Wrapper"), at(profile, "\\.gradle\\wrapper\\dists"), android, caution,
         u("Gradle distribution cache — re-downloads needed")},
        {u("Android Emulator Cache"), at(profile, "\\.android\\avd"), android, risky,
         u("Android emulator images — deletes your AVDs")},
        {u("Android Studio Cache"), at(local, "\\Google\\AndroidStudio*"), android, caution,
         u("Android Studio caches — may need restart")},
        {u("Windows Temp"), temp, cache, safe, u("Windows temporary files")},
        {u("System Temp"), at(windows, "\\Temp"), cache, safe, u("System temporary files")},
        {u("Thumbnail Cache"), at(local, "\\Microsoft\\Windows\\Explorer"), cache, safe,
         u("Windows thumbnail cache — regenerates automatically")},
        {u("Prefetch Cache"), at(windows, "\\Prefetch"), cache, caution,
         u("Windows prefetch files — may slow first app launches")},
        {u("Chrome Cache"), at(local, "\\Google\\Chrome\\User Data\\Default\\Cache"), cache, safe,
         u("Chrome browser cache — close Chrome first")},
        {u("Edge Cache"), at(local, "\\Microsoft\\Edge\\User Data\\Default\\Cache"), cache, safe,
         u("Edge browser cache — close Edge first")},
        {u("Firefox Cache"), at(local, "\\Mozilla\\Firefox\\Profiles"), cache, risky,
         u("Firefox cache & profiles — may contain saved data")},
        {u("HuggingFace Models"), at(profile, "\\.cache\\huggingface"), ai, caution,
         u("HuggingFace model cache — large re-download")},
        {u("HuggingFace Hub"), at(profile, "\\.cache\\huggingface\\hub"), ai, caution,
         u("HuggingFace Hub models — large re-download")},
        {u("LM Studio Models"), at(profile, "\\.cache\\lm-studio"), ai, caution,
         u("LM Studio downloaded models")},
        {u("LM Studio Alt"), at(profile, "\\AppData\\Local\\LM-Studio"), ai, caution,
         u("LM Studio app data")},
        {u("Ollama Models"), at(profile, "\\.ollama\\models"), ai, caution,
         u("Ollama downloaded models — large re-download")},
        {u("Ollama Cache"), at(local, "\\Ollama"), ai, safe, u("Ollama app cache")},
        {u("Torch Cache"), at(profile, "\\.cache\\torch"), ai, safe, u("PyTorch model cache")},
        {u("Transformers Cache"), at(profile, "\\.cache\\transformers"), ai, safe,
         u("Transformers model cache")},
        {u("npm Cache"), at(roaming, "\\npm-cache"), cache, safe,
         u("Node.js package cache — re-downloads on install")},
        {u("pip Cache"), at(local, "\\pip\\cache"), cache, safe,
         u("Python pip cache — re-downloads on install")},
        {u("VS Code Cache"), at(roaming, "\\Code\\Cache"), cache, safe, u("VS Code cache data")},
        {u("VS Code CachedData"), at(roaming, "\\Code\\CachedData"), cache, safe,
         u("VS Code cached extensions")},
        {u("NuGet Cache"), at(profile, "\\.nuget\\packages"), cache, caution,
         u(".NET NuGet package cache — re-downloads needed")},
        {u("Docker Data"), at(local, "\\Docker"), cache, risky,
         u("Docker Desktop data — deletes containers & images")},
    };
    // Added last because their number varies with the drives; the rows before them keep their
    // positions.
    rows << recycleBins(u("Recycle Bin"), cache, safe, u("Windows Recycle Bin — already deleted files"));
    return rows;
}

namespace {

// Both lists, each row rated alike with the system targets that name its folder.
QList<CatalogueEntry> ratedRows() {
    // The first list has to come first, since the two getters split the joined list by position.
    QList<CatalogueEntry> rows =
        FastScanService::commonPathsAsWritten() + FastScanService::moreDeveloperCachesAsWritten();
    QList<CleanTarget> targets = SystemCleanerService::targetsAsWritten();
    // Both lists are rated in one call, so a folder gets the same treatment whichever list names
    // it. The targets are a local copy and are dropped afterwards.
    rateAlike(rows, targets);
    return rows;
}

} // namespace

QList<CatalogueEntry> FastScanService::getCommonPaths() {
    // Correct only as long as rateAlike neither adds, removes nor reorders rows. On Windows with
    // one further drive that has a bin, the count is 32 and the second list begins at index 32.
    return ratedRows().mid(0, commonPathsAsWritten().size());
}

QList<CatalogueEntry> FastScanService::getMoreDeveloperCaches() {
    return ratedRows().mid(commonPathsAsWritten().size());
}

// A row that is missing, protected, empty or reached through a link is passed over silently, so
// the sink sees only folders with something to free. The return value concerns the shared
// locations alone.
int FastScanService::fastScan(const QStringList &communityPaths,
                              const std::function<bool(FastScanItem)> &sink) const {
    const fs::ProtectedLocations guard;
    // Returns whether the scan should go on, not whether something was reported: a protected or
    // empty folder gives true, and only the sink can give false.
    const auto emitIfSized = [&](FastScanItem item) {
        if (guard.isProtected(item.path))
            return true;
        // Taken before the measuring, which can be slow, so that a folder exchanged in the
        // meantime no longer matches when cleanPath checks it.
        item.identity = fs::identify(item.path);
        const fs::FolderMeasure estimate =
            fs::measureFolder(fs::toNative(item.path), nullptr, cancelFlag(), m_estimateCap);
        item.sizeBytes = estimate.allocated;
        // Only a sum above the cap counts as cut short. With the default of 10737418240 bytes, a
        // folder of exactly that size is reported as fully measured.
        item.sizeCapped = estimate.allocated > m_estimateCap;
        if (item.sizeBytes < 1)
            return true;
        return sink(std::move(item));
    };

    for (const CatalogueEntry &entry : getCommonPaths() + getMoreDeveloperCaches()) {
        if (isCancelled())
            break;
        FastScanItem item;
        item.category = entry.category;
        item.desc = entry.desc;
        item.safety = entry.safety;
        if (entry.path.contains(u'*')) {
            // One name holds the "*" (a prefix and the star); what follows it, if anything, is
            // looked for below each folder that matches.
            const QString native = QDir::toNativeSeparators(entry.path);
            const qsizetype star = native.indexOf(u'*');
            const qsizetype cut = native.lastIndexOf(QDir::separator(), star);
            const qsizetype end = native.indexOf(QDir::separator(), star);
            const QString parent = native.left(cut);
            const QString prefix = native.mid(cut + 1, (end < 0 ? native.size() : end) - cut - 1).remove(u'*');
            const QString rest = end < 0 ? QString() : native.mid(end);
            if (parent.isEmpty() || linkOnTheWay(native) || !QFileInfo(parent).isDir())
                continue;
            QList<DirectEntry> children;
            listDirect(parent, children);
            bool keepGoing = true;
            for (const DirectEntry &child : children) {
                // Links are listed with a kind of their own, so a matching link is left out here.
                // An empty prefix matches each folder name.
                if (child.kind != fs::EntryKind::Directory || !child.name.startsWith(prefix))
                    continue;
                if (isCancelled())
                    break;
                // A copy, because the category, description and safety in item are needed again
                // for the next match.
                FastScanItem match = item;
                match.name = entry.name + QStringLiteral(" (") + child.name + u')';
                match.path = child.path + rest;
                // The pattern's tail has not been looked at yet: a folder that matches the star
                // but lacks the tail is no finding.
                if (!rest.isEmpty() && !QFileInfo(match.path).isDir())
                    continue;
                // The assignment inside the condition is intended. It carries the sink's refusal
                // out of the inner loop, whereas a cancel leaves keepGoing true and is caught at
                // the top of the outer loop.
                if (!(keepGoing = emitIfSized(std::move(match))))
                    break;
            }
            // The sink has stopped the scan before a shared location was judged, so the number
            // refused is 0.
            if (!keepGoing)
                return 0;
            continue;
        }
        if (entry.path.isEmpty() || linkOnTheWay(entry.path) || !QFileInfo(entry.path).isDir())
            continue;
        item.name = entry.name;
        item.path = entry.path;
        if (!emitIfSized(std::move(item)))
            return 0;
    }

    // One filter serves the whole list, since the number of refused locations is read from it at
    // the end.
    SuggestedLocationFilter filter(guard);
    for (const QString &shared : communityPaths) {
        // After a cancel the remaining locations run through without reaching the filter, so the
        // returned number covers only those judged before it.
        if (isCancelled())
            continue;
        // The filter judges the text before the disk is touched. An empty answer means refused,
        // and a location that is no folder on this machine is passed over as well.
        const QString path = filter.take(shared);
        if (path.isEmpty() || !QFileInfo(path).isDir())
            continue;
        FastScanItem item;
        item.name = lastComponent(_expandPath(shared)); // as written; the path is where it leads
        item.path = path;
        item.category = QStringLiteral("community");
        item.desc = QStringLiteral("Community-discovered path");
        // A shared location starts at "caution", and takeAiSafety never lowers a rating, so an AI
        // rating can't turn it into "safe".
        item.safety = QStringLiteral("caution");
        item.outside = true;
        // Leaves the loop instead of returning 0, so the locations refused so far are still
        // counted.
        if (!emitIfSized(std::move(item)))
            break;
    }
    return filter.ignored();
}

// Placeholders are replaced wherever they stand, not only at the start. "%APPDATA%" can't match
// inside "%LOCALAPPDATA%" because its leading percent sign is part of the search text.
QString FastScanService::_expandPath(const QString &path) {
    QString out = path;
    for (const SmartBase &base : smartBases(true))
        out.replace(QLatin1String(base.placeholder), base.value, Qt::CaseInsensitive);
    return out;
}

QString FastScanService::toSmartPath(const QString &path) {
    // Path and base are both brought to long names before they are compared; otherwise a short 8.3
    // name on one side would hide that they are the same folder.
    const QString longPath = fs::fromNative(fs::longNames(fs::toNative(path)));
    for (const SmartBase &base : smartBases(false)) {
        // An empty value counts as the start of any text, so without this an unset variable could
        // claim a path that begins with a separator.
        if (base.value.isEmpty())
            continue;
        QString value = fs::fromNative(fs::longNames(fs::toNative(base.value)));
        // With a trailing separator left on the base, the character after it would be the first
        // letter of a name, and the whole-name test below would fail for each folder inside.
        while (value.size() > 1 && (value.endsWith(u'/') || value.endsWith(u'\\')))
            value.chop(1);
        // A whole folder name: "/home/anna" is not the start of "/home/annabel".
        const bool leads = longPath.startsWith(value, fs::kPathCase) &&
                           (longPath.size() == value.size() || longPath.at(value.size()) == u'/' ||
                            longPath.at(value.size()) == u'\\');
        // With the profile "/home/u", "/home/u/.cache/uv" becomes "%USERPROFILE%/.cache/uv", and
        // the profile itself becomes the bare placeholder.
        if (leads)
            return QString::fromLatin1(base.placeholder) + longPath.mid(value.size());
    }
    // Outside the known bases the text comes back as it was given, not in its long-name form.
    return path;
}

// The cap set by setEstimateCap is not passed on, so it affects fastScan only.
qint64 FastScanService::_quickSize(const QString &path) const {
    return fs::quickSize(path, cancelFlag());
}

// The checks run from cheap to final: protection, existence, identity, then the removal, which
// gets the guard and the expected identity once more. A missing folder returns with success false
// and neither a refusal nor a failure text, so a caller can tell it from a protected one.
FolderCleanResult FastScanService::cleanPath(const QString &path, const fs::PathIdentity &listed) {
    FolderCleanResult result;
    const fs::ProtectedLocations guard;
    result.refusal = guard.reasonFor(path);
    if (!result.refusal.isEmpty() || !QFileInfo(path).isDir())
        return result;
    // The folder was swapped or redirected after the scan, so what the user agreed to empty is no
    // longer what lies there. Nothing has been deleted at this point.
    if (!fs::sameAsListed(path, listed)) {
        result.failures << fs::changedSinceScan(path);
        return result;
    }
    // A folder moved elsewhere behind a link or junction is emptied where it lies; the guard
    // above has judged both the link and where it leads.
    const QString target =
        fs::isLinkLike(fs::toNative(path)) ? fs::fromNative(fs::finalPath(fs::toNative(path))) : QString();
    // One pass on the folder opened once: a link put in its place mid-way leads nowhere.
    fs::RemoveOptions options;
    // The check above and the opening of the folder are two moments, and the folder could change
    // between them.
    options.expected = listed.target; // checked again on the folder as opened
    options.keep = [](fs::NativeStringView, fs::EntryKind kind) {
        return kind != fs::EntryKind::File && kind != fs::EntryKind::Directory; // links and junctions stay
    };
    // An empty target means path is no link, or its destination could not be found; then path
    // itself is handed over. ContentsOnly leaves the folder in place, so programs that expect it
    // still find it.
    const fs::DeleteOutcome outcome =
        fs::SafeDelete::remove(target.isEmpty() ? path : target, guard, fs::RemoveMode::ContentsOnly, options);
    result.bytesFreed = outcome.bytesRemoved;
    result.entriesRemoved = outcome.entriesRemoved;
    // A refusal at this late stage goes into failures; result.refusal is filled only by the
    // guard's check at the start.
    if (outcome.refused())
        result.failures << outcome.refusal;
    result.failures << outcome.failures;
    // Success does not mean that everything went. A folder that was listed but held one locked
    // file is a success with one failure, and an already empty one is a success with 0 bytes, so
    // callers must look at failures as well.
    result.success = outcome.listed || result.bytesFreed > 0;
    return result;
}

} // namespace quenra
