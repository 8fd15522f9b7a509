#pragma once

// Findings can name one folder twice (two catalogue rows) or one inside another (a model cache
// inside the cache that holds it): a total, a selection's sum and a plan count each byte once.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quenra::fs {

// For each path, the index of the earlier-counted path that holds it (an ancestor, or the same
// folder listed before), or -1 when it stands on its own. Paths are compared as places.
QList<int> containers(const QStringList &paths);

// paths without those that name a place listed earlier (TEMP spelt as %LOCALAPPDATA%\Temp).
QStringList distinctPlaces(const QStringList &paths);

// Whether one of the two places lies inside the other (or they are the same).
bool overlaps(const QString &a, const QString &b);

// overlaps() against many places at once, as a clean of thousands of files needs against lists
// of as many: each question costs a look at the asked place and the folders above it.
class PlaceSet {
public:
    explicit PlaceSet(const QStringList &places);
    bool isEmpty() const { return m_places.isEmpty(); }
    // Whether path lies in one of the places, is one, or holds one.
    bool overlaps(const QString &path) const;

private:
    QSet<QString> m_places;  // as compared
    QSet<QString> m_holders; // every folder above a place
};

// The sum of sizes over the paths that stand on their own.
qint64 countedOnce(const QStringList &paths, const QList<qint64> &sizes);

} // namespace quenra::fs
