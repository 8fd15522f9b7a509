#pragma once

// The one deletion primitive, plain C++ behind a per-OS backend. It never reaches outside the
// entry it was given: each folder is opened relative to its parent without following links, so
// a link or junction inside is removed as a link and a folder swapped for a link mid-way is not
// followed. Read-only, hidden and system entries are removed too.

#include "fs/native_path.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quenra::fs {

enum class RemoveMode {
    Entry,        // a file, a link, or a folder with everything in it
    ContentsOnly, // everything inside a folder; the folder itself stays
    // As ContentsOnly, but links and junctions directly inside stay where they are: a cleaner
    // that empties a configured folder leaves what the user linked into it.
    ContentsExceptLinks,
};

struct RemoveFailure {
    NativeString path;
    std::string reason; // "in use", "access denied", "not found", or the system's text
};

struct RemoveReport {
    std::int64_t entriesRemoved = 0;
    std::int64_t bytesRemoved = 0; // sizes of the regular files actually removed
    std::vector<RemoveFailure> failures;
    bool ok() const { return failures.empty(); }
};

struct RemoveHooks {
    // Called with a folder's path after it was examined and before it is opened; tests use it
    // to swap the folder for a link at the worst moment.
    std::function<void(const NativeString &)> beforeOpenFolder;
};

// Removes path as mode says. Checks nothing about which paths are allowed: callers go through
// SafeDelete, which refuses drive roots, the profile folder and the system folder first.
RemoveReport removeNative(const NativeString &path, RemoveMode mode,
                          const RemoveHooks *hooks = nullptr);

} // namespace quenra::fs
