/*
 * Runs the walker over one folder and answers SkipChildren for each entry, so subfolders are
 * listed but not entered; any listing error clears listed.
 */
#include "fs/direct_entries.h"

#include "fs/qt_path.h"

namespace quenra::fs {

DirectListing listDirect(const QString &folder) {
    DirectListing listing;
    const WalkResult result = walk(toNative(folder), WalkOptions{}, [&](const WalkEntry &e) {
        listing.entries.push_back({fromNative(e.path), fromNative(e.name()), e.kind});
        return WalkAction::SkipChildren;
    });
    listing.listed = result.listingErrors == 0;
    return listing;
}

} // namespace quenra::fs
