#pragma once

#include "fs/cancellable.h"
#include "fs/walk_progress.h"
#include "git/git_repo.h"

#include <QStringList>

#include <atomic>
#include <functional>

namespace quenra {

// What one git gc run gave.
struct GcResult {
    bool success = false;
    QString output;       // git's own text, "Done." when it printed nothing, or "Error: ..."
    qint64 sizeAfter = 0; // .git measured after the run
};

// Finds git repositories under a root and compacts them with git gc. Blocking; the hub runs it
// off the GUI thread.
class GitCleanupService : public Cancellable {
public:
    using OnFound = std::function<bool(GitRepo)>; // false stops the scan
    using Progress = std::function<void(quint64 entriesSeen, const QString &folder)>;

    // Emits one repository per .git folder, in walk order, until the walk ends or is
    // cancelled. The inside of .git folders and the skipped folders are never searched.
    // unreadable, when given, hears of every folder the walk or a sizing could not list.
    void scanGitRepos(const QString &rootPath, const OnFound &onFound, const Progress &progress = {},
                      fs::WalkProgress *unreadable = nullptr) const;

    // Runs git gc in repoPath and measures .git afterwards, whatever git answered. stop, when
    // given, ends git early (the hub sets it when the application goes away).
    GcResult runGc(const QString &repoPath, bool aggressive, const std::atomic<bool> *stop = nullptr) const;

    static QStringList gcArguments(bool aggressive);
    static qint64 _dirSize(const QString &folder);
};

} // namespace quenra
