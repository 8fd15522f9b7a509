#include "fs/long_path_win.h"
#include "fs/skip_rule.h"
#include "fs/walker.h"

#include <vector>

namespace quenra::fs {

namespace {

struct Level {
    HANDLE find;
    std::size_t pathLen;
    bool pending; // data already holds the entry FindFirstFileExW delivered
    WIN32_FIND_DATAW data;
};

// Every reparse point (symbolic link, junction, mount point, anything else) counts as a link:
// the walk never enters one.
EntryKind kindFromAttributes(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::Other;
    return EntryKind::File;
}

std::int64_t unixMs(const FILETIME &ft) {
    // FILETIME counts 100 ns ticks since 1601-01-01 UTC.
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;
    const std::int64_t ticks = (std::int64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (ticks - kTicksFrom1601To1970) / 10000;
}

bool isDotOrDotDot(const wchar_t *name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Opens the listing of the folder whose long form is folder. An empty folder at a volume root
// has no "." entry and reports ERROR_FILE_NOT_FOUND: that is an empty listing, not a failure.
enum class Opened { Listing, Empty, Failed };

Opened openListing(NativeString folder, Level &level) {
    if (folder.empty() || !isSeparator(folder.back()))
        folder.push_back(L'\\');
    folder.push_back(L'*');
    level.find = FindFirstFileExW(folder.c_str(), FindExInfoBasic, &level.data, FindExSearchNameMatch,
                                  nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (level.find != INVALID_HANDLE_VALUE) {
        level.pending = true;
        return Opened::Listing;
    }
    return GetLastError() == ERROR_FILE_NOT_FOUND ? Opened::Empty : Opened::Failed;
}

} // namespace

WalkResult walk(const NativeString &root, const WalkOptions &options, const WalkVisitor &visit) {
    WalkResult result;
    // Entry paths keep the form the root was given in; the system is asked with the long form,
    // which shares every suffix with it.
    NativeString path = trimTrailingSeparators(root);
    const std::size_t rootLen = path.size();
    const NativeString longRoot = longPathForm(path);
    const auto longFormOf = [&](const NativeString &p) { return longRoot + p.substr(rootLen); };

    const auto fail = [&result, &options]() {
        ++result.listingErrors;
        if (options.stopOnListingError)
            result.completed = false;
        return options.stopOnListingError;
    };

    std::vector<Level> stack;
    stack.reserve(16);
    {
        Level level{};
        level.pathLen = path.size();
        switch (openListing(longRoot, level)) {
        case Opened::Failed:
            fail();
            return result;
        case Opened::Empty:
            return result;
        case Opened::Listing:
            stack.push_back(level);
            break;
        }
    }

    while (!stack.empty()) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            result.completed = false;
            break;
        }
        Level &top = stack.back();
        if (top.pending) {
            top.pending = false;
        } else if (!FindNextFileW(top.find, &top.data)) {
            const bool failed = GetLastError() != ERROR_NO_MORE_FILES;
            FindClose(top.find);
            stack.pop_back();
            if (failed && fail())
                break;
            continue;
        }
        const WIN32_FIND_DATAW &data = top.data;
        if (isDotOrDotDot(data.cFileName))
            continue;

        path.resize(top.pathLen);
        if (path.empty() || !isSeparator(path.back()))
            path.push_back(kNativeSeparator);
        const std::size_t nameOffset = path.size();
        path.append(data.cFileName);

        const EntryKind kind = kindFromAttributes(data.dwFileAttributes);
        std::int64_t size = -1;
        std::int64_t mtime = 0;
        if (options.withMetadata && kind == EntryKind::File) {
            size = (std::int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            mtime = unixMs(data.ftLastWriteTime);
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

        Level child{};
        child.pathLen = path.size();
        const Opened opened = openListing(longFormOf(path), child);
        if (opened == Opened::Listing)
            stack.push_back(child);
        else if (opened == Opened::Failed && fail())
            break;
    }
    for (Level &level : stack)
        FindClose(level.find);
    return result;
}

} // namespace quenra::fs
