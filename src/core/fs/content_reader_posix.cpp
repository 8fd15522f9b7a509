/*
 * POSIX side of the reader: open checks the file through its descriptor and keeps it for readOnce,
 * while fail turns errno into text. The destructor closes the descriptor.
 */
#include "fs/content_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quenra {

void ContentReader::fail() {
    // Reads errno, so call it before any other system call can change it.
    m_failure = std::error_code(errno, std::generic_category()).message();
}

ContentReader::~ContentReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ContentReader::open(const fs::NativeChar *path, bool sequential, std::int64_t expectedSize) {
    int fd;
    do {
        // O_NOFOLLOW refuses a link as the final name, and O_NONBLOCK keeps a FIFO without a
        // writer from blocking the open.
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_missing = errno == ENOENT;
        fail();
        return false;
    }
    struct stat status;
    // fstat examines the file already opened, so a later swap at the path cannot alter the answer.
    const bool statusRead = ::fstat(fd, &status) == 0;
    if (!statusRead)
        fail();
    else if (!S_ISREG(status.st_mode))
        m_failure = "not a regular file";
    else if (expectedSize >= 0 && std::int64_t(status.st_size) != expectedSize)
        m_failure = "its size changed";
    if (!m_failure.empty()) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
#ifdef POSIX_FADV_SEQUENTIAL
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
