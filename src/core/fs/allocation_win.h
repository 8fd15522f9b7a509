#pragma once

// Windows only: what a file occupies on disk, shared by the status reader and the walker.

#include "fs/native_path.h"

#include <cstdint>

namespace quenra::fs {

// A cloud file whose content is elsewhere (reading it downloads it).
bool isPlaceholderAttributes(std::uint32_t attributes);

// The bytes path occupies given its attributes, its length and the allocation its file system
// reported (-1 when none was read).
std::int64_t allocatedOnDisk(const NativeString &path, std::uint32_t attributes, std::int64_t length,
                             std::int64_t reportedAllocation);

} // namespace quenra::fs
