#include "duplicates/duplicate_group.h"

#include "artefacts/project_kind.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace quenra {

DuplicateFile DuplicateFile::make(const QString &path, qint64 modifiedMs) {
    DuplicateFile file;
    file.path = path;
    file.name = QFileInfo(path).fileName();
    file.modifiedMs = modifiedMs;
    return file;
}

int DuplicateGroup::selectedCount() const {
    return int(
        std::count_if(files.begin(), files.end(), [](const DuplicateFile &f) { return f.isSelected; }));
}

namespace {

// The folders the artefact scan knows as rebuilt by a project's tools, by their own name, and
// "dist", a bundler's output that scan leaves alone since it is often published.
const QSet<QString> &dependencyFolderNames() {
    static const QSet<QString> names = [] {
        QSet<QString> out{QStringLiteral("dist")};
        for (const ProjectKind &kind : ProjectKind::all())
            for (const ArtefactRule &rule : kind.artefacts)
                if (!rule.path.contains(u'/') && !rule.path.contains(u'*'))
                    out.insert(rule.path);
        return out;
    }();
    return names;
}

} // namespace

bool insideDependencyFolder(const QString &path) {
    const QStringList parts = QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    // Tools name these folders exactly; a user's "Build" or "Library" of documents is not one.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (dependencyFolderNames().contains(parts[i]))
            return true;
    return false;
}

int keptDuplicate(const DuplicateGroup &group, DuplicateKeep rule) {
    if (group.files.isEmpty())
        return -1;
    if (rule == DuplicateKeep::first)
        return 0;
    // The user's own copy is kept over a tool's whatever its age or path.
    QList<bool> dependency;
    for (const DuplicateFile &file : group.files)
        dependency << insideDependencyFolder(file.path);
    const bool anyOwn = dependency.contains(false);
    int kept = -1;
    for (int i = 0; i < group.files.size(); ++i) {
        if (anyOwn && dependency[i])
            continue;
        if (kept < 0) {
            kept = i;
            continue;
        }
        const DuplicateFile &a = group.files[i];
        const DuplicateFile &b = group.files[kept];
        const bool shorter = a.path.size() < b.path.size();
        if ((rule == DuplicateKeep::oldest &&
             (a.modifiedMs < b.modifiedMs || (a.modifiedMs == b.modifiedMs && shorter))) ||
            (rule == DuplicateKeep::shortestPath && shorter))
            kept = i;
    }
    return kept;
}

} // namespace quenra
