#include "fs/skip_rule.h"
#include "fs/walker.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quenra::fs {

namespace {

struct Level {
    DIR *dir;
    std::size_t pathLen;
};

EntryKind kindFromMode(mode_t mode) {
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Directory;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    return EntryKind::Other;
}

std::int64_t mtimeMs(const struct stat &st) {
    return std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

} // namespace

WalkResult walk(const NativeString &root, const WalkOptions &options, const WalkVisitor &visit) {
    WalkResult result;
    NativeString path = root;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();

    const auto fail = [&result, &options]() {
        ++result.listingErrors;
        if (options.stopOnListingError)
            result.completed = false;
        return options.stopOnListingError;
    };

    int rootFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *rootDir = rootFd >= 0 ? ::fdopendir(rootFd) : nullptr;
    if (!rootDir) {
        if (rootFd >= 0)
            ::close(rootFd);
        fail();
        return result;
    }

    std::vector<Level> stack;
    stack.push_back({rootDir, path.size()});
    while (!stack.empty()) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            result.completed = false;
            break;
        }
        Level &top = stack.back();
        errno = 0;
        struct dirent *de = ::readdir(top.dir);
        if (!de) {
            const bool failed = errno != 0;
            ::closedir(top.dir);
            stack.pop_back();
            if (failed && fail())
                break;
            continue;
        }
        const char *name = de->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;

        const int dirFd = ::dirfd(top.dir);
        path.resize(top.pathLen);
        if (path.empty() || path.back() != '/')
            path.push_back('/');
        const std::size_t nameOffset = path.size();
        path.append(name);

        EntryKind kind = EntryKind::Other;
        bool haveStat = false;
        struct stat st;
        switch (de->d_type) {
        case DT_REG: kind = EntryKind::File; break;
        case DT_DIR: kind = EntryKind::Directory; break;
        case DT_LNK: kind = EntryKind::Link; break;
        case DT_UNKNOWN:
            if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                haveStat = true;
                kind = kindFromMode(st.st_mode);
            }
            break;
        default: break;
        }

        std::int64_t size = -1;
        std::int64_t mtime = 0;
        if (options.withMetadata && kind == EntryKind::File &&
            (haveStat || ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) &&
            S_ISREG(st.st_mode)) {
            size = std::int64_t(st.st_size);
            mtime = mtimeMs(st);
        }

        ++result.entries;
        const WalkEntry entry{path, nameOffset, kind, int(stack.size()) - 1, size, mtime};
        const WalkAction action = visit(entry);
        if (action == WalkAction::Stop) {
            result.completed = false;
            break;
        }
        if (kind != EntryKind::Directory || action == WalkAction::SkipChildren ||
            (options.skip && options.skip->skips(entry.name())))
            continue;

        // O_NOFOLLOW: a folder swapped for a link since it was listed is not entered.
        const int childFd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR *child = childFd >= 0 ? ::fdopendir(childFd) : nullptr;
        if (!child) {
            if (childFd >= 0)
                ::close(childFd);
            if (fail())
                break;
            continue;
        }
        stack.push_back({child, path.size()});
    }
    for (Level &level : stack)
        ::closedir(level.dir);
    return result;
}

} // namespace quenra::fs
