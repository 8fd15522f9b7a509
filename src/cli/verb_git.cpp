/*
 * Finds git repositories below a folder and prints each with its size, as JSON or text.
 * requireRoot settles the folder first, then collectFound runs the scan and returns the finished
 * list, which is printed without sorting.
 */
#include "cli_verb.h"

#include "fs/format_bytes.h"
#include "git/git_cleanup_service.h"
#include "store/clean_record.h"

namespace quenra::cli {

namespace {

int runGit(const Invocation &inv) {
    const QString root = requireRoot(inv.args);
    GitCleanupService service;
    // collectFound supplies both arguments and the lambda only adds root; auto leaves their types
    // to collectFound.
    const QList<GitRepo> repos = collectFound<GitRepo>(
        QStringLiteral("repos"), service, [&](auto found, auto walked) { service.scanGitRepos(root, found, walked); });

    if (inv.json) {
        Json list = Json::array();
        for (const GitRepo &repo : repos) {
            Json item = Json::object();
            item["name"] = jsonText(repo.name);
            item["path"] = jsonText(repo.path);
            item["sizeBytes"] = repo.sizeBytes;
            list.push_back(std::move(item));
        }
        printJson(list);
        return 0;
    }
    // Name and path go into one arg call, which fills both in a single pass, so a %3 inside a name
    // is left as it is.
    for (const GitRepo &repo : repos)
        printLine(
            QStringLiteral("%1  %2  %3").arg(formatBytes(repo.sizeBytes), 10).arg(repo.name, repo.path));
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("git"), QStringLiteral("git repositories and the size of their .git"), QStringLiteral("ROOT"),
     {},
     QStringLiteral("array of {\"name\", \"path\", \"sizeBytes\"} in the order found"),
     {QStringLiteral("quenra-cli git ~/src --json")}},
    runGit);

} // namespace
} // namespace quenra::cli
