#pragma once

// The one deletion primitive, plain C++ behind a per-OS backend. It never reaches outside the
// entry it was given: each folder is opened relative to its parent without following links, so
// a link or junction inside is removed as a link and a folder swapped for a link mid-way is not
// followed. It never enters another file system (a mount point inside is reported and left).
// Read-only, hidden and system entries are removed too. The work is iterative and keeps a
// bounded number of folders open, so any depth the system allows can be removed.

#include "fs/file_status.h"
#include "fs/native_path.h"
#include "fs/walker.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quenra::fs {

enum class RemoveMode {
    Entry,        // a file, a link, or a folder with everything in it
    ContentsOnly, // everything inside a folder; the folder itself stays
};

struct RemoveFailure {
    NativeString path;
    // "in use", "access denied", "not found", "not a folder", "another file system",
    // "changed while being removed", or the system's text
    std::string reason;
};

struct RemoveReport {
    std::int64_t entriesRemoved = 0;
    // Bytes the removed regular files really freed: a file with other hard links left frees
    // nothing, and no file frees more than it has allocated (a sparse file frees its data).
    std::int64_t bytesRemoved = 0;
    std::vector<RemoveFailure> failures;
    // ContentsOnly: of the entries directly inside the folder, how many went whole and how many
    // stayed because something in them failed. Kept entries count in neither.
    std::int64_t topRemoved = 0;
    std::int64_t topFailed = 0;
    // ContentsOnly: false when the folder could not be opened or read to its end.
    bool listed = true;
    bool ok() const { return failures.empty(); }
};

struct RemoveHooks {
    // Called with a folder's path just before it is opened (the folder holding the path given,
    // then each folder entered after it was examined); tests use it to swap the folder for a
    // link at the worst moment.
    std::function<void(const NativeString &)> beforeOpenFolder;
    // Returns the device a folder is to be seen on, given the one the system reports; tests use
    // it to place a folder on another file system where no mount can be made.
    std::function<std::uint64_t(const NativeString &, std::uint64_t)> deviceOf;
    // Moving to the Recycle Bin and back: called with the entry's path after every check,
    // right before the move; tests swap the entry there.
    std::function<void(const NativeString &)> beforeTrashMove;
    // Windows: acts as on a file system without POSIX delete semantics (FAT, exFAT, SMB, older
    // Windows), where a deleted file keeps its name until its last handle is closed.
    bool withoutPosixDelete = false;
    // How many folders may be open at once; 0 for the remover's own bound.
    std::size_t maxOpenFolders = 0;
};

// What removals have done so far, read while they run (a progress line).
struct RemoveCounters {
    std::atomic<std::int64_t> entries{0};
    std::atomic<std::int64_t> bytes{0};
};

struct RemoveOptions {
    // When known, what the path names (Entry) or the folder to empty (ContentsOnly) must still
    // be: anything else in its place is left and reported as changed.
    FileId expected;
    // When known, the folder holding the path is opened without following a link and must
    // still be this one.
    FileId expectedParent;
    // ContentsOnly: the direct entries for which this returns true stay, untouched.
    std::function<bool(NativeStringView name, EntryKind kind)> keep;
    const RemoveHooks *hooks = nullptr;
    // When set, each removed entry is added here as it goes.
    RemoveCounters *live = nullptr;
    // Entry: move it to the Recycle Bin (the desktop trash elsewhere) instead of deleting it,
    // after the same checks. Honoured by SafeDelete, which alone knows the bin.
    bool toRecycleBin = false;
};

// Removes path as mode says. Checks nothing about which paths are allowed: callers go through
// SafeDelete, which refuses drive roots, the profile folder and the system folder first. The
// path is used as given (on Windows not even trailing dots or blanks are dropped).
RemoveReport removeNative(const NativeString &path, RemoveMode mode, const RemoveOptions &options = {});

} // namespace quenra::fs
