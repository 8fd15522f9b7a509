#include "cli_verb.h"

#include "fs/format_bytes.h"
#include "git/git_cleanup_service.h"
#include "store/clean_record.h"

namespace quenra::cli {

namespace {

int runGit(const Invocation &inv) {
    const QString root = requireRoot(inv.args);
    GitCleanupService service;
    QList<GitRepo> repos;
    service.scanGitRepos(
        root,
        [&repos](GitRepo repo) {
            progress(QStringLiteral("%1 repos found: %2").arg(repos.size() + 1).arg(repo.path));
            repos.push_back(std::move(repo));
            return true;
        },
        [&repos](quint64 seen, const QString &folder) {
            progress(QStringLiteral("%1 entries, %2 repos: %3").arg(seen).arg(repos.size()).arg(folder));
        });
    endProgress();

    if (inv.json) {
        Json list = Json::array();
        for (const GitRepo &repo : repos) {
            Json item = Json::object();
            item["name"] = toStd(repo.name);
            item["path"] = toStd(repo.path);
            item["sizeBytes"] = repo.sizeBytes;
            list.push_back(std::move(item));
        }
        printJson(list.dump(2, ' ', false, Json::error_handler_t::replace));
        return 0;
    }
    for (const GitRepo &repo : repos)
        printLine(
            QStringLiteral("%1  %2  %3").arg(formatBytes(repo.sizeBytes), 10).arg(repo.name, repo.path));
    return 0;
}

const VerbRegistration reg(QStringLiteral("git"),
                           QStringLiteral("ROOT  git repositories and the size of their .git"), runGit);

} // namespace
} // namespace quenra::cli
