#pragma once

#include "artefacts/artefact_project.h"
#include "fs/cancellable.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <functional>

namespace quenra {

// What one project's clean did.
struct ArtefactCleanResult {
    qint64 bytesRemoved = 0;      // what really went
    QStringList removed;          // the folders (or links) that went whole
    QHash<QString, qint64> freed; // by folder: what deleting it really freed
    QStringList kept;             // folders left because git tracks something in them now
    QStringList failures;         // "path: reason" per entry that stayed
    bool ok() const { return failures.isEmpty(); }
};

// Finds the projects of every kind in ProjectKind's table under a root in one walk, measures
// their artefact folders and deletes them. Blocking; the hub runs it off the GUI thread.
class ArtefactScanner : public Cancellable {
public:
    using OnFound = std::function<bool(ArtefactProject)>; // false stops the scan
    using Progress = std::function<void(quint64 entriesSeen, const QString &folder)>;

    struct Options {
        QDateTime activeSince; // the active-project window's start; invalid: nothing is active
        bool useGit = true;    // ask git which files are tracked when it is on PATH
    };

    // Emits each project with at least one artefact folder, nested projects before the ones
    // holding them. Artefact folders are never entered, links never followed.
    void scan(const QString &root, const Options &options, const OnFound &onFound,
              const Progress &progress = {}) const;

    // Deletes the project's artefact folders that git does not track, asked again now; a link
    // goes as a link. Every folder must still be where the scan saw it, reached from the
    // project without passing through a link.
    static ArtefactCleanResult clean(const ArtefactProject &project, bool useGit = true);
};

} // namespace quenra
