#include "fs/allocation_win.h"
#include "fs/long_path_win.h"
#include "fs/skip_rule.h"
#include "fs/spread_queue.h"
#include "fs/walk_progress.h"
#include "fs/walker.h"
#include "platform/parallel_for.h"

#include <memory>
#include <vector>

namespace quenra::fs {

namespace {

// Plain data with no destructor, so it can be copied onto the stack; the handle has to be closed
// explicitly by whoever removes the level.
struct Level {
    HANDLE find;
    // Length of this folder's path in the form the root was given in, not the long form. Cutting
    // the shared path back to it drops whatever deeper levels appended.
    std::size_t pathLen;
    bool pending; // data already holds the entry FindFirstFileExW delivered
    WIN32_FIND_DATAW data;
};

// Every reparse point (symbolic link, junction, mount point, anything else) counts as a link:
// the walk never enters one.
EntryKind kindFromAttributes(DWORD attributes) {
    // The order of the tests matters: a junction carries both the reparse and the directory bit,
    // and testing the directory bit first would make the walk enter it.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::Other;
    return EntryKind::File;
}

std::int64_t unixMs(const FILETIME &ft) {
    // FILETIME counts 100 ns ticks since 1601-01-01 UTC.
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;
    // The low half is unsigned, so OR-ing it in cannot spread a sign bit over the high half.
    const std::int64_t ticks = (std::int64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // 10000 ticks make one millisecond: a value 10000000 ticks past the 1970 mark gives 1000.
    // Times before 1970 come out negative.
    return (ticks - kTicksFrom1601To1970) / 10000;
}

// The cluster size of the volume holding path, to round lengths to what they occupy; 4096 (the
// NTFS default) when the system will not say.
std::int64_t clusterSizeOf(const NativeString &longPath) {
    wchar_t volume[MAX_PATH + 1] = {};
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (GetVolumePathNameW(longPath.c_str(), volume, MAX_PATH) &&
        GetDiskFreeSpaceW(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
        sectorsPerCluster && bytesPerSector)
        return std::int64_t(sectorsPerCluster) * bytesPerSector;
    return 4096;
}

// What a listed file occupies. The listing gives lengths only: a plain file takes its length
// in whole clusters; compressed and sparse files are asked for their real size, and a cloud
// placeholder holds nothing here.
std::int64_t allocatedFromListing(const NativeString &path, const WIN32_FIND_DATAW &data, std::int64_t length,
                                  std::int64_t cluster) {
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE) ||
        isPlaceholderAttributes(data.dwFileAttributes))
        return allocatedOnDisk(path, data.dwFileAttributes, length, -1);
    return (length + cluster - 1) / cluster * cluster;
}

bool isDotOrDotDot(const wchar_t *name) {
    // Each test runs only if the one before it held, so nothing past the terminator is read. Names
    // such as ".git" or "..." give false.
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Opens the listing of the folder whose long form is folder. An empty folder at a volume root
// has no "." entry and reports ERROR_FILE_NOT_FOUND: that is an empty listing, not a failure.
enum class Opened { Listing, Empty, Failed };

// Takes the folder by value because it is turned into a search pattern: "C:\a" becomes "C:\a\*".
// Only Opened::Listing leaves a handle that the caller must close; pathLen is left for the caller
// to set.
Opened openListing(NativeString folder, Level &level) {
    if (folder.empty() || !isSeparator(folder.back()))
        folder.push_back(L'\\');
    folder.push_back(L'*');
    // FindExInfoBasic leaves out the short 8.3 names, which nothing here reads, and the large
    // fetch flag asks for a bigger buffer per query.
    level.find = FindFirstFileExW(folder.c_str(), FindExInfoBasic, &level.data, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (level.find != INVALID_HANDLE_VALUE) {
        level.pending = true;
        return Opened::Listing;
    }
    return GetLastError() == ERROR_FILE_NOT_FOUND ? Opened::Empty : Opened::Failed;
}

} // namespace

WalkResult walk(const NativeString &root, const WalkOptions &options, const WalkVisitor &visit) {
    WalkResult result;
    // Entry paths keep the form the root was given in; the system is asked with the long form,
    // which shares every suffix with it.
    NativeString path = trimTrailingSeparators(root);
    const std::size_t rootLen = path.size();
    const NativeString longRoot = longPathForm(path);
    const std::int64_t cluster = options.withMetadata ? clusterSizeOf(longRoot) : 4096;
    const auto longFormOf = [&](const NativeString &p) { return longRoot + p.substr(rootLen); };

    const auto fail = [&result, &options](const NativeString &folder) {
        ++result.listingErrors;
        if (options.onListingError)
            options.onListingError(folder);
        if (options.stopOnListingError)
            result.completed = false;
        return options.stopOnListingError;
    };

    std::vector<Level> stack;
    stack.reserve(16);
    {
        Level level{};
        level.pathLen = path.size();
        switch (openListing(longRoot, level)) {
        case Opened::Failed:
            fail(path);
            return result;
        case Opened::Empty:
            return result;
        case Opened::Listing:
            stack.push_back(level);
            break;
        }
    }

    while (!stack.empty()) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            result.completed = false;
            break;
        }
        Level &top = stack.back();
        if (top.pending) {
            top.pending = false;
        } else if (!FindNextFileW(top.find, &top.data)) {
            const bool failed = GetLastError() != ERROR_NO_MORE_FILES;
            const std::size_t folderLen = top.pathLen;
            FindClose(top.find);
            stack.pop_back();
            if (failed && fail(path.substr(0, folderLen)))
                break;
            continue;
        }
        const WIN32_FIND_DATAW &data = top.data;
        if (isDotOrDotDot(data.cFileName))
            continue;

        path.resize(top.pathLen);
        if (path.empty() || !isSeparator(path.back()))
            path.push_back(kNativeSeparator);
        const std::size_t nameOffset = path.size();
        path.append(data.cFileName);

        const EntryKind kind = kindFromAttributes(data.dwFileAttributes);
        WalkEntry entry{path, nameOffset, kind, int(stack.size()) - 1};
        if (options.withMetadata && kind == EntryKind::File) {
            entry.size = (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            entry.mtimeMs = unixMs(data.ftLastWriteTime);
            entry.allocated = allocatedFromListing(longFormOf(path), data, entry.size, cluster);
        }

        ++result.entries;
        const WalkAction action = visit(entry);
        if (action == WalkAction::Stop) {
            result.completed = false;
            break;
        }
        if (kind != EntryKind::Directory || action == WalkAction::SkipChildren ||
            (options.skip && options.skip->skips(entry.name())))
            continue;

        Level child{};
        child.pathLen = path.size();
        const Opened opened = openListing(longFormOf(path), child);
        if (opened == Opened::Listing)
            stack.push_back(child);
        else if (opened == Opened::Failed && fail(path))
            break;
    }
    for (Level &level : stack)
        FindClose(level.find);
    return result;
}

namespace {

// A folder still to be listed by the spread walk: its path in the root's given form and its
// place below the root.
struct SpreadFolder {
    NativeString path;
    // Index of each ancestor within its parent's listing, empty for the root. {2, 0} is the first
    // entry of the folder that came third in the root.
    std::vector<std::uint32_t> place;
};

// Folders are listed whole by whichever thread takes them, each with its own find handle: the
// listing is the slow part on Windows, and it is what runs side by side.
class SpreadWalk {
public:
    SpreadWalk(const NativeString &root, const WalkOptions &options, WalkProgress *progress)
        : m_options(options), m_progress(progress), m_root(trimTrailingSeparators(root)),
          m_longRoot(longPathForm(m_root)),
          m_cluster(options.withMetadata ? clusterSizeOf(m_longRoot) : 4096), m_queue({SpreadFolder{m_root, {}}}) {}

    void run(const std::function<SpreadVisitor()> &makeVisitor) {
        m_queue.run(platform::coreCount(), [this, &makeVisitor](std::size_t) {
            // Made on the thread that uses it, so that what a visitor keeps per thread is its thread's.
            const SpreadVisitor visit = makeVisitor();
            // Entries not yet reported to progress, kept per worker so that the shared progress
            // object is touched once per 1024 entries; the rest is added after the drain.
            std::uint64_t uncounted = 0;
            m_queue.drain([&](const SpreadFolder &job, std::vector<SpreadFolder> &found) {
                // Once the walk is ending, remaining jobs are taken without being listed and so
                // add no new folders.
                if (!m_queue.ending(m_options.cancel))
                    list(job, visit, found, uncounted);
            });
            if (m_progress)
                m_progress->addEntries(uncounted);
        });
    }

    std::uint64_t entries() const { return m_entries.load(); }
    std::uint64_t listingErrors() const { return m_errors.load(); }
    bool stopped() const { return m_queue.stopped(); }

private:
    void list(const SpreadFolder &job, const SpreadVisitor &visit, std::vector<SpreadFolder> &found,
              std::uint64_t &uncounted) {
        if (m_progress && job.place.empty())
            m_progress->setFolder(job.path);
        else if (m_progress)
            m_progress->offerFolder(job.path);
        Level level{};
        switch (openListing(m_longRoot + job.path.substr(m_root.size()), level)) {
        case Opened::Failed:
            m_errors.fetch_add(1);
            if (m_progress)
                m_progress->noteUnreadable(job.path);
            return;
        case Opened::Empty:
            return;
        case Opened::Listing:
            break;
        }
        // Closed however the listing ends, a visitor's exception included.
        const std::unique_ptr<void, decltype(&FindClose)> closer(level.find, &FindClose);
        NativeString path = job.path;
        if (path.empty() || !isSeparator(path.back()))
            path.push_back(kNativeSeparator);
        const std::size_t nameOffset = path.size();
        std::vector<std::uint32_t> place = job.place;
        place.push_back(0);
        const int depth = int(job.place.size());
        std::uint32_t index = 0;
        for (;; level.pending = false) {
            if (!level.pending && !FindNextFileW(level.find, &level.data)) {
                if (GetLastError() != ERROR_NO_MORE_FILES)
                    m_errors.fetch_add(1);
                return;
            }
            const WIN32_FIND_DATAW &data = level.data;
            if (isDotOrDotDot(data.cFileName))
                continue;
            if (m_queue.ending(m_options.cancel))
                return;
            place.back() = index++;
            m_entries.fetch_add(1, std::memory_order_relaxed);
            if (m_progress && ++uncounted == 1024) {
                m_progress->addEntries(uncounted);
                uncounted = 0;
            }
            path.resize(nameOffset);
            path.append(data.cFileName);
            const EntryKind kind = kindFromAttributes(data.dwFileAttributes);
            WalkEntry entry{path, nameOffset, kind, depth};
            if (m_options.withMetadata && kind == EntryKind::File) {
                entry.size = (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
                entry.mtimeMs = unixMs(data.ftLastWriteTime);
                entry.allocated = allocatedFromListing(m_longRoot + path.substr(m_root.size()), data, entry.size,
                                                       m_cluster);
            }
            const WalkAction action = visit(entry, place);
            if (action == WalkAction::Stop) {
                m_queue.stop();
                return;
            }
            if (kind == EntryKind::Directory && action != WalkAction::SkipChildren &&
                !(m_options.skip && m_options.skip->skips(entry.name())))
                found.push_back({path, place});
        }
    }

    const WalkOptions &m_options;
    WalkProgress *const m_progress;
    const NativeString m_root;
    const NativeString m_longRoot;
    const std::int64_t m_cluster;
    std::atomic<std::uint64_t> m_entries{0};
    std::atomic<std::uint64_t> m_errors{0};
    SpreadQueue<SpreadFolder> m_queue;
};

} // namespace

WalkResult walkSpread(const NativeString &root, const WalkOptions &options,
                      const std::function<SpreadVisitor()> &makeVisitor, WalkProgress *progress) {
    SpreadWalk spread(root, options, progress);
    spread.run(makeVisitor);
    WalkResult result;
    result.entries = spread.entries();
    result.listingErrors = spread.listingErrors();
    // A visitor's stop and an outside cancel are separate signals, and either one makes the result
    // incomplete. Listing errors do not.
    result.completed = !spread.stopped() && !(options.cancel && options.cancel->load());
    return result;
}

} // namespace quenra::fs
