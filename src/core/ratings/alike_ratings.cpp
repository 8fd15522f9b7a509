/*
 * Brings two lists that may name the same folder, catalogue rows and clean targets, to one safety
 * rating. Each row is compared with the places of each target, and where they meet the milder side
 * is raised to the stricter one, with a note naming the side it came from. Ratings are compared as
 * ranks from 0 to 2, and none is ever lowered.
 */
#include "ratings/alike_ratings.h"

#include "fs/protected_locations.h"
#include "fs/qt_path.h"
#include "platform/user_folders.h"

#include <QDir>

#include <algorithm>

namespace quenra {

namespace {

// Indexed by rank, so the order must match the numbers safetyRank gives.
const char *const kLevelNames[] = {"safe", "caution", "risky"};

SafetyLevel levelOfRank(int rank) {
    return rank <= 0 ? SafetyLevel::safe : rank == 1 ? SafetyLevel::caution : SafetyLevel::risky;
}

// The folders a target stands for. The Recycle Bin target empties the bin rather than folders;
// on Windows it stands for the user's folders there, which the fast scan lists as rows.
QStringList placesOf(const CleanTarget &target) {
    if (target.id == u"recycle")
        return platform::userRecycleBins();
    return target.paths;
}

bool samePlace(const QString &row, const QString &place) {
    const QString a = fs::ProtectedLocations::normalised(QDir::fromNativeSeparators(row));
    const QString b = fs::ProtectedLocations::normalised(QDir::fromNativeSeparators(place));
    // Two empty texts would compare equal, so a row that normalises to nothing is ruled out first.
    return !a.isEmpty() && a.compare(b, fs::kPathCase) == 0;
}

} // namespace

int safetyRank(const QString &safety) {
    const QString canonical = FastScanItem::canonicalSafety(safety);
    // Whatever is neither safe nor risky gets the middle rank.
    return canonical == u"safe" ? 0 : canonical == u"risky" ? 2 : 1;
}

int safetyRank(SafetyLevel level) {
    // Relies on the enum running from safe at 0 to risky at 2, as these ranks are compared with
    // those of the overload above.
    return int(level);
}

void rateAlike(QList<CatalogueEntry> &rows, QList<CleanTarget> &targets) {
    for (CatalogueEntry &row : rows) {
        // A row written with a wildcard names several folders, none of them written here.
        if (row.path.isEmpty() || row.path.contains(u'*'))
            continue;
        for (CleanTarget &target : targets) {
            const QStringList places = placesOf(target);
            if (std::none_of(places.cbegin(), places.cend(),
                             [&row](const QString &place) { return samePlace(row.path, place); }))
                continue;
            // Read afresh for each pair, so a raised row carries its rating on: a safe row (0)
            // that meets a risky target (2) turns risky, and then raises a later caution target
            // (1) for the same folder.
            const int rowRank = safetyRank(row.safety);
            const int targetRank = safetyRank(target.safety);
            if (targetRank > rowRank) {
                row.safety = QString::fromLatin1(kLevelNames[targetRank]);
                row.desc += QStringLiteral(" · %1, as System Clean rates this folder (%2)")
                                .arg(targetRank == 2 ? QStringLiteral("Risky") : QStringLiteral("Caution"),
                                     target.name);
            } else if (rowRank > targetRank) {
                target.safety = levelOfRank(rowRank);
                target.safetyNote += QStringLiteral(" Rated %1, as Fast Scan rates %2 (\"%3\").")
                                         .arg(safetyLevelName(target.safety),
                                              places.size() > 1 ? QStringLiteral("one of these folders")
                                                                : QStringLiteral("this folder"),
                                              row.name);
            }
        }
    }
}

} // namespace quenra
