/*
 * Opens and reads files through POSIX calls, starting a call again when a signal interrupts it,
 * and closes the descriptor on destruction.
 */
#include "duplicates/content_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quenra {

ContentReader::~ContentReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ContentReader::open(const fs::NativeString &path, bool sequential) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    m_fd = fd;
#ifdef POSIX_FADV_SEQUENTIAL
    // Length 0 means up to the end of the file; the call is only a hint, so its result is ignored.
    if (sequential)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#else
    (void)sequential;
#endif
    return true;
}

std::int64_t ContentReader::readOnce(std::int64_t offset, char *buffer, std::int64_t length) {
    ssize_t got;
    do {
        got = ::pread(m_fd, buffer, size_t(length), off_t(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace quenra
