#pragma once

// Every kind of project the artefact scan knows is one row of one table: the files that make a
// folder such a project, and the folders inside it that its tools rebuild.

#include <QString>
#include <QStringList>

#include <vector>

namespace quenra {

// What an artefact folder must hold before it counts: a folder named like build output is only
// build output when the tool's own traces are in it.
enum class ArtefactCondition {
    Always,
    HoldsPyvenvCfg,   // a Python virtual environment
    HoldsBuildOutput, // MSBuild output: *.obj, *.pdb, *.tlog or *.ilk somewhere inside
    HoldsCMakeCache,  // a CMake build tree
};

// Which projects a kind leaves to another screen.
enum class KindExclusion { None, LaravelProjects };

struct ArtefactRule {
    // Relative to the project folder, '/' between names. "*" stands for any one name; a rule
    // named "__pycache__" with anywhere set matches at any depth of the project's sources.
    QString path;
    ArtefactCondition condition = ArtefactCondition::Always;
    // When not empty, the rule holds only beside one of these markers (else beside any).
    QStringList onlyWith;
    bool anywhere = false;
};

struct ProjectKind {
    QString id;    // "node", used by the command line's --kind
    QString label; // "Node", what the screen's badge and chips show
    // A file name ("package.json"), a pattern of one "*" ("*.csproj"), a folder ("Assets/") or a
    // path below the folder ("ProjectSettings/ProjectVersion.txt").
    QStringList markers;
    bool allMarkers = false; // every marker must be there, not any one
    std::vector<ArtefactRule> artefacts;
    KindExclusion exclusion = KindExclusion::None;

    static const std::vector<ProjectKind> &all();
    static const ProjectKind *byId(const QString &id);
};

} // namespace quenra
