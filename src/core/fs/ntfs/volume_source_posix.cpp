#include "fs/ntfs/byte_source.h"

namespace quenra::fs::ntfs {

std::unique_ptr<ByteSource> openVolume(const std::string &, std::string *error) {
    if (error)
        *error = "drives are read directly only on Windows; give an image file";
    return nullptr;
}

} // namespace quenra::fs::ntfs
