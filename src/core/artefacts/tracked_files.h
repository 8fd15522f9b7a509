#pragma once

// Which files git tracks, so that nothing a repository holds is ever cleaned as build output.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quenra {

// The paths a repository's index lists, relative to its work tree, '/' between names.
struct RepoIndex {
    QString top;                   // the work tree's folder
    bool known = false;            // false when neither git nor the index could be read
    std::vector<QByteArray> paths; // sorted; lower case on Windows, where names ignore case
};

// The paths of an index file (versions 2, 3 and 4), or nothing when it cannot be read or is
// not one. Sparse-index folder entries ("dir/") are kept as they are.
std::optional<std::vector<QByteArray>> readGitIndex(const QString &indexFile);

class TrackedFiles {
public:
    // useGit: ask `git ls-files` when git is on PATH (the index file otherwise or when it fails).
    explicit TrackedFiles(bool useGit = true);

    // Whether folder (or, for a link, the link itself) is or holds anything its repository
    // tracks. False outside any work tree; true when the repository's index cannot be read.
    bool holdsTracked(const QString &folder);

private:
    const RepoIndex &repoAt(const QString &top);
    QString topFor(const QString &folder);

    bool m_useGit;
    QString m_git;
    QHash<QString, QString> m_tops; // folder -> its work tree ("" for none)
    QHash<QString, std::shared_ptr<RepoIndex>> m_repos;
};

} // namespace quenra
