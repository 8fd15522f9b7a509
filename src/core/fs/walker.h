#pragma once

// The one tree walker. Plain C++ behind a per-OS backend: Linux lists with openat/readdir and
// stats relative to the folder's descriptor; Windows uses FindFirstFileExW. Links (and, on
// Windows, junctions and every other reparse point) are produced but never followed.

#include "fs/native_path.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quenra::fs {

class SkipRule;
class WalkProgress;

enum class EntryKind : std::uint8_t { File, Directory, Link, Other };

struct WalkEntry {
    const NativeString &path; // full path of the entry
    std::size_t nameOffset;   // where the final name starts in path
    EntryKind kind;
    int depth;                // 0 for the direct entries of the root
    std::int64_t size = -1;   // regular files, when metadata was asked for
    std::int64_t mtimeMs = 0; // milliseconds since 1970 UTC, when metadata was asked for
    // Which file this is and when its status last changed, as fs::FileStatus has them, for
    // regular files when metadata was asked for and the listing's status gives them; all 0
    // otherwise (Windows listings carry no file id).
    std::uint64_t volume = 0;
    std::uint64_t fileIndex = 0;
    std::int64_t changeNs = 0;
    // Regular files with metadata: the bytes the file occupies on disk (see FileStatus) and how
    // many hard links it has. Windows listings carry no link count: every file counts as one.
    std::int64_t allocated = -1;
    std::uint32_t links = 1;

    NativeStringView name() const { return NativeStringView(path).substr(nameOffset); }
};

enum class WalkAction { Continue, SkipChildren, Stop };

struct WalkOptions {
    const SkipRule *skip = nullptr;            // folders listed but not descended into
    const std::atomic<bool> *cancel = nullptr; // checked before every entry at every level
    bool withMetadata = false;                 // read size and mtime of regular files
    bool stopOnListingError = false;           // end the whole walk at the first unreadable folder
    // Called (on the walking thread) with each folder that could not be listed.
    std::function<void(const NativeString &)> onListingError;
};

// How many unreadable folders a measure names; the rest are only counted.
constexpr std::size_t kFirstUnreadableKept = 3;

struct WalkResult {
    std::uint64_t entries = 0;
    std::uint64_t listingErrors = 0;
    bool completed = true; // false when cancelled, stopped by the visitor or by a listing error
};

using WalkVisitor = std::function<WalkAction(const WalkEntry &)>;

// Walks the subtree of root depth first, each folder produced before its contents, in the
// order the listing delivers. An unreadable folder ends the walk of that folder silently.
WalkResult walk(const NativeString &root, const WalkOptions &options, const WalkVisitor &visit);

// Where walk() produces an entry: the positions, among their folders' listed entries, of every
// folder on the way down from the root and of the entry itself. Compared lexicographically, two
// places order their entries as walk() would.
using WalkPlace = std::span<const std::uint32_t>;
using SpreadVisitor = std::function<WalkAction(const WalkEntry &, WalkPlace)>;

// The entries of walk(root, options), read on every core and in no order. Each thread that takes
// part calls makeVisitor once, then that visitor for each entry it reads; visitors run at the
// same time and guard what they share. Each entry comes with its place, so that a caller that
// keeps entries can order them as walk() would. Skip rules, cancel, metadata and the visitor's
// answers as in walk(); a listing error ends only that folder (options' stopOnListingError is
// not honoured). progress counts every entry and shows folders as they are read.
WalkResult walkSpread(const NativeString &root, const WalkOptions &options,
                      const std::function<SpreadVisitor()> &makeVisitor, WalkProgress *progress = nullptr);

// What a folder's regular files occupy, by the one measure of space (fs/space_tally.h: bytes on
// disk, each hard-linked file once and only when every link lies inside). Links are never
// counted or followed. A folder that cannot be listed is counted as unreadable and walked past:
// what can be read is counted whatever lies beside it. A missing folder is all zeros.
struct FolderMeasure {
    std::int64_t allocated = 0;   // what deleting the folder's contents would free
    std::int64_t length = 0;      // the files' lengths (what Explorer calls Size)
    std::uint64_t unreadable = 0; // folders below that could not be listed (the folder itself too)
    std::vector<NativeString> firstUnreadable; // the first few of them
    bool complete = true;         // false when cancel ended it, or it stopped at a cap
};

FolderMeasure measureFolder(const NativeString &folder, WalkProgress *progress = nullptr,
                            const std::atomic<bool> *cancel = nullptr, std::int64_t cap = -1);

// measureFolder(folder).allocated. progress, when given, counts every entry seen.
std::int64_t dirSize(const NativeString &folder, WalkProgress *progress = nullptr,
                     const std::atomic<bool> *cancel = nullptr);

// dirSize of each folder, in order, measured side by side on every core: the folders' walks share
// the threads and keep no order, which only a sum allows. progress counts entries as for dirSize
// and shows each folder as its walk starts. When cancel is set the measuring ends at once and the
// sizes are partial. unreadable, when given, gets each folder's count of unlistable folders;
// lengths the sum of each folder's file lengths.
std::vector<std::int64_t> dirSizes(const std::vector<NativeString> &folders, WalkProgress *progress = nullptr,
                                   const std::atomic<bool> *cancel = nullptr,
                                   std::vector<std::uint64_t> *unreadable = nullptr,
                                   std::vector<std::int64_t> *lengths = nullptr);

// As dirSize, but returns early when cancel is set or as soon as the sum exceeds cap.
std::int64_t quickSize(const NativeString &folder, const std::atomic<bool> *cancel, std::int64_t cap);

} // namespace quenra::fs
