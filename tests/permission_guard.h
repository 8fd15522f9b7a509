#pragma once

// Tests of unreadable files and folders. Root reads everything whatever the mode says, so when
// the tests run as root they first give up that power for this process: the capabilities are
// dropped on the calling thread and from its bounding set, and threads and child processes
// started afterwards inherit the loss.

#include <QDir>
#include <QFile>
#include <QString>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quenra::test {

inline void dropPermissionOverride() {
#ifdef __linux__
    if (::geteuid() != 0)
        return;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    ::syscall(SYS_capset, &header, data);
#endif
}

// Takes every permission from path (a file, or a folder that holds something); true when this
// process can then no longer read it.
inline bool makeUnreadable(const QString &path) {
    const bool folder = QDir(path).exists();
    if (!QFile::setPermissions(path, QFileDevice::Permissions()))
        return false;
    if (folder)
        return QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
    QFile probe(path);
    return !probe.open(QIODevice::ReadOnly);
}

inline void makeReadable(const QString &path) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace quenra::test
