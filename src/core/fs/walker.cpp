#include "fs/walker.h"

#include "fs/walk_progress.h"

namespace quenra::fs {

std::int64_t dirSize(const NativeString &folder, WalkProgress *progress) {
    std::int64_t sum = 0;
    WalkOptions options;
    options.withMetadata = true;
    options.stopOnListingError = true;
    // Counted in batches: several folders may be measured at once against one counter.
    std::uint64_t uncounted = 0;
    walk(folder, options, [&](const WalkEntry &e) {
        if (progress && ++uncounted == 1024) {
            progress->addEntries(uncounted);
            uncounted = 0;
        }
        if (e.kind == EntryKind::File && e.size > 0)
            sum += e.size;
        return WalkAction::Continue;
    });
    if (progress)
        progress->addEntries(uncounted);
    return sum;
}

std::int64_t quickSize(const NativeString &folder, const std::atomic<bool> *cancel, std::int64_t cap) {
    std::int64_t sum = 0;
    WalkOptions options;
    options.withMetadata = true;
    options.stopOnListingError = true;
    options.cancel = cancel;
    walk(folder, options, [&](const WalkEntry &e) {
        if (e.kind == EntryKind::File && e.size > 0) {
            sum += e.size;
            if (sum > cap)
                return WalkAction::Stop;
        }
        return WalkAction::Continue;
    });
    return sum;
}

} // namespace quenra::fs
