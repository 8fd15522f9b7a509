#include "fs/remove_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenra::fs {

namespace {

// Far below the usual limit of 1,024 descriptors, which the rest of the process shares.
constexpr std::size_t kMaxOpenFolders = 64;

constexpr const char *kChanged = "changed while being removed";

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

FileId idOf(const struct stat &st) {
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

EntryKind kindOf(const struct stat &st) {
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Directory;
    return S_ISLNK(st.st_mode) ? EntryKind::Link : EntryKind::Other;
}

// What a regular file frees when its name goes: nothing while other links keep it, else the
// blocks it holds (the one measure of space).
std::int64_t bytesFreedBy(const struct stat &st) {
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
        return 0;
    return std::int64_t(st.st_blocks) * 512;
}

// The folder holding path, as a path.
NativeString parentPathOf(const NativeString &path) {
    const std::size_t slash = path.rfind('/');
    return slash == NativeString::npos ? NativeString(".") : path.substr(0, std::max<std::size_t>(slash, 1));
}

class Remover {
public:
    Remover(const RemoveOptions &options, RemoveMode mode, NativeString path)
        : m_options(options), m_hooks(options.hooks), m_mode(mode), m_path(std::move(path)) {
        m_maxOpen = m_hooks && m_hooks->maxOpenFolders ? m_hooks->maxOpenFolders : kMaxOpenFolders;
        report.listed = mode != RemoveMode::ContentsOnly; // until the folder is open
    }
    ~Remover() {
        for (Frame &f : m_stack)
            closeFrame(f);
    }
    RemoveReport report;

    void failure(const NativeString &path, int err) { failure(path, reasonFor(err)); }
    void failure(const NativeString &path, std::string reason) {
        report.failures.push_back({path, std::move(reason)});
    }

    // Removes (or empties) name inside the folder open as parentFd; m_path ends with name.
    void run(int parentFd, const NativeString &name) {
        m_parentFd = parentFd;
        const bool contentsOnly = m_mode == RemoveMode::ContentsOnly;
        struct stat st;
        if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                failure(m_path, errno);
            return;
        }
        if (m_options.expected.known() && idOf(st) != m_options.expected) {
            failure(m_path, kChanged);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (contentsOnly)
                failure(m_path, "not a folder");
            else
                removeLeaf(parentFd, name.c_str(), st, m_path);
            return;
        }
        if (!contentsOnly && m_hooks && m_hooks->beforeOpenFolder)
            m_hooks->beforeOpenFolder(m_path);
        struct stat opened;
        int changedFrom = -1;
        const int fd = openFolder(parentFd, name.c_str(), opened, changedFrom);
        if (fd < 0) {
            const int err = errno;
            if (contentsOnly && (err == ELOOP || err == ENOTDIR))
                failure(m_path, "not a folder");
            else if (err == ELOOP || err == ENOTDIR)
                reexamine(parentFd, name.c_str(), m_path);
            else if (err != ENOENT)
                failure(m_path, err);
            return;
        }
        if (m_options.expected.known() && idOf(opened) != m_options.expected) {
            if (changedFrom >= 0)
                ::fchmod(fd, mode_t(changedFrom));
            ::close(fd);
            failure(m_path, kChanged);
            return;
        }
        struct stat parent;
        if (!contentsOnly &&
            (::fstat(parentFd, &parent) != 0 ||
             deviceOf(opened, fd, m_path) != deviceOf(parent, parentFd, parentPathOf(m_path)))) {
            ::close(fd);
            failure(m_path, "another file system");
            return;
        }
        push(fd, opened, m_path.size() - name.size(), contentsOnly, changedFrom);
        report.listed = !m_stack.empty();
        loop();
        // The folder holding the entry is not part of what was chosen: its mode is given back.
        if (m_parentMode >= 0)
            ::fchmod(parentFd, mode_t(m_parentMode));
    }

private:
    struct Frame {
        DIR *dir = nullptr;         // null while closed to keep within the bound of open folders
        std::size_t pathLength = 0; // the frame's path is the first pathLength characters of m_path
        std::size_t nameOffset = 0; // and its name starts here
        FileId id;
        std::uint64_t device = 0; // as the file system check sees it
        std::size_t failuresBefore = 0;
        bool kept = false; // the folder being emptied; its direct entries are the top ones
        bool madeWritable = false;
        // Set when this removal changed the folder's mode: the mode it had, given back if the
        // folder stays (the folder being emptied always does).
        int originalMode = -1;
        std::vector<NativeString> leftBehind; // names that stay; not tried again after a re-open
    };

    NativeStringView nameOf(const Frame &f) const {
        return NativeStringView(m_path).substr(f.nameOffset, f.pathLength - f.nameOffset);
    }
    int fdOf(std::size_t index) const { return index == 0 ? m_parentFd : ::dirfd(m_stack[index - 1].dir); }

    // An entry of the frame on top of the stack stays: not tried again, and counted if it is a
    // top entry.
    void leave(NativeStringView name, bool failed) {
        Frame &f = m_stack.back();
        f.leftBehind.emplace_back(name);
        if (f.kept && failed)
            ++report.topFailed;
    }

    static void closeFrame(Frame &f) {
        if (f.dir)
            ::closedir(f.dir);
        f.dir = nullptr;
    }

    std::uint64_t deviceOf(const struct stat &st, int fd, const NativeString &path) const {
        std::uint64_t device = std::uint64_t(st.st_dev);
        // A bind mount keeps its file system's device number; its mount id tells it apart.
        struct statx sx;
        if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) == 0 &&
            (sx.stx_mask & STATX_MNT_ID))
            device = (device << 32) ^ std::uint64_t(sx.stx_mnt_id);
        return m_hooks && m_hooks->deviceOf ? m_hooks->deviceOf(path, device) : device;
    }

    void push(int fd, const struct stat &st, std::size_t nameOffset, bool kept, int changedFrom) {
        Frame f;
        f.dir = ::fdopendir(fd);
        if (!f.dir) {
            failure(m_path, errno);
            if (changedFrom >= 0)
                ::fchmod(fd, mode_t(changedFrom));
            ::close(fd);
            if (kept)
                report.listed = false;
            return;
        }
        f.pathLength = m_path.size();
        f.nameOffset = nameOffset;
        f.id = idOf(st);
        f.device = deviceOf(st, fd, m_path);
        f.failuresBefore = report.failures.size();
        f.kept = kept;
        f.originalMode = changedFrom;
        m_stack.push_back(std::move(f));
        if (++m_open > m_maxOpen) {
            // Close the deepest-down open folder; it is opened again by name when its turn comes.
            for (Frame &open : m_stack)
                if (open.dir) {
                    closeFrame(open);
                    --m_open;
                    break;
                }
        }
    }

    void loop() {
        while (!m_stack.empty()) {
            if (!ensureOpen())
                continue;
            Frame &f = m_stack.back();
            errno = 0;
            const struct dirent *de = ::readdir(f.dir);
            if (!de) {
                if (errno != 0) {
                    failure(m_path.substr(0, f.pathLength), errno);
                    if (f.kept)
                        report.listed = false;
                }
                finishFrame();
                continue;
            }
            const char *name = de->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (std::find(f.leftBehind.begin(), f.leftBehind.end(), name) != f.leftBehind.end())
                continue;
            m_path.resize(f.pathLength);
            const std::size_t nameOffset = m_path.size() + (m_path.empty() || m_path.back() != '/' ? 1 : 0);
            m_path = joinNative(m_path, name);
            removeChild(name, nameOffset);
        }
    }

    // Removes the entry name of the folder on top of the stack; m_path is the entry's path.
    void removeChild(const char *name, std::size_t nameOffset) {
        Frame &f = m_stack.back();
        const int fd = ::dirfd(f.dir);
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) { // vanished on its own: nothing to do
                failure(m_path, errno);
                leave(name, true);
            }
            return;
        }
        if (f.kept && m_options.keep && m_options.keep(name, kindOf(st))) {
            leave(name, false);
            return;
        }
        // A folder without write permission cannot lose entries; we own it, so open it up.
        if (!f.madeWritable && ::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
            makeWritable(fd, f.originalMode);
            f.madeWritable = true;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (!removeLeaf(fd, name, st, m_path))
                leave(name, true);
            else if (f.kept)
                ++report.topRemoved;
            return;
        }
        if (m_hooks && m_hooks->beforeOpenFolder)
            m_hooks->beforeOpenFolder(m_path);
        struct stat opened;
        int changedFrom = -1;
        const int child = openFolder(fd, name, opened, changedFrom);
        if (child < 0) {
            const int err = errno;
            bool removed = false;
            if (err == ELOOP || err == ENOTDIR)
                removed = reexamine(fd, name, m_path);
            else if (err != ENOENT)
                failure(m_path, err);
            else
                return;
            if (!removed)
                leave(name, true);
            else if (f.kept)
                ++report.topRemoved;
            return;
        }
        if (deviceOf(opened, child, m_path) != f.device) {
            if (changedFrom >= 0)
                ::fchmod(child, mode_t(changedFrom));
            ::close(child);
            failure(m_path, "another file system");
            leave(name, true);
            return;
        }
        push(child, opened, nameOffset, false, changedFrom);
    }

    // A folder swapped for a link or a file since it was examined: that is removed, never what
    // it points at. A second surprise is reported rather than chased.
    bool reexamine(int parentFd, const char *name, const NativeString &path) {
        struct stat st;
        if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return true;
            failure(path, errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            failure(path, kChanged);
            return false;
        }
        return removeLeaf(parentFd, name, st, path);
    }

    // True when the entry is gone.
    bool removeLeaf(int parentFd, const char *name, const struct stat &st, const NativeString &path) {
        if (::unlinkat(parentFd, name, 0) == 0) {
            ++report.entriesRemoved;
            const std::int64_t bytes = bytesFreedBy(st);
            report.bytesRemoved += bytes;
            if (m_options.live) {
                m_options.live->entries.fetch_add(1, std::memory_order_relaxed);
                m_options.live->bytes.fetch_add(bytes, std::memory_order_relaxed);
            }
            return true;
        }
        if (errno == ENOENT)
            return true;
        failure(path, errno);
        return false;
    }

    // The frame on top has been read to its end: remove its folder unless something in it stayed.
    void finishFrame() {
        Frame done = std::move(m_stack.back());
        m_stack.pop_back();
        // Held past the close, to give a changed mode back should the folder stay.
        const int held = done.originalMode >= 0 && done.dir ? ::dup(::dirfd(done.dir)) : -1;
        const auto giveModeBack = [&done, held] {
            if (held >= 0) {
                ::fchmod(held, mode_t(done.originalMode));
                ::close(held);
            }
        };
        if (done.dir) {
            closeFrame(done);
            --m_open;
        }
        if (done.kept) {
            giveModeBack();
            return;
        }
        const NativeString path = m_path.substr(0, done.pathLength);
        const NativeString name(nameOf(done));
        m_path.resize(m_stack.empty() ? m_path.size() : m_stack.back().pathLength);
        const bool clean = report.failures.size() == done.failuresBefore;
        if (!m_stack.empty() && !ensureOpen()) {
            return; // the parent itself changed; that is reported
        }
        bool removed = false;
        if (clean) {
            const int parentFd = fdOf(m_stack.size());
            removed = ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
            if (!removed && (errno == EACCES || errno == EPERM))
                removed = makeWritable(parentFd, m_stack.empty() ? m_parentMode : m_stack.back().originalMode) &&
                          ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0;
            if (removed) {
                ++report.entriesRemoved;
                if (m_options.live)
                    m_options.live->entries.fetch_add(1, std::memory_order_relaxed);
            } else if (errno == ENOENT)
                removed = true;
            else
                failure(path, errno);
        }
        if (removed && held >= 0)
            ::close(held);
        else
            giveModeBack();
        if (m_stack.empty())
            return;
        if (!removed)
            leave(name, true);
        else if (m_stack.back().kept)
            ++report.topRemoved;
    }

    // Makes sure the frame on top has its folder open, opening it again by name from the nearest
    // open folder below it, without following links, and checking each is still the folder that
    // was entered. False when one was not: it is reported and dropped with everything above it.
    bool ensureOpen() {
        if (m_stack.back().dir)
            return true;
        std::size_t first = m_stack.size() - 1;
        while (first > 0 && !m_stack[first - 1].dir)
            --first;
        const std::size_t keepFrom = m_stack.size() > m_maxOpen ? m_stack.size() - m_maxOpen : 0;
        for (std::size_t i = first; i < m_stack.size(); ++i) {
            Frame &f = m_stack[i];
            const NativeString name(nameOf(f));
            const int fd = ::openat(fdOf(i), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st;
            const bool same = fd >= 0 && ::fstat(fd, &st) == 0 && idOf(st) == f.id;
            if (same)
                f.dir = ::fdopendir(fd);
            if (!f.dir) {
                if (fd >= 0)
                    ::close(fd);
                failure(m_path.substr(0, f.pathLength), kChanged);
                // Drop this frame and everything above; the one below learns the name stays.
                while (m_stack.size() > i) {
                    closeFrame(m_stack.back());
                    m_stack.pop_back();
                }
                if (!m_stack.empty()) {
                    m_path.resize(m_stack.back().pathLength);
                    leave(name, true);
                }
                recountOpen();
                return false;
            }
            ++m_open;
            // Only the folders that will soon be read stay open; the others served as steps.
            if (i > first && i - 1 < keepFrom) {
                closeFrame(m_stack[i - 1]);
                --m_open;
            }
        }
        return true;
    }

    void recountOpen() {
        m_open =
            std::size_t(std::count_if(m_stack.begin(), m_stack.end(), [](const Frame &f) { return f.dir; }));
    }

    // Opens the folder name inside parentFd without following a link, and reads its status.
    // changedFrom is set to the folder's former mode when access had to be granted.
    static int openFolder(int parentFd, const char *name, struct stat &st, int &changedFrom) {
        int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) {
            // An unreadable folder of ours: grant ourselves access without following a link.
            const int pathFd = ::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (pathFd < 0)
                return -1;
            struct stat before;
            const std::string viaProc = "/proc/self/fd/" + std::to_string(pathFd);
            const bool granted = ::fstat(pathFd, &before) == 0 && ::chmod(viaProc.c_str(), S_IRWXU) == 0;
            if (granted)
                changedFrom = int(before.st_mode & 07777);
            fd = granted ? ::openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            const int saved = granted ? errno : EACCES;
            ::close(pathFd);
            errno = saved;
        }
        if (fd >= 0 && ::fstat(fd, &st) != 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return -1;
        }
        return fd;
    }

    // Opens the folder up for us; originalMode keeps the mode it had before the first change.
    static bool makeWritable(int fd, int &originalMode) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU) != 0)
            return false;
        if (originalMode < 0)
            originalMode = int(st.st_mode & 07777);
        return true;
    }

    const RemoveOptions &m_options;
    const RemoveHooks *m_hooks;
    RemoveMode m_mode;
    NativeString m_path; // the path of the entry being worked on
    int m_parentFd = -1;
    int m_parentMode = -1; // the mode of the folder holding the entry, when this removal changed it
    std::vector<Frame> m_stack;
    std::size_t m_open = 0;
    std::size_t m_maxOpen = kMaxOpenFolders;
};

// Splits path into its folder and final name and opens the folder: normally, as the caller chose
// it, or without following a final link when the folder's identity is to be checked.
bool openParent(const NativeString &path, bool noFollow, int &parentFd, NativeString &name) {
    const std::size_t slash = path.rfind('/');
    name = slash == NativeString::npos ? path : path.substr(slash + 1);
    parentFd =
        ::open(parentPathOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    return parentFd >= 0 && !name.empty() && name != "." && name != "..";
}

} // namespace

RemoveReport removeNative(const NativeString &given, RemoveMode mode, const RemoveOptions &options) {
    NativeString path = given;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    Remover remover(options, mode, path);
    int parentFd = -1;
    NativeString name;
    const bool checkParent = options.expectedParent.known();
    if (options.hooks && options.hooks->beforeOpenFolder)
        options.hooks->beforeOpenFolder(parentPathOf(path));
    if (!openParent(path, checkParent, parentFd, name)) {
        const int err = parentFd < 0 ? errno : EINVAL;
        if (parentFd >= 0)
            ::close(parentFd);
        if (err == ELOOP || err == ENOTDIR)
            remover.failure(path, kChanged);
        else if (err != ENOENT)
            remover.failure(path, err);
        return remover.report;
    }
    struct stat parent;
    if (checkParent && (::fstat(parentFd, &parent) != 0 || idOf(parent) != options.expectedParent))
        remover.failure(path, kChanged);
    else
        remover.run(parentFd, name);
    ::close(parentFd);
    return remover.report;
}

} // namespace quenra::fs
