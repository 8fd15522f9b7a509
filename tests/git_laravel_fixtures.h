#pragma once

// Fixture trees for the git and Laravel tests, shared by the service, hub and CLI tests.

#include "test_support.h"

#include "hub/app_provider.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

namespace quenra::test {

// A hub over a data store of its own, in a temporary folder.
struct HubUnderTest {
    QTemporaryDir data;
    DatabaseService db;
    AppProvider hub{&db};
    HubUnderTest() { db.init(data.path()); }
};

struct ExpectedRepo {
    QString name;
    QString path;
    qint64 sizeBytes;
    bool operator==(const ExpectedRepo &) const = default;
};

inline QString nativeJoin(const QString &root, const QString &relative) {
    return QDir::toNativeSeparators(QDir(root).filePath(relative));
}

// Repositories in several awkward places; returns those a scan must find, sorted by path.
inline QList<ExpectedRepo> makeGitTree(const QString &root) {
    writeFile(root + "/A/.git/HEAD", 23);
    writeFile(root + "/A/.git/objects/ab/cdef", 1000);
    // A nested .git inside .git is part of A's size and no repository of its own.
    writeFile(root + "/A/.git/modules/inner/.git/config", 77);
    writeFile(root + "/A/src/main.c", 5000);
    writeFile(root + "/A/libs/B/.git/HEAD", 50);
    writeFile(root + "/outside/big.bin", 300000);
    makeLink(root + "/outside/big.bin", root + "/A/libs/B/.git/big-link");
    // Skipped folders hide their repositories.
    writeFile(root + "/node_modules/pkg/.git/HEAD", 10);
    writeFile(root + "/web/build/gen/.git/HEAD", 10);
    writeFile(root + "/app/.dart_tool/x/.git/HEAD", 10);
    // Names compare with their case: this one is searched. It has a parent of its own, as a
    // file system that ignores case (Windows) would take it for node_modules above.
    writeFile(root + "/mixed/Node_Modules/kept/.git/HEAD", 31);
    makeDir(root + "/empty/.git");
    // A .git file (submodule, extra working tree) is no repository.
    writeFile(root + "/sub/.git", QByteArray("gitdir: ../A/.git/modules/inner\n"));
    // A link to a folder is never followed, so A is not found twice.
    makeLink(root + "/A", root + "/alias");

    // Sizes are the blocks of the files inside .git; the link to big.bin counts for nothing.
    QList<ExpectedRepo> repos{
        {"A", nativeJoin(root, "A"), bytesOnDisk(root + "/A/.git")},
        {"B", nativeJoin(root, "A/libs/B"), bytesOnDisk(root + "/A/libs/B/.git/HEAD")},
        {"kept", nativeJoin(root, "mixed/Node_Modules/kept"), bytesOnDisk(root + "/mixed/Node_Modules/kept/.git")},
        {"empty", nativeJoin(root, "empty"), 0},
    };
    std::sort(repos.begin(), repos.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    return repos;
}

struct ExpectedProject {
    QString name;
    QString path;
    qint64 vendorSize;
    qint64 nodeModulesSize;
    qint64 storageCacheSize;
    qint64 bootstrapCacheSize;
    bool operator==(const ExpectedProject &) const = default;
};

inline void writeLaravelProject(const QString &folder, const QByteArray &composer) {
    writeFile(folder + "/artisan", QByteArray("#!/usr/bin/env php\n"));
    writeFile(folder + "/composer.json", composer);
}

inline const QByteArray kLaravelComposer =
    R"({"name": "acme/shop", "require": {"php": "^8.2", "laravel/framework": "^11.0"}})";

// Laravel projects in the places that matter; returns those a scan must find, sorted by path.
inline QList<ExpectedProject> makeLaravelTree(const QString &root) {
    const QString shop = root + "/sites/shop";
    writeLaravelProject(shop, kLaravelComposer);
    writeFile(shop + "/vendor/laravel/framework/src/a.php", 4000);
    writeFile(shop + "/vendor/autoload.php", 96);
    writeFile(root + "/big.bin", 500000);
    makeLink(root + "/big.bin", shop + "/vendor/big-link");
    // A project among the dependencies is not searched for.
    writeLaravelProject(shop + "/vendor/acme/pkg", kLaravelComposer);
    writeFile(shop + "/node_modules/vite/index.js", 700);
    writeFile(shop + "/storage/framework/cache/.gitignore", 14);
    writeFile(shop + "/storage/framework/cache/data/aa/bb", 300);
    writeFile(shop + "/bootstrap/cache/packages.php", 20);
    writeFile(shop + "/bootstrap/cache/services.php", 30);
    writeFile(shop + "/app/Models/User.php", 2000);
    // One inside another project's packages folder is found.
    const QString module = shop + "/packages/module";
    writeLaravelProject(module, R"({"require-dev": {"laravel/laravel": "*"}})");
    writeFile(module + "/storage/framework/cache/x", 5);

    writeLaravelProject(root + "/sites/tool", R"({"require": {"symfony/console": "^7.0"}})");
    writeFile(root + "/sites/tool/vendor/a", 100);
    writeFile(root + "/sites/plain/artisan", QByteArray("php"));
    makeDir(root + "/sites/odd/artisan");
    writeFile(root + "/sites/odd/composer.json", kLaravelComposer);

    // Sizes are the blocks of the files inside each folder; the link in vendor counts for nothing.
    const auto size = [](const QString &folder) {
        const qint64 bytes = bytesOnDisk(folder);
        if (bytes <= 0)
            qWarning("fixture folder holds nothing: %s", qPrintable(folder));
        return bytes;
    };
    QList<ExpectedProject> projects{
        {"shop", nativeJoin(root, "sites/shop"), size(shop + "/vendor/laravel") + size(shop + "/vendor/autoload.php") +
                                                     size(shop + "/vendor/acme"),
         size(shop + "/node_modules"), size(shop + "/storage/framework/cache"), size(shop + "/bootstrap/cache")},
        {"module", nativeJoin(root, "sites/shop/packages/module"), 0, 0, size(module + "/storage/framework/cache"), 0},
    };
    std::sort(projects.begin(), projects.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    return projects;
}

// Tests that need the real git: a wine prefix has none (Debian packages no Git for Windows).
#ifdef Q_OS_WIN
#define QUENRA_SKIP_WITHOUT_GIT()                                                                            \
    do {                                                                                                     \
        if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())                                 \
            QSKIP("wine: no Windows git in the prefix, and wine cannot start the Linux git");                \
    } while (false)
#else
#define QUENRA_SKIP_WITHOUT_GIT() static_cast<void>(0)
#endif

// Runs the real git with a configuration of its own; returns its exit code.
inline int git(const QString &cwd, const QStringList &args, QByteArray *out = nullptr) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GIT_CONFIG_NOSYSTEM", "1");
    env.insert("GIT_CONFIG_GLOBAL", QProcess::nullDevice());
    env.insert("GIT_AUTHOR_NAME", "t");
    env.insert("GIT_AUTHOR_EMAIL", "t@example.com");
    env.insert("GIT_COMMITTER_NAME", "t");
    env.insert("GIT_COMMITTER_EMAIL", "t@example.com");
    p.setProcessEnvironment(env);
    p.start("git", args);
    p.waitForFinished(-1);
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A repository whose history lies in loose objects, many of them near-copies and some
// unreachable, so that git gc --prune=now shrinks .git for certain.
inline bool makeLooseRepo(const QString &repo) {
    makeDir(repo);
    if (git(repo, {"init", "-q"}) != 0)
        return false;
    QByteArray base;
    for (int i = 0; i < 400; ++i)
        base += "line " + QByteArray::number(i) + " of a text that changes little between files\n";
    for (int commit = 0; commit < 6; ++commit) {
        for (int f = 0; f < 10; ++f)
            writeFile(repo + QStringLiteral("/f%1.txt").arg(f), base + QByteArray::number(commit * 100 + f));
        if (git(repo, {"add", "-A"}) != 0 || git(repo, {"commit", "-q", "-m", QString::number(commit)}) != 0)
            return false;
    }
    for (int u = 0; u < 5; ++u) {
        writeFile(repo + "/loose.tmp", base + "unreachable " + QByteArray::number(u));
        if (git(repo, {"hash-object", "-w", "loose.tmp"}) != 0)
            return false;
    }
    QFile::remove(repo + "/loose.tmp");
    return true;
}

// Loose objects left in a repository, as git counts them.
inline int looseObjectCount(const QString &repo) {
    QByteArray out;
    git(repo, {"count-objects"}, &out);
    return out.split(' ').value(0).toInt();
}

} // namespace quenra::test
