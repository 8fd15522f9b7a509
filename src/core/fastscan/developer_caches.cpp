// The fast scan's second list: caches of package managers, build tools, test browsers and
// graphics drivers that grow on a developer's machine, measured after the catalogue.

#include "fastscan/fast_scan_service.h"

#include "platform/environment.h"

#include <QDir>

namespace quenra {

namespace {

// An unset variable gives a null string and one set to nothing an empty string. isEmpty() holds
// for both, so the fallbacks below treat the two alike.
QString env(const char *name) {
    return qEnvironmentVariable(name);
}

// base followed by the relative path, '/' between names, in native form; nothing when the base
// is unknown, so that no row ever names a folder relative to wherever the program runs.
QString below(const QString &base, const char *relative) {
    // The empty path is the agreed mark for "no such place here": fastScan passes over a row
    // without a path. Without this check an unset LOCALAPPDATA would turn "uv/cache" into
    // "/uv/cache", a folder at the root of the drive.
    if (base.isEmpty())
        return {};
    // On Windows the base D:\Local with "Yarn/Cache" gives D:\Local\Yarn\Cache. A "*" in the
    // relative part passes through untouched and is resolved later by fastScan.
    return QDir::toNativeSeparators(base + u'/' + QString::fromUtf8(relative));
}

} // namespace

// Works in two steps: each platform branch first fills the same set of base variables, then one
// table shared by all systems uses them, with a short platform-only tail. A cache that moves on
// one system is therefore changed in its branch, not in the table. Nothing is checked on disk
// here; the rows are only names and paths.
QList<CatalogueEntry> FastScanService::moreDeveloperCachesAsWritten() {
    const QString dev = QStringLiteral("developer");
    const QString cache = QStringLiteral("cache");
    const QString ai = QStringLiteral("ai_models");
    const QString safe = QStringLiteral("safe");
    const QString caution = QStringLiteral("caution");
    // The descriptions hold long dashes outside ASCII, so the literals are decoded explicitly as
    // UTF-8.
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
#ifdef _WIN32
    // The Windows bases are read straight from the environment. If one is unset, the rows built on
    // it stay in the list but carry no path.
    const QString profile = env("USERPROFILE");
    const QString local = env("LOCALAPPDATA");
    const QString programData = env("ProgramData");
    // Unlike the other bases this one has a fixed fallback, so the Windows Update row has a path
    // even when SystemRoot is unset.
    const QString windows = env("SystemRoot").isEmpty() ? QStringLiteral("C:\\Windows") : env("SystemRoot");
    const QString cargo = below(profile, ".cargo");
    const QString goPath = below(profile, "go");
    const QString m2 = below(profile, ".m2");
    const QString yarn = below(local, "Yarn/Cache");
    const QString pnpm = below(local, "pnpm/store");
    // A different folder from the catalogue's "npm Cache" row, which lies below APPDATA. Both can
    // exist on one machine, and each is then measured as its own finding.
    const QString npm = below(local, "npm-cache");
    const QString composer = below(local, "Composer");
    const QString nuget = below(local, "NuGet");
    const QString uv = below(local, "uv/cache");
    const QString poetry = below(local, "pypoetry/Cache");
    const QString deno = below(local, "deno");
    const QString playwright = below(local, "ms-playwright");
    const QString cypress = below(local, "Cypress/Cache");
    const QString electron = below(local, "electron/Cache");
    const QString nodeGyp = below(local, "node-gyp/Cache");
    const QString goBuild = below(local, "go-build");
    // The star stands for one whole folder name. Each folder directly below JetBrains is tried,
    // and only those that hold a "caches" folder become findings.
    const QString jetBrains = below(local, "JetBrains/*/caches");
#else
    // USERPROFILE when set, as for the catalogue, else the home folder.
    const QString home = platform::userProfile();
    // An XDG variable, when set, replaces the whole default folder, so nothing such as ".cache" is
    // added to it. With XDG_CACHE_HOME=/data/c the uv row becomes /data/c/uv.
    const QString xdgCache =
        env("XDG_CACHE_HOME").isEmpty() ? home + QStringLiteral("/.cache") : env("XDG_CACHE_HOME");
    const QString xdgData =
        env("XDG_DATA_HOME").isEmpty() ? home + QStringLiteral("/.local/share") : env("XDG_DATA_HOME");
    const QString profile = home;
    // CARGO_HOME names the cargo folder itself, not its parent, so it is used as it stands and
    // ".cargo" belongs only to the default.
    const QString cargo = env("CARGO_HOME").isEmpty() ? below(home, ".cargo") : env("CARGO_HOME");
    // GOPATH may list several folders separated by colons, and Go downloads modules into the
    // first. "/a:/b" gives "/a", so the module cache row is /a/pkg/mod.
    const QString goPath = env("GOPATH").isEmpty() ? below(home, "go") : env("GOPATH").section(u':', 0, 0);
    const QString m2 = below(home, ".m2");
    const QString yarn = below(xdgCache, "yarn");
    const QString pnpm = below(xdgData, "pnpm/store");
    // Only the content cache inside ~/.npm is named; whatever else npm keeps in that folder is
    // left out of the row.
    const QString npm = below(home, ".npm/_cacache");
    const QString composer = below(xdgCache, "composer");
    const QString nuget = below(xdgData, "NuGet");
    const QString uv = below(xdgCache, "uv");
    const QString poetry = below(xdgCache, "pypoetry");
    const QString deno = below(xdgCache, "deno");
    const QString playwright = below(xdgCache, "ms-playwright");
    const QString cypress = below(xdgCache, "Cypress");
    const QString electron = below(xdgCache, "electron");
    const QString nodeGyp = below(xdgCache, "node-gyp");
    const QString goBuild = below(xdgCache, "go-build");
    const QString jetBrains = below(xdgCache, "JetBrains/*/caches");
#endif
    // The values follow the member order of CatalogueEntry: name, path, category, safety,
    // description. All five are strings, so two swapped values would still compile. Names differ
    // from those of the catalogue where both lists cover one tool, as "npm Cache (npm 7+)" and
    // "npm Cache" do, because findings of catalogue rows can be referred to by name. The safety
    // given here is a starting value that rateAlike may still change.
    QList<CatalogueEntry> rows{
        {u("Cargo Registry Cache"), below(cargo, "registry/cache"), dev, safe,
         u("Downloaded Rust crates — cargo fetches them again")},
        {u("Cargo Registry Sources"), below(cargo, "registry/src"), dev, safe,
         u("Unpacked Rust crate sources — cargo unpacks them again")},
        {u("Cargo Git Checkouts"), below(cargo, "git/checkouts"), dev, safe,
         u("Git dependencies of Rust projects — cargo checks them out again")},
        {u("Go Build Cache"), goBuild, dev, safe, u("Go compiler output — rebuilt on the next go build")},
        {u("Go Module Cache"), below(goPath, "pkg/mod"), dev, caution,
         u("Downloaded Go modules — re-downloaded, offline builds stop working")},
        {u("Maven Repository"), below(m2, "repository"), dev, caution,
         u("Maven's local repository — may hold artifacts you installed yourself")},
        {u("Yarn Cache"), yarn, dev, safe, u("Yarn package cache — re-downloads on install")},
        {u("pnpm Store"), pnpm, dev, caution,
         u("pnpm content store — hard-linked into projects, so it frees only what no project links")},
        {u("Bun Cache"), below(profile, ".bun/install/cache"), dev, safe,
         u("Bun package cache — re-downloads on install")},
        {u("npm Cache (npm 7+)"), npm, dev, safe,
         u("npm 7 and later keep their cache here — re-downloads on install")},
        {u("Composer Cache"), composer, dev, safe, u("PHP Composer package cache — re-downloads on install")},
        {u("NuGet HTTP Cache"), below(nuget, "v3-cache"), dev, safe, u("NuGet's downloaded package feeds")},
        {u("NuGet Plugins Cache"), below(nuget, "plugins-cache"), dev, safe,
         u("NuGet credential plugin cache")},
        {u("uv Cache"), uv, dev, safe, u("Python uv package cache — re-downloads on install")},
        {u("Poetry Cache"), poetry, dev, safe, u("Python Poetry package cache — re-downloads on install")},
        {u("Miniconda Packages"), below(profile, "miniconda3/pkgs"), dev, caution,
         u("Conda package cache — environments may link to it; conda clean is gentler")},
        {u("Anaconda Packages"), below(profile, "anaconda3/pkgs"), dev, caution,
         u("Conda package cache — environments may link to it; conda clean is gentler")},
        {u("Deno Cache"), deno, dev, safe, u("Deno module and compile cache")},
        {u("Playwright Browsers"), playwright, dev, caution,
         u("Browsers for Playwright tests — playwright install downloads them again")},
        {u("Puppeteer Browsers"), below(profile, ".cache/puppeteer"), dev, caution,
         u("Browsers for Puppeteer — downloaded again on the next install")},
        {u("Cypress Cache"), cypress, dev, safe,
         u("Cypress test runner binaries — downloaded again on install")},
        {u("Electron Cache"), electron, dev, safe, u("Electron release downloads")},
        {u("node-gyp Cache"), nodeGyp, dev, safe, u("Node.js headers for native modules — downloaded again")},
        {u("JetBrains Caches"), jetBrains, dev, safe,
         u("JetBrains IDE caches and indexes — rebuilt, close the IDE first")},
        {u("LM Studio Model Store"), below(profile, ".lmstudio/models"), ai, caution,
         u("LM Studio downloaded models — large re-download")},
#ifdef _WIN32
        {u("Visual Studio Component Cache"), below(local, "Microsoft/VisualStudio/*/ComponentModelCache"),
         dev, safe, u("Visual Studio MEF cache — rebuilt at start, close Visual Studio first")},
        {u("Crash Dumps"), below(local, "CrashDumps"), cache, safe,
         u("Memory dumps of programs that crashed")},
        {u("DirectX Shader Cache"), below(local, "D3DSCache"), cache, safe,
         u("Compiled shaders — rebuilt by games")},
        {u("NVIDIA Shader Cache"), below(local, "NVIDIA/DXCache"), cache, safe,
         u("NVIDIA compiled shaders — rebuilt by games")},
        {u("AMD Shader Cache"), below(local, "AMD/DxCache"), cache, safe,
         u("AMD compiled shaders — rebuilt by games")},
        {u("Error Reports Archive"), below(programData, "Microsoft/Windows/WER/ReportArchive"), cache, safe,
         u("Windows Error Reporting reports already sent")},
        {u("Error Reports Queue"), below(programData, "Microsoft/Windows/WER/ReportQueue"), cache, safe,
         u("Windows Error Reporting reports waiting to be sent")},
        {u("Windows Update Downloads"), below(windows, "SoftwareDistribution/Download"), cache, caution,
         u("Downloaded updates (needs administrator) — clean only when no update is being installed")},
#else
        {u("Mesa Shader Cache"), below(xdgCache, "mesa_shader_cache"), cache, safe,
         u("Compiled shaders — rebuilt by games")},
        {u("NVIDIA Shader Cache"), below(xdgCache, "nvidia/GLCache"), cache, safe,
         u("NVIDIA compiled shaders — rebuilt by games")},
#endif
    };
    // The number of rows depends only on the platform, 33 on Windows and 27 elsewhere, since a row
    // with an unknown base is kept without a path instead of being dropped.
    return rows;
}

} // namespace quenra
