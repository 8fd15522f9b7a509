/*
 * Reads a Windows drive below its file system. openLocalNtfs first asks Windows for the drive type
 * and file system name, then calls openVolume and sorts a failure into a DriveAccess value by the
 * words of its reason. openVolume opens the device, learns its sector size and passes the handle
 * to a VolumeSource, which closes it when destroyed. Reads share one buffer, so a source serves
 * one read at a time.
 */
#include "fs/ntfs/byte_source.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quenra::fs::ntfs {

namespace {

// A raw volume handle reads only whole sectors at sector-aligned offsets: reads go through an
// aligned buffer.
class VolumeSource : public ByteSource {
public:
    VolumeSource(HANDLE handle, std::uint32_t sector) : m_handle(handle), m_sector(sector) {}
    ~VolumeSource() override { CloseHandle(m_handle); }
    bool read(std::uint64_t offset, void *buffer, std::size_t length) override {
        // Widens the request to whole sectors: offset 1000, length 100 with 512-byte sectors reads
        // 512 to 1536 and copies from byte 488 of it.
        const std::uint64_t start = offset / m_sector * m_sector;
        const std::uint64_t end = (offset + length + m_sector - 1) / m_sector * m_sector;
        const std::size_t span = static_cast<std::size_t>(end - start);
        // The spare sector leaves room to move the start up to an aligned address.
        if (m_buffer.size() < span + m_sector)
            m_buffer.resize(span + m_sector);
        char *aligned = m_buffer.data() + (m_sector - reinterpret_cast<std::uintptr_t>(m_buffer.data()) % m_sector) % m_sector;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(start);
        if (!SetFilePointerEx(m_handle, at, nullptr, FILE_BEGIN))
            return false;
        std::size_t done = 0;
        while (done < span) {
            DWORD got = 0;
            // ReadFile takes a 32-bit count, and pieces of 64 MiB remain whole sectors.
            const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(span - done, 64u << 20));
            if (!ReadFile(m_handle, aligned + done, ask, &got, nullptr) || got == 0)
                return false;
            done += got;
        }
        std::memcpy(buffer, aligned + (offset - start), length);
        return true;
    }

private:
    HANDLE m_handle;
    std::uint32_t m_sector;
    std::vector<char> m_buffer;
};

} // namespace

std::unique_ptr<ByteSource> openVolume(const std::string &drive, std::string *error) {
    if (!isDriveName(drive)) {
        if (error)
            *error = "not a drive name";
        return nullptr;
    }
    // No trailing backslash: with one, the name would mean the root folder, not the volume.
    std::wstring name = L"\\\\.\\";
    name += static_cast<wchar_t>(drive[0]);
    name += L':';
    // A mounted volume is already open for writing by the system, so write sharing must be
    // allowed.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // openLocalNtfs looks for "administrator" and "not NTFS" in these reasons, so rewording
        // them changes the access it reports.
        if (error)
            *error = GetLastError() == ERROR_ACCESS_DENIED
                         ? "reading the drive's file table needs administrator rights"
                         : "the drive cannot be opened";
        return nullptr;
    }
    std::uint32_t sector = 512;
    NTFS_VOLUME_DATA_BUFFER data{};
    DWORD returned = 0;
    if (DeviceIoControl(handle, FSCTL_GET_NTFS_VOLUME_DATA, nullptr, 0, &data, sizeof data, &returned, nullptr)) {
        if (data.BytesPerSector >= 512 && data.BytesPerSector <= 4096)
            sector = data.BytesPerSector;
    } else {
        // No VolumeSource owns the handle yet, so it must be closed here.
        CloseHandle(handle);
        if (error)
            *error = "the drive is not NTFS";
        return nullptr;
    }
    return std::make_unique<VolumeSource>(handle, sector);
}

std::unique_ptr<ByteSource> openLocalNtfs(const std::string &drive, DriveAccess &access, std::string *error) {
    access = DriveAccess::notLocalNtfs;
    if (!isDriveName(drive)) {
        if (error)
            *error = "not a drive name";
        return nullptr;
    }
    // Asked first, without rights: whether raw reading is worth asking an administrator for.
    const wchar_t root[] = {static_cast<wchar_t>(drive[0]), L':', L'\\', 0};
    const UINT type = GetDriveTypeW(root);
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if ((type != DRIVE_FIXED && type != DRIVE_REMOVABLE) ||
        !GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1) ||
        std::wstring(fileSystem) != L"NTFS") {
        if (error)
            *error = "not a local NTFS drive";
        return nullptr;
    }
    // Kept apart from error, which may be null, because the reason decides access.
    std::string why;
    auto source = openVolume(drive, &why);
    if (source)
        access = DriveAccess::readable;
    else if (why.find("administrator") != std::string::npos)
        access = DriveAccess::needsRights;
    else if (why.find("not NTFS") == std::string::npos)
        access = DriveAccess::unreadable;
    // A volume that calls itself NTFS but answers no NTFS geometry (a driver that emulates one)
    // is walked as any other.
    if (error)
        *error = why;
    return source;
}

} // namespace quenra::fs::ntfs
