/*
 * Deletes entries relative to open folder descriptors, so only the folder holding the top entry is
 * resolved by path. removeNative opens that folder, then Remover works depth first: removeEntry
 * stats a name without following links, unlinks whatever is not a directory, and has
 * removeContents empty a directory before removing it. Failures gather in one report, and a folder
 * whose contents added any is left in place. Entries that vanish meanwhile are passed over without
 * a failure.
 */
#include "fs/remove_tree.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenra::fs {

namespace {

std::string reasonFor(int err) {
    switch (err) {
    case EBUSY:
    case ETXTBSY: return "in use";
    case EACCES:
    case EPERM:
    case EROFS: return "access denied";
    case ENOENT: return "not found";
    default: return std::strerror(err);
    }
}

class Remover {
public:
    Remover(const RemoveHooks *hooks) : m_hooks(hooks) {}
    RemoveReport report;

    void failure(const NativeString &path, int err) { report.failures.push_back({path, reasonFor(err)}); }

    // Removes the entry `name` of the folder open as parentFd; path is its full path.
    void removeEntry(int parentFd, const char *name, const NativeString &path) {
        struct stat st;
        if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) // vanished on its own: nothing to do
                failure(path, errno);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            // With flag 0 unlinkat refuses a directory, so a folder that took this name after the
            // stat is reported, not removed. A link is unlinked itself; its target is untouched.
            if (::unlinkat(parentFd, name, 0) == 0) {
                ++report.entriesRemoved;
                if (S_ISREG(st.st_mode))
                    report.bytesRemoved += std::int64_t(st.st_size);
            } else if (errno != ENOENT) {
                failure(path, errno);
            }
            return;
        }
        if (m_hooks && m_hooks->beforeOpenFolder)
            m_hooks->beforeOpenFolder(path);
        int fd = openFolder(parentFd, name);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOTDIR) {
                // Swapped for a link or a file since it was examined: remove that, not its target.
                removeEntry(parentFd, name, path);
                return;
            }
            if (errno != ENOENT)
                failure(path, errno);
            return;
        }
        // The report is shared by the whole run, so only growth counts: with 2 failures before and
        // 3 after, something inside stayed and the folder cannot be removed.
        const std::size_t before = report.failures.size();
        removeContents(fd, path);
        ::close(fd);
        if (report.failures.size() != before)
            return; // the folder is not empty; its failures say why
        if (::unlinkat(parentFd, name, AT_REMOVEDIR) == 0) {
            ++report.entriesRemoved;
        } else if (errno == EACCES || errno == EPERM) {
            // Removing a name needs write access to the folder that holds it, not to the entry, so
            // the parent is opened up and the removal tried once more.
            if (makeWritable(parentFd) && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0)
                ++report.entriesRemoved;
            else
                failure(path, errno);
        } else if (errno != ENOENT) {
            failure(path, errno);
        }
    }

    void removeContents(int fd, const NativeString &path, bool keepLinks = false) {
        // closedir closes the descriptor it was given, so the listing gets a duplicate and fd
        // stays open for the calls below and for the caller to close.
        const int listFd = ::dup(fd);
        DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            failure(path, errno);
            return;
        }
        // Set after the first attempt whether or not it worked, so the mode is changed at most
        // once per listing.
        bool madeWritable = false;
        NativeString child;
        while (true) {
            // readdir returns null both at the end and on an error; only errno tells them apart,
            // and the removals in this loop may have left it set.
            errno = 0;
            struct dirent *de = ::readdir(dir);
            if (!de) {
                if (errno != 0)
                    failure(path, errno);
                break;
            }
            const char *name = de->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            // Applies to direct entries only: removeEntry calls removeContents without keepLinks,
            // so links deeper down are removed.
            if (keepLinks && isLink(fd, name, de->d_type))
                continue;
            child = joinNative(path, name);
            // A folder without write permission cannot lose entries; we own it, so open it up.
            if (!madeWritable && ::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
                makeWritable(fd);
                madeWritable = true;
            }
            removeEntry(fd, name, child);
        }
        ::closedir(dir);
    }

private:
    static int openFolder(int parentFd, const char *name) {
        int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != EACCES)
            return fd;
        // An unreadable folder of ours: grant ourselves access without following a link.
        int pathFd = ::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (pathFd < 0)
            return -1;
        // fchmod does not work on an O_PATH descriptor, but chmod through its /proc entry reaches
        // the very folder it holds, whatever the name now points to. Opening "." from it then
        // stays on that folder too.
        const std::string viaProc = "/proc/self/fd/" + std::to_string(pathFd);
        const bool granted = ::chmod(viaProc.c_str(), S_IRWXU) == 0;
        fd = granted ? ::openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        // Kept because close may overwrite errno, which removeEntry reads to tell a swap from a
        // real failure.
        const int saved = granted ? errno : EACCES;
        ::close(pathFd);
        errno = saved;
        return fd;
    }

    static bool isLink(int fd, const char *name, unsigned char type) {
        // Some file systems do not fill in the type and give DT_UNKNOWN; only then is a stat
        // needed.
        if (type != DT_UNKNOWN)
            return type == DT_LNK;
        struct stat st;
        return ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    }

    static bool makeWritable(int fd) {
        struct stat st;
        // Keeps the permission bits and adds the owner's three: 0555 becomes 0755. The mask drops
        // the file type bits that st_mode also holds.
        return ::fstat(fd, &st) == 0 && ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU) == 0;
    }

    const RemoveHooks *m_hooks;
};

// Splits path into its folder and final name, opening the folder normally: the caller chose it.
bool openParent(const NativeString &path, int &parentFd, NativeString &name) {
    NativeString trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    // "/a/b//" gives "/a" and "b", "/x" gives "/" and "x", and a bare "x" gives "." and "x". For
    // "/" the name comes out empty and is refused below.
    const NativeString parent = slash == NativeString::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
    name = slash == NativeString::npos ? trimmed : trimmed.substr(slash + 1);
    parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return parentFd >= 0 && !name.empty() && name != "." && name != "..";
}

} // namespace

RemoveReport removeNative(const NativeString &path, RemoveMode mode, const RemoveHooks *hooks) {
    Remover remover(hooks);
    int parentFd = -1;
    NativeString name;
    if (!openParent(path, parentFd, name)) {
        // openParent can fail with the folder open, when the name is empty, "." or ".."; errno
        // says nothing then, so EINVAL stands in and the descriptor is closed here.
        const int err = parentFd < 0 ? errno : EINVAL;
        if (parentFd >= 0)
            ::close(parentFd);
        if (err != ENOENT)
            remover.failure(path, err);
        return remover.report;
    }
    if (mode == RemoveMode::Entry) {
        remover.removeEntry(parentFd, name.c_str(), path);
    } else {
        const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            remover.removeContents(fd, path, mode == RemoveMode::ContentsExceptLinks);
            ::close(fd);
        } else if (errno == ELOOP || errno == ENOTDIR) {
            remover.report.failures.push_back({path, "not a folder"});
        } else if (errno != ENOENT) {
            remover.failure(path, errno);
        }
    }
    ::close(parentFd);
    return remover.report;
}

} // namespace quenra::fs
