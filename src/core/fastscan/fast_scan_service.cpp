#include "fastscan/fast_scan_service.h"

#include "fs/protected_locations.h"
#include "fs/qt_path.h"
#include "fs/qt_walk.h"
#include "fs/safe_delete.h"
#include "fs/walker.h"

#include <QDir>
#include <QFileInfo>

namespace quenra {

namespace {

QString profileBase() {
    const QString value = qEnvironmentVariable("USERPROFILE");
    if (!value.isEmpty())
        return value;
#ifdef _WIN32
    return QStringLiteral("C:\\Users\\Default");
#else
    return QDir::toNativeSeparators(QDir::homePath());
#endif
}

// The base's value followed by the suffix, whose separators become the native one.
QString at(const QString &base, const char *suffix) {
    QString tail = QString::fromUtf8(suffix);
    tail.replace(u'\\', QDir::separator());
    return base + tail;
}

QString lastComponent(const QString &path) {
    QString p = QDir::fromNativeSeparators(path);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

struct DirectEntry {
    QString path;
    QString name;
    fs::EntryKind kind;
};

// The direct entries of folder, links reported as links; false when the listing failed.
bool listDirect(const QString &folder, QList<DirectEntry> &out) {
    const fs::WalkResult result = fs::walk(fs::toNative(folder), {}, [&](const fs::WalkEntry &e) {
        out.push_back({fs::fromNative(e.path), fs::fromNative(e.name()), e.kind});
        return fs::WalkAction::SkipChildren;
    });
    return result.listingErrors == 0;
}

} // namespace

QList<CatalogueEntry> FastScanService::getCommonPaths() {
    const QString profile = profileBase();
    const QString roaming = qEnvironmentVariable("APPDATA");
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    const QString temp = qEnvironmentVariable("TEMP");
    const QString windows = qEnvironmentVariable("SystemRoot").isEmpty() ? QStringLiteral("C:\\Windows")
                                                                         : qEnvironmentVariable("SystemRoot");
    const QString flutter = QStringLiteral("flutter");
    const QString android = QStringLiteral("android");
    const QString cache = QStringLiteral("cache");
    const QString ai = QStringLiteral("ai_models");
    const QString safe = QStringLiteral("safe");
    const QString caution = QStringLiteral("caution");
    const QString risky = QStringLiteral("risky");
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    return {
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
        // A fixed Windows location; it names nothing on other systems.
        {u("Recycle Bin"), u("C:\\$Recycle.Bin"), cache, safe,
         u("Windows Recycle Bin — already deleted files")},
    };
}

void FastScanService::fastScan(const QStringList &communityPaths,
                               const std::function<bool(FastScanItem)> &sink) const {
    const fs::ProtectedLocations guard;
    const auto emitIfSized = [&](FastScanItem item) {
        if (guard.isProtected(item.path))
            return true;
        item.sizeBytes = _quickSize(item.path);
        if (item.sizeBytes < 1)
            return true;
        return sink(std::move(item));
    };

    for (const CatalogueEntry &entry : getCommonPaths()) {
        if (isCancelled())
            break;
        FastScanItem item;
        item.category = entry.category;
        item.desc = entry.desc;
        item.safety = entry.safety;
        if (entry.path.contains(u'*')) {
            const QString native = QDir::toNativeSeparators(entry.path);
            const qsizetype cut = native.lastIndexOf(QDir::separator());
            const QString parent = native.left(cut);
            const QString prefix = native.mid(cut + 1).remove(u'*');
            if (!QFileInfo(parent).isDir())
                continue;
            QList<DirectEntry> children;
            listDirect(parent, children);
            bool keepGoing = true;
            for (const DirectEntry &child : children) {
                if (child.kind != fs::EntryKind::Directory || !child.name.startsWith(prefix))
                    continue;
                if (isCancelled())
                    break;
                FastScanItem match = item;
                match.name = entry.name + QStringLiteral(" (") + child.name + u')';
                match.path = child.path;
                if (!(keepGoing = emitIfSized(std::move(match))))
                    break;
            }
            if (!keepGoing)
                return;
            continue;
        }
        if (entry.path.isEmpty() || !QFileInfo(entry.path).isDir())
            continue;
        item.name = entry.name;
        item.path = entry.path;
        if (!emitIfSized(std::move(item)))
            return;
    }

    for (const QString &shared : communityPaths) {
        if (isCancelled())
            continue;
        const QString path = _expandPath(shared);
        if (path.isEmpty() || !QFileInfo(path).isDir())
            continue;
        FastScanItem item;
        item.name = lastComponent(path);
        item.path = path;
        item.category = QStringLiteral("community");
        item.desc = QStringLiteral("Community-discovered path");
        item.safety = QStringLiteral("caution");
        if (!emitIfSized(std::move(item)))
            return;
    }
}

QString FastScanService::_expandPath(const QString &path) {
    QString out = path;
    out.replace(QStringLiteral("%USERPROFILE%"), qEnvironmentVariable("USERPROFILE"));
    out.replace(QStringLiteral("%APPDATA%"), qEnvironmentVariable("APPDATA"));
    out.replace(QStringLiteral("%LOCALAPPDATA%"), qEnvironmentVariable("LOCALAPPDATA"));
    return out;
}

QString FastScanService::toSmartPath(const QString &path) {
    const std::pair<const char *, const char *> bases[] = {
        {"LOCALAPPDATA", "%LOCALAPPDATA%"}, {"APPDATA", "%APPDATA%"}, {"USERPROFILE", "%USERPROFILE%"}};
    for (const auto &[var, placeholder] : bases) {
        const QString value = qEnvironmentVariable(var);
        if (!value.isEmpty() && path.startsWith(value))
            return QString::fromLatin1(placeholder) + path.mid(value.size());
    }
    return path;
}

qint64 FastScanService::_quickSize(const QString &path) const {
    return fs::quickSize(path, cancelFlag());
}

FolderCleanResult FastScanService::cleanPath(const QString &path) {
    FolderCleanResult result;
    result.refusal = fs::ProtectedLocations::check(path);
    if (!result.refusal.isEmpty() || !QFileInfo(path).isDir())
        return result;
    // A folder moved elsewhere behind a link is emptied where it lies; the guard above has
    // judged both the link and where it leads.
    const QString target = QFileInfo(path).canonicalFilePath();
    // One pass on the folder opened once: a link put in its place mid-way leads nowhere.
    fs::RemoveOptions options;
    options.keep = [](fs::NativeStringView, fs::EntryKind kind) {
        return kind != fs::EntryKind::File && kind != fs::EntryKind::Directory; // links and junctions stay
    };
    const fs::DeleteOutcome outcome =
        fs::SafeDelete::remove(target.isEmpty() ? path : target, fs::RemoveMode::ContentsOnly, options);
    result.bytesFreed = outcome.bytesRemoved;
    if (outcome.refused())
        result.failures << outcome.refusal;
    result.failures << outcome.failures;
    result.success = outcome.listed || result.bytesFreed > 0;
    return result;
}

} // namespace quenra
