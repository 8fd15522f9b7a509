/*
 * Measures what folders occupy on disk by running walk() with a visitor that feeds a SpaceTally,
 * and supplies simpler forms of dirSizes and walkSpread for platforms other than Linux. The size
 * functions all go through measureFolder and differ in progress, cap and how many folders run at
 * once. Tally and batch count are local to each call, so concurrent measures share just the
 * progress object and the cancel flag.
 */
#include "fs/walker.h"

#include "fs/space_tally.h"
#include "fs/walk_progress.h"
#include "platform/parallel_for.h"

namespace quenra::fs {

FolderMeasure measureFolder(const NativeString &folder, WalkProgress *progress, const std::atomic<bool> *cancel,
                            std::int64_t cap) {
    FolderMeasure measure;
    SpaceTally tally;
    WalkOptions options;
    options.cancel = cancel;
    // Without metadata an entry keeps allocated at -1, leaving nothing to sum.
    options.withMetadata = true;
    // An unreadable folder is walked past: the rest is counted, the folder reported.
    options.stopOnListingError = false;
    options.onListingError = [&measure, progress](const NativeString &path) {
        if (measure.firstUnreadable.size() < kFirstUnreadableKept)
            measure.firstUnreadable.push_back(path);
        if (progress)
            progress->noteUnreadable(path);
    };
    bool capped = false;
    // Counted in batches: several folders may be measured at once against one counter.
    std::uint64_t uncounted = 0;
    const WalkResult result = walk(folder, options, [&](const WalkEntry &e) {
        if (progress && ++uncounted == 1024) {
            progress->addEntries(uncounted);
            uncounted = 0;
        }
        if (e.kind == EntryKind::File) {
            tally.add(e);
            // A negative cap means no limit. The test follows the add, so the result can pass the
            // cap: with cap 8192 and three 4096-byte files, the third stops the walk at 12288.
            if (cap >= 0 && tally.allocated() > cap) {
                capped = true;
                return WalkAction::Stop;
            }
        }
        return WalkAction::Continue;
    });
    // Hands over the last batch of fewer than 1024 entries, also after a stop.
    if (progress)
        progress->addEntries(uncounted);
    measure.allocated = tally.allocated();
    measure.length = tally.length();
    measure.unreadable = result.listingErrors;
    // Unreadable folders leave this true; they show in unreadable alone.
    measure.complete = !capped && !(cancel && cancel->load());
    return measure;
}

std::int64_t dirSize(const NativeString &folder, WalkProgress *progress, const std::atomic<bool> *cancel) {
    return measureFolder(folder, progress, cancel).allocated;
}

#ifndef __linux__
// Where listings cannot be read without the ordered walk, each folder takes one thread.
std::vector<std::int64_t> dirSizes(const std::vector<NativeString> &folders, WalkProgress *progress,
                                   const std::atomic<bool> *cancel, std::vector<std::uint64_t> *unreadable,
                                   std::vector<std::int64_t> *lengths) {
    std::vector<std::int64_t> sizes(folders.size(), 0);
    if (unreadable)
        unreadable->assign(folders.size(), 0);
    if (lengths)
        lengths->assign(folders.size(), 0);
    // Each index writes its own slot of vectors sized beforehand, so the results need no lock.
    platform::parallelFor(folders.size(), platform::coreCount(), cancel, [&](std::size_t i, std::size_t) {
        if (progress)
            progress->setFolder(folders[i]);
        const FolderMeasure measure = measureFolder(folders[i], progress, cancel);
        sizes[i] = measure.allocated;
        if (lengths)
            (*lengths)[i] = measure.length;
        if (unreadable)
            (*unreadable)[i] = measure.unreadable;
    });
    return sizes;
}

#ifndef _WIN32
// Where only the ordered walk exists, its order is followed and places are counted along it.
WalkResult walkSpread(const NativeString &root, const WalkOptions &options,
                      const std::function<SpreadVisitor()> &makeVisitor, WalkProgress *progress) {
    // One visitor is enough, as walk() calls back on a single thread.
    const SpreadVisitor visit = makeVisitor();
    WalkOptions ordered = options;
    ordered.stopOnListingError = false;
    std::vector<std::uint32_t> place;
    return walk(root, ordered, [&](const WalkEntry &e) {
        const std::size_t depth = std::size_t(e.depth);
        // Relies on depth-first order. A first entry gives {0}, its first child {0,0}, the next
        // child {0,1}; back at depth 0, the resize drops the child's position and the increment
        // gives {1}.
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

// A result above cap means only "more than cap"; a cancelled walk returns the partial sum with
// nothing to mark it.
std::int64_t quickSize(const NativeString &folder, const std::atomic<bool> *cancel, std::int64_t cap) {
    return measureFolder(folder, nullptr, cancel, cap).allocated;
}

} // namespace quenra::fs
