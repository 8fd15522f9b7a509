#include "git/git_cleanup_service.h"

#include "fs/root_check.h"
#include "fs/qt_walk.h"
#include "fs/skip_rule.h"
#include "platform/environment.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFileInfo>

namespace quenra {

namespace {

#ifdef _WIN32
const fs::NativeString kGitDirName = L".git";
#else
const fs::NativeString kGitDirName = ".git";
#endif

// How often a long walk reports where it is.
constexpr quint64 kProgressEvery = 4096;

} // namespace

void GitCleanupService::scanGitRepos(const QString &rootPath, const OnFound &onFound, const Progress &progress,
                                     fs::WalkProgress *unreadable) const {
    // The flag is not cleared here: the hub clears it before the run starts, and a stop that
    // arrives between the two must still end this walk.
    if (!fs::isFolder(rootPath))
        return;
    fs::WalkOptions options;
    options.skip = &fs::SkipRule::gitRepos();
    options.cancel = cancelFlag();
    options.onListingError = [unreadable](const fs::NativeString &folder) {
        if (unreadable)
            unreadable->noteUnreadable(folder);
    };
    quint64 seen = 0;
    fs::walk(fs::toNative(rootPath), options, [&](const fs::WalkEntry &entry) {
        if (progress && ++seen % kProgressEvery == 0)
            progress(seen, fs::fromNative(entry.path));
        if (entry.kind != fs::EntryKind::Directory || entry.name() != kGitDirName)
            return fs::WalkAction::Continue;
        const QString gitDir = fs::fromNative(entry.path);
        const QString repo = QDir::toNativeSeparators(QFileInfo(gitDir).path());
        GitRepo found;
        found.name = QFileInfo(repo).fileName();
        found.path = repo;
        found.sizeBytes = fs::dirSize(entry.path, unreadable);
        return onFound(std::move(found)) ? fs::WalkAction::Continue : fs::WalkAction::Stop;
    });
}

QStringList GitCleanupService::gcArguments(bool aggressive) {
    if (aggressive)
        return {QStringLiteral("gc"), QStringLiteral("--aggressive"), QStringLiteral("--prune=now")};
    return {QStringLiteral("gc"), QStringLiteral("--prune=now")};
}

GcResult GitCleanupService::runGc(const QString &repoPath, bool aggressive,
                                  const std::atomic<bool> *stop) const {
    // git is started directly with its arguments as a list: the repository path only ever
    // becomes the working directory, never part of a command line.
    const platform::ProcessResult run =
        platform::runProcess(QStringLiteral("git"), gcArguments(aggressive), repoPath, -1, stop);
    GcResult result;
    if (!run.started || !run.error.isEmpty()) {
        result.output = QStringLiteral("Error: ") + run.error;
        return result;
    }
    result.success = run.exitCode == 0;
    result.output = (run.out + run.err).trimmed();
    if (result.output.isEmpty())
        result.output = QStringLiteral("Done.");
    result.sizeAfter = _dirSize(platform::joinPath(repoPath, QStringLiteral(".git")));
    return result;
}

qint64 GitCleanupService::_dirSize(const QString &folder) {
    return fs::dirSize(folder);
}

} // namespace quenra
