#pragma once

// One file opened for reading its content, with plain system reads and no buffering of our own:
// the duplicate search reads a few small blocks of many files and the whole of a few, the data
// store its one file.

#include "fs/native_path.h"

#include <cstdint>
#include <string>

namespace quenra {

class ContentReader {
public:
    ContentReader() = default;
    ~ContentReader();
    ContentReader(const ContentReader &) = delete;
    ContentReader &operator=(const ContentReader &) = delete;

    // False when the path cannot be opened for reading or is not a regular file of
    // expectedSize bytes (any size when negative). A link is not followed and the open never
    // waits: a candidate swapped for a link or a FIFO since the walk is refused, not entered.
    // sequential hints that the whole file follows, front to back.
    bool open(const fs::NativeChar *path, bool sequential = false, std::int64_t expectedSize = -1);
    bool open(const fs::NativeString &path, bool sequential = false, std::int64_t expectedSize = -1) {
        return open(path.c_str(), sequential, expectedSize);
    }
    // Whether a whole file of this many bytes (negative: not known) is worth the hint: a short
    // one is read in a few calls, and on Linux the hint is a call of its own.
    static bool worthSequentialHint(std::int64_t length) { return length < 0 || length >= 1024 * 1024; }

    // Why the last open or read failed, as the system words it; empty when nothing failed.
    const std::string &failure() const { return m_failure; }
    // Whether the last open failed because nothing is at the path.
    bool missing() const { return m_missing; }

    // Reads up to length bytes at offset, as many as the file has there; -1 on a read error.
    std::int64_t readAt(std::int64_t offset, char *buffer, std::int64_t length);
    // Appends the rest of the file, from where readNext left off, to into; false on a read error.
    bool readRest(std::string &into);
    // Reads up to length bytes from where the last read of this kind ended; 0 at the end.
    std::int64_t readNext(char *buffer, std::int64_t length) {
        const std::int64_t got = readAt(m_next, buffer, length);
        if (got > 0)
            m_next += got;
        return got;
    }

private:
    // One system read of up to length bytes at offset: the bytes read, 0 at the end of the file,
    // -1 on an error. Interrupted reads are retried.
    std::int64_t readOnce(std::int64_t offset, char *buffer, std::int64_t length);

    // Records the system's last error as the failure.
    void fail();

    std::int64_t m_next = 0;
    std::string m_failure;
    bool m_missing = false;
#ifdef _WIN32
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace quenra
