#pragma once

// What one path is on disk right now, read without following links. Used where a decision
// made from a walk must be checked again just before acting on it, and to tell hard links to
// one file apart from separate copies.

#include "fs/native_path.h"
#include "fs/walker.h"

#include <cstdint>
#include <optional>

namespace quenra::fs {

// Which file or folder an entry is, whatever path leads to it: device and inode, or the volume
// serial number and file index on Windows. Both 0 when not known.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t fileIndex = 0;
    bool known() const { return volume != 0 || fileIndex != 0; }
    bool operator==(const FileId &) const = default;
};

struct FileStatus {
    EntryKind kind = EntryKind::Other;
    std::int64_t size = -1;   // regular files only: the length, what Explorer calls Size
    // Bytes the file occupies on disk, what deleting its last link frees: st_blocks x 512 on
    // POSIX, the allocation the file system reports on Windows (compressed and sparse files by
    // their real clusters; a cloud placeholder occupies nothing). Regular files only, else -1.
    std::int64_t allocated = -1;
    std::uint32_t links = 1;  // hard links to the file (regular files)
    bool placeholder = false; // a cloud file whose content is not here: never open it for reading
    std::int64_t mtimeMs = 0; // milliseconds since 1970 UTC, as the walker reports it
    // Status-change time in nanoseconds since 1970, which no program can set back (POSIX ctime,
    // Windows' ChangeTime): with the file id it tells a file apart from a later one that reuses
    // its inode, and a file rewritten in place from its earlier content.
    std::int64_t changeNs = 0;
    // Together they name the file itself, whatever path leads to it: device and inode, or the
    // volume serial number and file index on Windows.
    std::uint64_t volume = 0;
    std::uint64_t fileIndex = 0;

    FileId id() const { return {volume, fileIndex}; }
    bool sameFileAs(const FileStatus &other) const { return id() == other.id(); }
};

// Empty when the path does not exist or cannot be examined.
std::optional<FileStatus> statNoFollow(const NativeString &path);

// Whether path is itself a link as the file system sees it: a symbolic link on POSIX; on
// Windows every reparse point (junction, symbolic link, mount point, cloud placeholder), read
// from FILE_ATTRIBUTE_REPARSE_POINT. Qt's isSymLink misses junctions; guards ask this instead.
bool isLinkLike(const NativeString &path);

} // namespace quenra::fs
