#include "fs/walker.h"

#include "fs/walk_progress.h"

namespace quenra::fs {

std::int64_t dirSize(const NativeString &folder, WalkProgress *progress) {
    std::int64_t sum = 0;
    WalkOptions options;
    options.withMetadata = true;
    options.stopOnListingError = true;
    walk(folder, options, [&](const WalkEntry &e) {
        if (progress)
            progress->addEntry();
        if (e.kind == EntryKind::File && e.size > 0)
            sum += e.size;
        return WalkAction::Continue;
    });
    return sum;
}

std::int64_t quickSize(const NativeString &folder, const std::atomic<bool> *cancel,
                       std::int64_t cap) {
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
