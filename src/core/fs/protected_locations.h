#pragma once

// The one list of places a clean must never aim at, each with how far its protection reaches.
// Paths are compared after being made absolute and clean (case-insensitively on Windows), and a
// path that is a link or junction is judged by where it leads as well.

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
    // Refused for findings that outside input (shared locations, AI answers) can produce and
    // mark safe; the whole list applies.
    Findings,
};

struct ProtectedLocation {
    QString path; // as the environment gave it
    ProtectDepth depth = ProtectDepth::Exact;
    QString label; // "a drive root", "the system folder", ...
    bool everyDeletion = false;
};

class ProtectedLocations {
public:
    // Reads the environment once; reuse one instance for a batch of checks.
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
