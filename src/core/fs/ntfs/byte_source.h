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
// Whether text names a drive ("C:", "C:\\") rather than a file.
bool isDriveName(const std::string &text);

} // namespace quenra::fs::ntfs
