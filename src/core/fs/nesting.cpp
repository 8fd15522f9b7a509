/*
 * Works out which places are the same or lie inside one another, so that overlaps are noticed and
 * nested sizes are not added twice. Paths are compared as normalised text under the case rule of
 * kPathCase. PlaceSet prepares its places once and then answers by climbing from the path asked
 * about, while containers compares the paths of one list with each other and countedOnce sums
 * sizes from its result.
 */
#include "fs/nesting.h"

#include "fs/protected_locations.h"
#include "fs/qt_path.h"

#include <QDir>

#include <algorithm>
#include <numeric>

namespace quenra::fs {

namespace {

// inner lies in outer, or is it: outer followed by a separator starts inner.
bool within(const QString &inner, const QString &outer) {
    if (inner.compare(outer, kPathCase) == 0)
        return true;
    // The separator keeps "/a/bc" from counting as inside "/a/b"; a root such as "/" already ends
    // in one.
    QString prefix = outer;
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    return inner.startsWith(prefix, kPathCase);
}

// A place as compared: one spelling, '/' between names, folded where names ignore case.
QString comparable(const QString &path) {
    const QString p = QDir::fromNativeSeparators(ProtectedLocations::normalised(path));
    // Set lookups match text exactly, so case has to be folded beforehand.
    return kPathCase == Qt::CaseInsensitive ? p.toCaseFolded() : p;
}

// The folder above p, or empty at a root ("/", "C:/").
QString above(const QString &p) {
    const qsizetype cut = p.lastIndexOf(u'/', p.endsWith(u'/') ? -2 : -1);
    if (cut < 0 || p.size() <= 1 || (p.size() == 3 && p.at(1) == u':'))
        return {};
    // A root keeps its separator: "/a" gives "/" and "C:/a" gives "C:/", while "/a/b" gives "/a".
    return cut == 0 || (cut == 2 && p.at(1) == u':') ? p.left(cut + 1) : p.left(cut);
}

} // namespace

PlaceSet::PlaceSet(const QStringList &places) {
    for (const QString &place : places) {
        if (place.isEmpty())
            continue;
        const QString p = comparable(place);
        m_places.insert(p);
        // A folder already among the holders had its own ancestors added with it, so the climb can
        // stop there.
        for (QString up = above(p); !up.isEmpty() && !m_holders.contains(up); up = above(up))
            m_holders.insert(up);
    }
}

bool PlaceSet::overlaps(const QString &path) const {
    if (path.isEmpty() || m_places.isEmpty())
        return false;
    const QString p = comparable(path);
    // Here path lies above one of the places; the climb below finds the opposite case, where path
    // is a place or lies in one.
    if (m_holders.contains(p))
        return true;
    for (QString up = p; !up.isEmpty(); up = above(up))
        if (m_places.contains(up))
            return true;
    return false;
}

QStringList distinctPlaces(const QStringList &paths) {
    QStringList seen, out;
    for (const QString &path : paths) {
        const QString place = ProtectedLocations::normalised(path);
        if (seen.contains(place, kPathCase))
            continue;
        // Of equal places the first spelling given is returned, not the normalised one.
        seen << place;
        out << path;
    }
    return out;
}

bool overlaps(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QString x = QDir::fromNativeSeparators(ProtectedLocations::normalised(a));
    const QString y = QDir::fromNativeSeparators(ProtectedLocations::normalised(b));
    return within(x, y) || within(y, x);
}

QList<int> containers(const QStringList &paths) {
    QStringList places;
    places.reserve(paths.size());
    for (const QString &path : paths)
        places << QDir::fromNativeSeparators(ProtectedLocations::normalised(path));
    // Outer folders first, so that each path is held by the outermost place that holds it;
    // among equal places the one listed first counts.
    QList<int> order(paths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return places[a].size() < places[b].size(); });
    // -1 marks a path that no other holds. For "/a/b", "/a", "/a" the order is 1, 2, 0 and the
    // result is 1, -1, 1.
    QList<int> held(paths.size(), -1);
    QList<int> counted;
    for (int i : std::as_const(order)) {
        for (int c : std::as_const(counted)) {
            if (within(places[i], places[c])) {
                held[i] = c;
                break;
            }
        }
        if (held[i] < 0)
            counted << i;
    }
    return held;
}

qint64 countedOnce(const QStringList &paths, const QList<qint64> &sizes) {
    const QList<int> held = containers(paths);
    qint64 total = 0;
    // A held path is taken as part of its container's size; a missing or negative size adds
    // nothing.
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (held[i] < 0 && i < sizes.size() && sizes[i] > 0)
            total += sizes[i];
    return total;
}

} // namespace quenra::fs
