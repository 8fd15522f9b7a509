#pragma once

// The one list of places a clean must never aim at, each with how far its protection reaches.
// Paths are compared as written (made absolute and clean, case-insensitively on Windows) and as
// the file system resolves them: links, junctions, short (8.3) names and other spellings of a
// folder lead to the same resolved form. A path that is a link or junction is judged both as
// itself and by where it leads. Locations that are not full paths are left out, so the list
// never depends on the working folder.

#include <QList>
#include <QString>

namespace quenra::fs {

enum class ProtectDepth {
    Exact,    // the folder itself (and, as for every entry, its ancestors)
    Children, // also its direct children
    Subtree,  // also everything below it
};

enum class ProtectScope {
    // Refused for every deletion, whoever asks: drive roots, the profile, the system folder.
    EveryDeletion,
    // The whole list: refused for every place a cleaner picks by itself from the environment
    // (catalogue rows, system targets, emulator folders) or takes from outside (shared
    // locations, AI answers). Only what the user chose by hand (a large file, a duplicate, a
    // project's folder) is judged by the every-deletion part alone.
    Findings,
};

struct ProtectedLocation {
    QString path; // as the environment gave it
    ProtectDepth depth = ProtectDepth::Exact;
    QString label; // "a drive root", "the system folder", ...
    bool everyDeletion = false;
    // A mount point: compared only as written (the kernel's own spelling; resolving one on a
    // stale network share could hang the check), and only itself is protected, not the folders
    // around it (deleting those never crosses into another file system anyway).
    bool mountPoint = false;
};

// The mount points named by a mount table in the form of /proc/self/mounts, with its octal
// escapes (\040 for a blank, ...) undone.
QStringList mountPointsIn(const QByteArray &mountTable);

class ProtectedLocations {
public:
    // Reads the environment and resolves every location once: build one per operation and
    // reuse it for all its checks.
    explicit ProtectedLocations(ProtectScope scope = ProtectScope::Findings);

    const QList<ProtectedLocation> &list() const { return m_locations; }

    // Why path is protected (for example "it is inside the user's Documents folder"), or an
    // empty text when it is not. An empty path counts as protected.
    QString reasonFor(const QString &path) const;
    bool isProtected(const QString &path) const { return !reasonFor(path).isEmpty(); }

    // One-off check with a freshly read environment.
    static QString check(const QString &path, ProtectScope scope = ProtectScope::Findings) {
        return ProtectedLocations(scope).reasonFor(path);
    }

    // Absolute, clean, '/'-separated, without a trailing separator (except for a root).
    static QString normalised(const QString &path);

private:
    struct Form {
        QString path;
        int index; // into m_locations
    };
    QList<ProtectedLocation> m_locations;
    QList<Form> m_forms;
};

} // namespace quenra::fs
