#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace quenra {

// One folder of build output or dependencies inside a project.
struct ArtefactFolder {
    QString path;         // full path, native separators
    QString relativePath; // below the project, '/' between names ("node_modules", "out/build/x64")
    qint64 sizeBytes = 0; // what deleting it frees; 0 when tracked or a link
    bool tracked = false; // holds a file git tracks: listed, kept, counted as nothing
    bool link = false;    // a link or junction: removed as a link, its target left alone
};

// One project of one kind with the artefact folders the scan found in it.
struct ArtefactProject {
    QString kind;               // the kind's id ("node")
    QString name;               // the project folder's name
    QString path;               // the project folder, native separators
    QDateTime lastSourceChange; // newest file outside the artefact folders; invalid when none
    bool active = false;        // changed within the active-project window
    QList<ArtefactFolder> artefacts;

    // What cleaning it frees: the folders that are not tracked.
    qint64 sizeBytes() const {
        qint64 total = 0;
        for (const ArtefactFolder &folder : artefacts)
            total += folder.tracked ? 0 : folder.sizeBytes;
        return total;
    }
    // The same folder may be a project of two kinds (package.json beside Cargo.toml).
    QString key() const { return kind + u'|' + path; }
};

} // namespace quenra
