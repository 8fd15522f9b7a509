#include "fs/content_reader.h"

#include "fs/long_path_win.h"

#include <algorithm>
#include <system_error>

namespace quenra {

namespace {

// ReadFile takes at most a DWORD at a time.
constexpr std::int64_t kMaxRead = 1 << 30;

} // namespace

void ContentReader::fail() {
    m_failure = std::error_code(int(::GetLastError()), std::system_category()).message();
}

ContentReader::~ContentReader() {
    if (m_handle)
        ::CloseHandle(static_cast<HANDLE>(m_handle));
}

bool ContentReader::open(const fs::NativeChar *path, bool sequential, std::int64_t expectedSize) {
    // Others may go on reading, writing or even deleting the file while it is compared. A
    // reparse point is opened itself, not followed, and then refused as not a plain file. The
    // path is the one listed, used as given.
    HANDLE h = ::CreateFileW(fs::verbatimLongPathForm(fs::NativeString(path)).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT |
                                 (sequential ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_FLAG_RANDOM_ACCESS),
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        m_missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        // A folder cannot be opened this way at all; the system's "access denied" would send
        // the user looking at permissions.
        const DWORD attributes = error == ERROR_ACCESS_DENIED
                                     ? ::GetFileAttributesW(fs::verbatimLongPathForm(path).c_str())
                                     : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            m_failure = "not a regular file";
        else
            m_failure = std::error_code(int(error), std::system_category()).message();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info))
        fail();
    else if (::GetFileType(h) != FILE_TYPE_DISK ||
             (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        m_failure = "not a regular file";
    else if (expectedSize >= 0 &&
             ((std::int64_t(info.nFileSizeHigh) << 32) | std::int64_t(info.nFileSizeLow)) != expectedSize)
        m_failure = "its size changed";
    if (!m_failure.empty()) {
        ::CloseHandle(h);
        return false;
    }
    m_handle = h;
    return true;
}

std::int64_t ContentReader::readOnce(std::int64_t offset, char *buffer, std::int64_t length) {
    OVERLAPPED at = {};
    at.Offset = DWORD(std::uint64_t(offset) & 0xffffffffu);
    at.OffsetHigh = DWORD(std::uint64_t(offset) >> 32);
    DWORD got = 0;
    if (!::ReadFile(static_cast<HANDLE>(m_handle), buffer, DWORD(std::min(length, kMaxRead)), &got, &at))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

} // namespace quenra
