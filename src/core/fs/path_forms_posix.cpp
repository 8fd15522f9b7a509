/*
 * Resolves paths with lstat and realpath; when the last link is to be kept, only its folder is
 * resolved, by a second call of finalPath, and the last name is joined back as written.
 */
#include "fs/path_forms.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace quenra::fs {

NativeString finalPath(const NativeString &path, bool followLast) {
    if (path.empty())
        return {};
    if (!followLast) {
        const std::size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        struct stat st;
        // "/a/link/" leaves an empty name after its slash; like ".", ".." and a failed lstat, it
        // falls through to realpath, which resolves the whole path.
        if (!name.empty() && name != "." && name != ".." && ::lstat(path.c_str(), &st) == 0) {
            const NativeString parent = slash == std::string::npos ? std::string(".")
                                        : slash == 0               ? std::string("/")
                                                                   : path.substr(0, slash);
            const NativeString resolved = finalPath(parent, true);
            return resolved.empty() ? NativeString() : joinNative(resolved, name);
        }
    }
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer))
        return {};
    return NativeString(buffer);
}

NativeString longNames(const NativeString &path) {
    return path;
}

} // namespace quenra::fs
