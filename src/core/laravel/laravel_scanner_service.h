#pragma once

#include "fs/cancellable.h"
#include "fs/walk_progress.h"
#include "laravel/laravel_project.h"

#include <QStringList>
#include <functional>

#include <optional>

namespace quenra {

// What the clean of one folder came to, for saying it in a sentence.
struct LaravelFolderOutcome {
    QString relativePath;
    bool success = false;
    bool missing = false;  // the folder was not there
    qint64 removed = 0;    // entries directly in it that went
    qint64 skipped = 0;    // entries directly in it that stayed
    QString error;         // why it could not be cleaned at all

    // "vendor emptied: 3 items deleted.", "node_modules was not there: nothing to clean.", ...
    QString sentence() const;
};

// The answer of a clean: success, the text the user sees, and the bytes that really went.
struct LaravelCleanResult {
    bool success = false;
    QString text;
    qint64 bytesRemoved = 0;
    QStringList failures; // "path: reason" per entry that stayed
    QList<LaravelFolderOutcome> folders; // one per folder cleaned, in table order
};

// Finds Laravel projects under a root, measures their four regenerable folders and empties
// them. Blocking; the hub runs it off the GUI thread.
class LaravelScannerService : public Cancellable {
public:
    using OnFound = std::function<bool(LaravelProject)>; // false stops the scan
    using Progress = std::function<void(quint64 entriesSeen, const QString &folder)>;

    // Emits one project per artisan file whose composer.json names Laravel, in walk order.
    // unreadable, when given, hears of every folder the walk or a sizing could not list.
    void scanLaravelProjects(const QString &rootPath, const OnFound &onFound, const Progress &progress = {},
                             fs::WalkProgress *unreadable = nullptr) const;

    // Whether folder holds artisan and a composer.json that names Laravel.
    static bool isLaravelProject(const QString &folder);
    // The project an artisan file belongs to, or nothing when it is not a Laravel project.
    static std::optional<LaravelProject> _tryParse(const QString &artisanPath,
                                                   fs::WalkProgress *unreadable = nullptr);
    static qint64 _dirSize(const QString &folder);
    // Measures the project's four folders anew.
    static void measure(LaravelProject &project, fs::WalkProgress *unreadable = nullptr);

    // Empties the folder known by key inside projectPath, keeping the folder itself and a
    // .gitignore directly in it. Links inside are left alone, never followed.
    static LaravelCleanResult cleanFolder(const QString &projectPath, const QString &key);
    // Empties all four folders in table order; one line per folder.
    static LaravelCleanResult cleanAll(const QString &projectPath);

private:
    // cleanFolder without its folder outcome for the early answers.
    static LaravelCleanResult cleanFolderOnly(const QString &projectPath, const QString &key);
};

} // namespace quenra
