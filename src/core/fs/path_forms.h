#pragma once

// The forms under which the file system knows a path, for deciding whether two texts name the
// same place. Plain C++ behind a per-OS backend.

#include "fs/native_path.h"

namespace quenra::fs {

// Where path really leads, as the system names it: links, junctions, mount points and short
// (8.3) names resolved, letter case as on disk. With followLast false a final link or junction
// is named itself (its folders are still resolved). Empty when path cannot be opened.
NativeString finalPath(const NativeString &path, bool followLast = true);

// path with every short (8.3) name replaced by its long form, nothing else resolved; path
// unchanged where there is nothing to replace, where it does not exist, and off Windows.
NativeString longNames(const NativeString &path);

} // namespace quenra::fs
