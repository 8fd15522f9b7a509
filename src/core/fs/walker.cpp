#include "fs/walker.h"

#include "fs/walk_progress.h"
#include "platform/parallel_for.h"

namespace quenra::fs {

std::int64_t dirSize(const NativeString &folder, WalkProgress *progress, const std::atomic<bool> *cancel) {
    std::int64_t sum = 0;
    WalkOptions options;
    options.cancel = cancel;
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

#ifndef __linux__
// Where listings cannot be read without the ordered walk, each folder takes one thread.
std::vector<std::int64_t> dirSizes(const std::vector<NativeString> &folders, WalkProgress *progress,
                                   const std::atomic<bool> *cancel) {
    std::vector<std::int64_t> sizes(folders.size(), 0);
    platform::parallelFor(folders.size(), platform::coreCount(), cancel, [&](std::size_t i, std::size_t) {
        if (progress)
            progress->setFolder(folders[i]);
        sizes[i] = dirSize(folders[i], progress, cancel);
    });
    return sizes;
}

#ifndef _WIN32
// Where only the ordered walk exists, its order is followed and places are counted along it.
WalkResult walkSpread(const NativeString &root, const WalkOptions &options,
                      const std::function<SpreadVisitor()> &makeVisitor, WalkProgress *progress) {
    const SpreadVisitor visit = makeVisitor();
    WalkOptions ordered = options;
    ordered.stopOnListingError = false;
    std::vector<std::uint32_t> place;
    return walk(root, ordered, [&](const WalkEntry &e) {
        const std::size_t depth = std::size_t(e.depth);
        if (place.size() == depth)
            place.push_back(0); // the first entry of a folder just entered
        else {
            place.resize(depth + 1);
            ++place[depth];
        }
        if (progress) {
            progress->addEntry();
            if (e.kind == EntryKind::Directory)
                progress->setFolder(e.path);
        }
        return visit(e, place);
    });
}
#endif
#endif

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
