#pragma once

// Findings can name one folder twice (two catalogue rows) or one inside another (a model cache
// inside the cache that holds it): a total, a selection's sum and a plan count each byte once.

#include <QList>
#include <QString>
#include <QStringList>

namespace quenra::fs {

// For each path, the index of the earlier-counted path that holds it (an ancestor, or the same
// folder listed before), or -1 when it stands on its own. Paths are compared as places.
QList<int> containers(const QStringList &paths);

// Whether one of the two places lies inside the other (or they are the same).
bool overlaps(const QString &a, const QString &b);

// The sum of sizes over the paths that stand on their own.
qint64 countedOnce(const QStringList &paths, const QList<qint64> &sizes);

} // namespace quenra::fs
