#pragma once

// Where the reader gets its bytes: an image file anywhere, a volume on Windows.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace quenra::fs::ntfs {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads exactly length bytes at offset; false when they are not all there or cannot be read.
    virtual bool read(std::uint64_t offset, void *buffer, std::size_t length) = 0;
};

// A volume image; nullptr with a reason in error when it cannot be opened.
std::unique_ptr<ByteSource> openImage(const std::filesystem::path &path, std::string *error);
// A local volume by drive letter ("C:"), read raw; only on Windows (elsewhere: nullptr and why).
std::unique_ptr<ByteSource> openVolume(const std::string &drive, std::string *error);
// What a drive allows its table reader.
enum class DriveAccess {
    notLocalNtfs, // not a local NTFS drive (a network share, FAT, or not Windows): walk it
    readable,     // opened raw
    needsRights,  // a local NTFS drive that only an administrator may open raw
    unreadable,   // a local NTFS drive that could not be opened for another reason
};
// A local NTFS drive ("C:") opened raw, or what keeps it from being: access says which.
std::unique_ptr<ByteSource> openLocalNtfs(const std::string &drive, DriveAccess &access, std::string *error);
// Whether text names a drive ("C:", "C:\\") rather than a file.
bool isDriveName(const std::string &text);

} // namespace quenra::fs::ntfs
