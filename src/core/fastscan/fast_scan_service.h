#pragma once

#include "fastscan/fast_scan_item.h"
#include "fs/cancellable.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace quenra {

// Outcome of emptying one folder.
struct FolderCleanResult {
    bool success = false;
    qint64 bytesFreed = 0; // bytes on disk the removed files freed
    qint64 entriesRemoved = 0;
    QString refusal;       // set when the folder is a protected location
    QStringList failures;  // "path: reason" per entry that stayed
};

// The fast scan: a fixed catalogue of well-known cache and junk locations plus the locations
// other users shared. Blocking operations; the hub runs them off the GUI thread.
class FastScanService : public Cancellable {
public:
    // The 31 catalogue rows, rated alike with the system targets where they name one folder,
    // built afresh from the environment (on Windows one more "Recycle
    // Bin (D:)" row per further fixed drive).
    static QList<CatalogueEntry> getCommonPaths();
    // The second list, "more developer caches", measured after the catalogue: package managers',
    // build tools', test browsers' and graphics drivers' caches, at their Windows places there
    // and at their usual home or XDG folders elsewhere. A row whose base is unknown has no path.
    static QList<CatalogueEntry> getMoreDeveloperCaches();
    // The two lists as written, before their ratings are made alike with the system targets'
    // (rateAlike): what the lists above are made from.
    static QList<CatalogueEntry> commonPathsAsWritten();
    static QList<CatalogueEntry> moreDeveloperCachesAsWritten();

    // Calls sink once per finding, in scan order: catalogue rows, the more developer caches,
    // then the shared locations.
    // Stops early when cancelled or when sink returns false. Locations that are protected
    // (or lead into a protected place) are never reported; shared locations that the
    // SuggestedLocationFilter refuses are not even looked at. Returns how many it refused.
    int fastScan(const QStringList &communityPaths, const std::function<bool(FastScanItem)> &sink) const;

    // Replaces %USERPROFILE%, %APPDATA%, %LOCALAPPDATA% and %TEMP% (in any letter case) by
    // their values; other placeholders stay. Off Windows the home folder stands in for an unset
    // USERPROFILE, and the system's temporary folder for an unset TEMP.
    static QString _expandPath(const QString &path);
    // A leading LOCALAPPDATA, APPDATA or USERPROFILE value (tested in that order, as whole
    // folder names, short names resolved) becomes its placeholder, so a location can be shared
    // between machines without the user's name. The same stand-ins as _expandPath.
    static QString toSmartPath(const QString &path);

    // Bytes on disk below path; stops when cancelled or as soon as the sum passes 10 GiB.
    qint64 _quickSize(const QString &path) const;

    // Deletes the files and folders directly inside path (links stay); the folder itself stays.
    // With a known listed identity, nothing is touched unless path still goes through the same
    // folders to the same one ("changed since the scan" otherwise).
    static FolderCleanResult cleanPath(const QString &path, const fs::PathIdentity &listed = {});

    // Where the scan's estimate of one location stops (10 GiB); tests set a smaller one.
    void setEstimateCap(qint64 cap) { m_estimateCap = cap; }

private:
    qint64 m_estimateCap = 10737418240LL;
};

} // namespace quenra
