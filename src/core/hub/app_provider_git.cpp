#include "hub/app_provider.h"

namespace quenra {

namespace {

GitRepo *findRepo(QList<GitRepo> &repos, const QString &path) {
    for (GitRepo &repo : repos) {
        if (repo.path == path)
            return &repo;
    }
    return nullptr;
}

} // namespace

qint64 AppProvider::totalGitSize() const {
    qint64 total = 0;
    for (const GitRepo &repo : gitRepos)
        total += repo.sizeBytes;
    return total;
}

void AppProvider::startGitScan(const QString &rootPath) {
    resetCleanTally(QStringLiteral("git"));
    auto unreadable = std::make_shared<fs::WalkProgress>();
    startRun(ScanRun<GitRepo>{
        &gitService,
        &gitScanState,
        &gitRun,
        [this, unreadable] {
            gitRepos.clear();
            gitUnreadable = unreadable;
            ++gitListGeneration;
        },
        [this, rootPath, unreadable](const Sink<GitRepo> &sink) {
            gitService.scanGitRepos(rootPath, sink, {}, unreadable.get());
        },
        [this](GitRepo &&repo) { gitRepos.push_back(std::move(repo)); },
        {},
        &gitRootError,
        rootPath,
    });
}

void AppProvider::stopGitScan() {
    stopRun(gitService, gitScanState);
}

void AppProvider::runGitGc(const GitRepo &repo, bool aggressive, std::function<void()> done) {
    const QString path = repo.path; // repo may live in gitRepos, which changes below
    GitRepo *live = findRepo(gitRepos, path);
    if (!live || live->isRunning) {
        // Not one of the listed repositories, or already being compacted: one run at a time.
        if (done)
            done();
        return;
    }
    live->isRunning = true;
    notify();

    const QString name = live->name;
    const qint64 before = live->sizeBytes;
    const quint64 generation = gitListGeneration;
    runBlocking(
        [this, path, aggressive] { return gitService.runGc(path, aggressive, gitGcStop.cancelFlag()); },
        [this, path, name, before, generation, done](const GcResult &result) {
            // A new scan replaced the list meanwhile: the result has no card to go to, but the
            // space it saved is still recorded.
            if (generation == gitListGeneration) {
                if (GitRepo *r = findRepo(gitRepos, path)) {
                    r->isRunning = false;
                    r->gcSucceeded = result.success;
                    r->gcOutput = result.output;
                    r->sizeAfter = result.sizeAfter;
                }
            }
            const auto finish = [this, done] {
                notify();
                if (done)
                    done();
            };
            const qint64 saved = before - result.sizeAfter;
            // A repository that grew frees nothing; it is not a failure either.
            tallyClean(QStringLiteral("git"), saved, result.success);
            if (!result.success || saved <= 0) {
                finish();
                return;
            }
            _recordClean(name + QStringLiteral(" (git gc)"), QStringLiteral("git"), saved, path)
                .then(this, [finish](bool) { finish(); })
                .onFailed(this, [finish] { finish(); });
        });
}

void AppProvider::runGcAllRepos(bool aggressive, std::function<void()> done) {
    _runGcFrom(0, aggressive, gitListGeneration, std::move(done));
}

void AppProvider::_runGcFrom(qsizetype index, bool aggressive, quint64 generation,
                             std::function<void()> done) {
    for (; generation == gitListGeneration && index < gitRepos.size(); ++index) {
        const GitRepo &repo = gitRepos.at(index);
        // Succeeded ones are done; one whose own run is still going is left to that run.
        if (repo.succeeded() || repo.isRunning)
            continue;
        runGitGc(repo, aggressive, [this, index, aggressive, generation, done] {
            _runGcFrom(index + 1, aggressive, generation, done);
        });
        return;
    }
    if (done)
        done();
}

} // namespace quenra
