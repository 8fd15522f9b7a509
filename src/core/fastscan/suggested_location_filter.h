#pragma once

#include <QString>
#include <QStringList>

namespace quenra {

namespace fs {
class ProtectedLocations;
}

// Decides which locations from outside (shared by other users, proposed by the AI) may become
// findings. Such a text is used only when it passes fs::outsidePathFault and, with its variables
// expanded, is a full path without "." or ".." names that lies in the user's profile, temporary
// or application-data folders and is not protected, both as written and where it leads with
// every link resolved; the finding is the resolved folder. Everything else is ignored and counted:
// a hostile service must not reach another user's folder, a relative one or a system place.
class SuggestedLocationFilter {
public:
    // Reads the environment once; guard must outlive the filter.
    explicit SuggestedLocationFilter(const fs::ProtectedLocations &guard);

    // The resolved path when the location may be used; otherwise an empty text, and the
    // location counts as ignored (an empty text, or a place that does not exist, names nothing
    // and is not counted).
    QString take(const QString &location);
    int ignored() const { return m_ignored; }

    // "3 suggested locations were ignored" ("1 suggested location was ignored"); empty for 0.
    static QString ignoredText(int count);

private:
    bool liesInRoots(const QString &path) const;

    const fs::ProtectedLocations &m_guard;
    QStringList m_roots; // '/'-separated, clean, short names resolved
    int m_ignored = 0;
};

} // namespace quenra
