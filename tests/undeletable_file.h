#pragma once

// A file that deletion cannot remove while this object lives, whoever runs the tests: permission
// bits do not stop root, and our deletion opens up folders it owns. Linux marks the file
// immutable (needs CAP_LINUX_IMMUTABLE and a file system that keeps the flag); Windows keeps it
// open without delete sharing. ok() is false where neither is possible.

#include <QString>

#ifdef _WIN32
#include <windows.h>
#else
#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace quenra::test {

class UndeletableFile {
public:
    explicit UndeletableFile(const QString &path) : m_path(path) {
#ifdef _WIN32
        // Opened here rather than through QFile, whose sharing flags are its own affair: others
        // may read and write it, nobody may open it for deleting or renaming.
        m_handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        m_ok = m_handle != INVALID_HANDLE_VALUE;
#else
        m_ok = setImmutable(true);
#endif
    }
    ~UndeletableFile() {
#ifdef _WIN32
        if (m_ok)
            ::CloseHandle(m_handle);
#else
        if (m_ok)
            setImmutable(false);
#endif
    }
    UndeletableFile(const UndeletableFile &) = delete;
    UndeletableFile &operator=(const UndeletableFile &) = delete;

    bool ok() const {
        return m_ok;
    }
    static const char *whyNot() {
        return "cannot make a file undeletable here (needs root for the immutable flag, on a file "
               "system that supports it)";
    }

private:
#ifndef _WIN32
    bool setImmutable(bool on) const {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
#else
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#endif
    QString m_path;
    bool m_ok = false;
};

} // namespace quenra::test
