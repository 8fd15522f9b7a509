#include "duplicates/content_reader.h"

#include "fs/long_path_win.h"

#include <algorithm>

namespace quenra {

namespace {

// ReadFile takes at most a DWORD at a time.
constexpr std::int64_t kMaxRead = 1 << 30;

} // namespace

ContentReader::~ContentReader() {
    if (m_handle)
        ::CloseHandle(static_cast<HANDLE>(m_handle));
}

bool ContentReader::open(const fs::NativeString &path, bool sequential) {
    // Others may go on reading, writing or even deleting the file while it is compared. The path
    // is the one listed, used as given.
    HANDLE h = ::CreateFileW(fs::verbatimLongPathForm(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             sequential ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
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
