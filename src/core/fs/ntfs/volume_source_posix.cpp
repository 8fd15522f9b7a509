/*
 * Answers for systems without raw drive access: both functions return nullptr with a reason, and
 * openLocalNtfs reports notLocalNtfs so the drive is walked.
 */
#include "fs/ntfs/byte_source.h"

namespace quenra::fs::ntfs {

std::unique_ptr<ByteSource> openVolume(const std::string &, std::string *error) {
    if (error)
        *error = "drives are read directly only on Windows; give an image file";
    return nullptr;
}

std::unique_ptr<ByteSource> openLocalNtfs(const std::string &drive, DriveAccess &access, std::string *error) {
    access = DriveAccess::notLocalNtfs;
    return openVolume(drive, error);
}

} // namespace quenra::fs::ntfs
