#include "fs/long_path_win.h"
#include "fs/remove_tree.h"

#include <winternl.h>

#include <algorithm>
#include <memory>

// Exported by ntdll but declared only in the driver kit headers.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                               PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock,
                                               PVOID FileInformation, ULONG Length,
                                               FILE_INFORMATION_CLASS FileInformationClass,
                                               BOOLEAN ReturnSingleEntry, PUNICODE_STRING FileName,
                                               BOOLEAN RestartScan);

namespace quenra::fs {

namespace {

constexpr NTSTATUS kStatusAccessDenied = NTSTATUS(0xC0000022L);
constexpr NTSTATUS kStatusSharingViolation = NTSTATUS(0xC0000043L);
constexpr NTSTATUS kStatusObjectNameNotFound = NTSTATUS(0xC0000034L);
constexpr NTSTATUS kStatusObjectPathNotFound = NTSTATUS(0xC000003AL);
constexpr NTSTATUS kStatusDeletePending = NTSTATUS(0xC0000056L);
constexpr NTSTATUS kStatusFileIsADirectory = NTSTATUS(0xC00000BAL);
constexpr NTSTATUS kStatusNotADirectory = NTSTATUS(0xC0000103L);
constexpr NTSTATUS kStatusNoSuchFile = NTSTATUS(0xC000000FL);
constexpr NTSTATUS kStatusNoMoreFiles = NTSTATUS(0x80000006L);

// An information class by number: the SDK's winternl.h does not name it.
constexpr auto kFileIdBothDirectoryInformation = FILE_INFORMATION_CLASS(37);

// Warnings (0x8...) are negative as well as errors (0xC...), so kStatusNoMoreFiles does not count
// as success.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// The SDK's value; some headers hide it behind version checks that cannot be met.
constexpr auto kFileDispositionInfoEx = FILE_INFO_BY_HANDLE_CLASS(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;
struct DispositionInfoEx {
    DWORD Flags;
};

// The attributes carried over when deleteByHandle rewrites them. Others, such as the directory or
// reparse point bit, describe what the entry is and are not set this way.
constexpr DWORD kSettableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Statuses that mean there is nothing left to do. A delete-pending entry still has its name but
// goes when its last handle is closed.
bool isGone(NTSTATUS status) {
    return status == kStatusObjectNameNotFound || status == kStatusObjectPathNotFound ||
           status == kStatusDeletePending || status == kStatusNoSuchFile;
}

// The same test for Win32 codes. The overloads differ only in signedness (NTSTATUS is a long,
// DWORD an unsigned long), so the argument's type decides which set of codes is used.
bool isGone(DWORD err) {
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_DELETE_PENDING;
}

std::string systemMessage(DWORD err) {
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in text, hence the
    // cast; it must be released with LocalFree.
    const DWORD len = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, err, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string out;
    if (len > 0 && text) {
        // The first call measures, the second converts. Passing len instead of -1 keeps a
        // terminating null out of the string.
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(len), nullptr, 0, nullptr, nullptr);
        out.resize(std::size_t(bytes > 0 ? bytes : 0));
        if (bytes > 0)
            WideCharToMultiByte(CP_UTF8, 0, text, int(len), out.data(), bytes, nullptr, nullptr);
    }
    if (text)
        LocalFree(text);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied". If nothing remains, the bare code is given.
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "error " + std::to_string(err) : out;
}

std::string reasonFor(DWORD err) {
    switch (err) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_BUSY:
        return "in use";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return "access denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "not found";
    default:
        return systemMessage(err);
    }
}

// What the parent's listing says about one entry.
struct Examined {
    DWORD attributes = 0;
    LONGLONG fileId = 0; // 0 where the file system gives none
    bool isFolder() const {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    EntryKind kind() const {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return EntryKind::Link;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::File;
    }
};

class Handle {
public:
    Handle() = default;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return m_h; }
    HANDLE *out() {
        reset();
        return &m_h;
    }
    Handle(Handle &&other) noexcept : m_h(other.m_h) { other.m_h = nullptr; }
    Handle &operator=(Handle &&other) noexcept {
        if (this != &other) {
            reset();
            m_h = other.m_h;
            other.m_h = nullptr;
        }
        return *this;
    }
    void reset() {
        if (m_h && m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = nullptr;
    }

private:
    HANDLE m_h = nullptr;
};

// Opens name inside the folder open as parent. FILE_OPEN_REPARSE_POINT: a link opens as
// itself, never as its target.
NTSTATUS openRelative(HANDLE parent, NativeStringView name, ACCESS_MASK access, ULONG options, Handle &out) {
    UNICODE_STRING uname;
    uname.Buffer = const_cast<wchar_t *>(name.data());
    // Counted in bytes, without a terminator: "abc" gives 6. That lets name be a view into a
    // listing buffer.
    uname.Length = USHORT(name.size() * sizeof(wchar_t));
    uname.MaximumLength = uname.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &uname, OBJ_CASE_INSENSITIVE, parent, nullptr);
    IO_STATUS_BLOCK io{};
    // The native call takes the name literally, so trailing dots or blanks are not dropped as in
    // Win32 paths. SYNCHRONIZE is required by the synchronous option, and sharing everything,
    // delete included, lets these handles coexist with each other. FILE_OPEN never creates an
    // entry.
    return NtCreateFile(out.out(), access | SYNCHRONIZE, &attributes, &io, nullptr, 0,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                        options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT |
                            FILE_OPEN_FOR_BACKUP_INTENT,
                        nullptr, 0);
}

// Looks name up in the listing of parent. Returns STATUS_SUCCESS, a "gone" status or a failure.
NTSTATUS examine(HANDLE parent, NativeStringView name, Examined &out) {
    // A fresh handle: the pattern of a listing is fixed by its first query.
    Handle listing;
    NTSTATUS status = openRelative(parent, {}, FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, listing);
    if (!succeeded(status))
        return status;
    alignas(LONGLONG) unsigned char buffer[sizeof(FILE_ID_BOTH_DIR_INFO) + MAX_PATH * sizeof(wchar_t)];
    UNICODE_STRING pattern;
    pattern.Buffer = const_cast<wchar_t *>(name.data());
    pattern.Length = USHORT(name.size() * sizeof(wchar_t));
    pattern.MaximumLength = pattern.Length;
    // Some systems match a pattern loosely ("weird." also finds "weird"): only the exact name,
    // in any case, counts.
    for (BOOLEAN first = TRUE;; first = FALSE) {
        IO_STATUS_BLOCK io{};
        status = NtQueryDirectoryFile(listing.get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                      kFileIdBothDirectoryInformation, TRUE, &pattern, first);
        if (status == kStatusNoMoreFiles)
            return kStatusObjectNameNotFound;
        if (!succeeded(status))
            return status;
        const auto *info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(buffer);
        if (CompareStringOrdinal(info->FileName, int(info->FileNameLength / sizeof(wchar_t)), name.data(),
                                 int(name.size()), TRUE) == CSTR_EQUAL) {
            out.attributes = info->FileAttributes;
            out.fileId = info->FileId.QuadPart;
            return status;
        }
    }
}

// On failure the result has every bit set, so callers must compare it with INVALID_FILE_ATTRIBUTES
// before testing single bits.
DWORD handleAttributes(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ? tag.FileAttributes
                                                                                   : INVALID_FILE_ATTRIBUTES;
}

// The volume serial number and file index of the open entry, as statNoFollow reports them.
FileId idOf(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return {};
    return {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

constexpr const char *kChanged = "changed while being removed";

// Marks the open entry for deletion. POSIX semantics free the name at once even while others
// hold the file open; where the system lacks them, a plain disposition does when the last
// handle closes, after clearing the read-only attribute it would refuse. posix tells which.
DWORD deleteByHandle(HANDLE h, DWORD attributes, bool tryPosix, bool &posix) {
    DispositionInfoEx ex{kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly};
    posix = tryPosix && SetFileInformationByHandle(h, kFileDispositionInfoEx, &ex, sizeof ex);
    if (posix)
        return ERROR_SUCCESS;
    bool clearedReadOnly = false;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes & kSettableAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
        if (basic.FileAttributes == 0)
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        clearedReadOnly = SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition))
        return ERROR_SUCCESS;
    const DWORD err = GetLastError();
    if (clearedReadOnly) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes & kSettableAttributes;
        SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    }
    return err;
}

// What a file frees when its name goes: nothing while other links keep it, else the clusters
// it holds (the one measure of space).
std::int64_t bytesFreedBy(HANDLE h) {
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) ||
        standard.NumberOfLinks > 1)
        return 0;
    return standard.AllocationSize.QuadPart;
}

class Remover {
public:
    Remover(const RemoveOptions &options, RemoveMode mode, NativeString path)
        : m_options(options), m_hooks(options.hooks), m_mode(mode), m_path(std::move(path)) {
        report.listed = mode != RemoveMode::ContentsOnly; // until the folder is open
    }
    RemoveReport report;

    void failure(const NativeString &path, DWORD err) { failure(path, reasonFor(err)); }
    void failure(const NativeString &path, NTSTATUS status) { failure(path, RtlNtStatusToDosError(status)); }
    void failure(const NativeString &path, std::string reason) {
        report.failures.push_back({path, std::move(reason)});
    }

    // Removes (or empties) name inside the folder open as parent, as its listing described it;
    // m_path ends with name.
    void run(HANDLE parent, const NativeString &name, const Examined &seen) {
        m_parent = parent;
        m_parentId = idOf(parent);
        const bool contentsOnly = m_mode == RemoveMode::ContentsOnly;
        if (!seen.isFolder()) {
            if (contentsOnly)
                failure(m_path, "not a folder");
            else
                removeLeaf(parent, name, seen, false);
            return;
        }
        if (!enter(parent, name, m_path.size() - name.size(), seen, contentsOnly, false))
            return;
        report.listed = true;
        loop();
    }

private:
    struct Pending {
        NativeString name;
        Examined seen;
    };
    struct Frame {
        Handle folder;
        std::size_t pathLength = 0; // the frame's path is the first pathLength characters of m_path
        std::size_t nameOffset = 0; // and its name starts here
        DWORD attributes = 0;
        std::uint64_t volume = 0;
        DWORD cannotDelete = ERROR_SUCCESS; // why the folder could only be opened to be emptied
        bool kept = false;                  // the folder being emptied; its entries are the top ones
        bool restart = true;                // the next query is the listing's first
        bool exhausted = false;
        std::size_t failuresBefore = 0;
        // What the last query listed and is still to be done: at most one query's worth per
        // level, so memory follows the tree's width, not a buffer per level.
        std::vector<Pending> pending;
        std::size_t next = 0;
    };

    NativeStringView nameOf(const Frame &f) const {
        return NativeStringView(m_path).substr(f.nameOffset, f.pathLength - f.nameOffset);
    }

    std::uint64_t deviceOf(const NativeString &path, std::uint64_t volume) const {
        return m_hooks && m_hooks->deviceOf ? m_hooks->deviceOf(path, volume) : volume;
    }

    // The entry at the top of the stack's current folder stays.
    void leave(bool failed) {
        if (failed && !m_stack.empty() && m_stack.back().kept)
            ++report.topFailed;
    }
    void settled(bool removed) {
        if (!removed)
            leave(true);
        else if (!m_stack.empty() && m_stack.back().kept)
            ++report.topRemoved;
    }

    // Opens the folder name of parent as seen and pushes it. False when it was not entered; a
    // failure says why unless it is gone or was removed as what it turned into.
    bool enter(HANDLE parent, NativeStringView name, std::size_t nameOffset, const Examined &seen, bool kept,
               bool reexamined) {
        if (!kept && m_hooks && m_hooks->beforeOpenFolder)
            m_hooks->beforeOpenFolder(m_path);
        Frame f;
        constexpr ACCESS_MASK kList = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
        // A folder that stays is never opened for deletion.
        NTSTATUS status = openRelative(parent, name, kept ? kList : kList | DELETE | FILE_WRITE_ATTRIBUTES,
                                       FILE_DIRECTORY_FILE, f.folder);
        if (!kept && (status == kStatusAccessDenied || status == kStatusSharingViolation)) {
            // Its contents may still be ours to remove even if the folder itself is not: a
            // folder another program holds open (a console's current folder) is emptied anyway.
            f.cannotDelete = RtlNtStatusToDosError(status);
            status = openRelative(parent, name, kList, FILE_DIRECTORY_FILE, f.folder);
        }
        if (!succeeded(status)) {
            if (status == kStatusNotADirectory && kept)
                failure(m_path, "not a folder");
            else if (status == kStatusNotADirectory)
                changed(parent, name, reexamined);
            else if (!isGone(status))
                failure(m_path, status);
            return false;
        }
        // The folder that was examined, or something put in its place since (a link, another
        // folder)? Only the former is entered.
        f.attributes = handleAttributes(f.folder.get());
        const FileId id = idOf(f.folder.get());
        if (f.attributes == INVALID_FILE_ATTRIBUTES || (f.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !(f.attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (seen.fileId != 0 && LONGLONG(id.fileIndex) != seen.fileId)) {
            f.folder.reset();
            if (kept)
                failure(m_path, "not a folder");
            else
                changed(parent, name, reexamined);
            return false;
        }
        const std::uint64_t parentVolume = m_stack.empty() ? m_parentId.volume : m_stack.back().volume;
        f.volume = deviceOf(m_path, id.volume);
        if (!kept && f.volume != (m_stack.empty() ? deviceOf(parentPath(), parentVolume) : parentVolume)) {
            failure(m_path, "another file system");
            return false;
        }
        f.pathLength = m_path.size();
        f.nameOffset = nameOffset;
        f.kept = kept;
        f.failuresBefore = report.failures.size();
        m_stack.push_back(std::move(f));
        return true;
    }

    NativeString parentPath() const {
        const std::size_t sep = m_path.find_last_of(L"\\/");
        return sep == NativeString::npos ? NativeString(L".") : m_path.substr(0, sep);
    }

    void loop() {
        constexpr std::size_t kBufferBytes = 16 * 1024;
        const auto buffer = std::make_unique<LONGLONG[]>(kBufferBytes / sizeof(LONGLONG));
        while (!m_stack.empty()) {
            Frame &f = m_stack.back();
            if (f.next == f.pending.size()) {
                f.pending.clear();
                f.next = 0;
                if (!f.exhausted)
                    query(f, buffer.get(), kBufferBytes);
                if (f.pending.empty()) {
                    finishFrame();
                    continue;
                }
            }
            Pending entry = std::move(f.pending[f.next++]);
            m_path.resize(f.pathLength);
            const std::size_t nameOffset = m_path.size() + 1;
            m_path = joinNative(m_path, entry.name);
            removeChild(entry.name, nameOffset, entry.seen);
        }
    }

    void query(Frame &f, LONGLONG *buffer, std::size_t bytes) {
        if (!GetFileInformationByHandleEx(
                f.folder.get(), f.restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo, buffer,
                DWORD(bytes))) {
            const DWORD err = GetLastError();
            f.exhausted = true;
            if (err != ERROR_NO_MORE_FILES) {
                failure(m_path.substr(0, f.pathLength), err);
                if (f.kept)
                    report.listed = false;
            }
            return;
        }
        f.restart = false;
        const auto *at = reinterpret_cast<const unsigned char *>(buffer);
        for (;;) {
            const auto *info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(at);
            const NativeStringView name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                f.pending.push_back(
                    {NativeString(name), Examined{info->FileAttributes, info->FileId.QuadPart}});
            if (info->NextEntryOffset == 0)
                break;
            at += info->NextEntryOffset;
        }
    }

    void removeChild(const NativeString &name, std::size_t nameOffset, const Examined &seen) {
        const Frame &f = m_stack.back();
        if (f.kept && m_options.keep && m_options.keep(name, seen.kind()))
            return;
        const std::size_t depth = m_stack.size();
        const std::size_t failures = report.failures.size();
        bool gone = false;
        if (seen.isFolder()) {
            // Not entered: it vanished, went as what it turned into, or failed.
            enter(f.folder.get(), name, nameOffset, seen, false, false);
            gone = report.failures.size() == failures;
        } else {
            gone = removeLeaf(f.folder.get(), name, seen, false);
        }
        // A folder entered (also one a file turned into) settles when it is done.
        if (m_stack.size() == depth)
            settled(gone);
    }

    // The frame on top has been read to its end: remove its folder unless something in it stayed.
    void finishFrame() {
        Frame done = std::move(m_stack.back());
        m_stack.pop_back();
        const NativeString path = m_path.substr(0, done.pathLength);
        const NativeString name(nameOf(done));
        m_path.resize(m_stack.empty() ? m_path.size() : m_stack.back().pathLength);
        if (done.kept)
            return;
        bool removed = false;
        if (report.failures.size() != done.failuresBefore) {
            // not empty; its failures say why
        } else if (done.cannotDelete != ERROR_SUCCESS) {
            failure(path, done.cannotDelete);
        } else {
            removed = deleteOpen(m_stack.empty() ? m_parent : m_stack.back().folder.get(), name, path,
                                 done.folder, done.attributes, false);
        }
        if (!m_stack.empty())
            settled(removed);
    }

    // Deletes the entry open as h, named name in parent; true once it is really gone. Without
    // POSIX semantics the name stays until every handle is closed, so it is looked up again.
    bool deleteOpen(HANDLE parent, NativeStringView name, const NativeString &path, Handle &h,
                    DWORD attributes, bool isFile) {
        const std::int64_t bytes = isFile ? bytesFreedBy(h.get()) : 0;
        bool posix = false;
        const DWORD err =
            deleteByHandle(h.get(), attributes, !(m_hooks && m_hooks->withoutPosixDelete), posix);
        h.reset();
        if (err != ERROR_SUCCESS) {
            if (isGone(err))
                return true;
            failure(path, err);
            return false;
        }
        if (!posix) {
            Examined still;
            const NTSTATUS status = examine(parent, name, still);
            if (succeeded(status)) {
                failure(path, DWORD(ERROR_SHARING_VIOLATION)); // deleted once its last user closes it
                return false;
            }
        }
        ++report.entriesRemoved;
        report.bytesRemoved += bytes;
        if (m_options.live) {
            m_options.live->entries.fetch_add(1, std::memory_order_relaxed);
            m_options.live->bytes.fetch_add(bytes, std::memory_order_relaxed);
        }
        return true;
    }

    // Looks at the entry again after it turned out not to be what its listing said; a second
    // surprise is reported rather than chased. True when the entry is gone.
    bool changed(HANDLE parent, NativeStringView name, bool reexamined) {
        if (reexamined) {
            failure(m_path, kChanged);
            return false;
        }
        Examined now;
        const NTSTATUS status = examine(parent, name, now);
        if (isGone(status))
            return true;
        if (!succeeded(status)) {
            failure(m_path, status);
            return false;
        }
        if (!now.isFolder())
            return removeLeaf(parent, name, now, true);
        enter(parent, name, m_path.size() - name.size(), now, false, true);
        return false; // entered: the folder settles when it is done
    }

    // A file or a link (of any kind): one handle, deleted as itself. True when it is gone.
    bool removeLeaf(HANDLE parent, NativeStringView name, const Examined &seen, bool reexamined) {
        const bool link = seen.attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        Handle leaf;
        const NTSTATUS status =
            openRelative(parent, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         link ? 0 : FILE_NON_DIRECTORY_FILE, leaf);
        if (!succeeded(status)) {
            if (status == kStatusFileIsADirectory)
                return changed(parent, name, reexamined);
            if (isGone(status))
                return true;
            failure(m_path, status);
            return false;
        }
        // A handle that is not the link the listing showed (a system that followed it, or a
        // swap since) must not be deleted: that could be the target.
        const DWORD attributes = handleAttributes(leaf.get());
        const bool isLink =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        const bool sameFile = seen.fileId == 0 || LONGLONG(idOf(leaf.get()).fileIndex) == seen.fileId;
        if (attributes == INVALID_FILE_ATTRIBUTES || isLink != link ||
            (!isLink && (attributes & FILE_ATTRIBUTE_DIRECTORY)) || !sameFile) {
            leaf.reset();
            if (link && reexamined) { // listed as a link twice, never opened as one
                failure(m_path, "could not be opened as a link");
                return false;
            }
            return changed(parent, name, reexamined);
        }
        return deleteOpen(parent, name, m_path, leaf, attributes, !isLink);
    }

    const RemoveOptions &m_options;
    const RemoveHooks *m_hooks;
    RemoveMode m_mode;
    NativeString m_path; // the path of the entry being worked on
    HANDLE m_parent = nullptr;
    FileId m_parentId;
    std::vector<Frame> m_stack;
};

// Splits path into its folder and final name and opens the folder by its path as given: the
// caller chose it. Without following a final link when its identity is to be checked.
DWORD openParent(const NativeString &trimmed, bool noFollow, Handle &parent, NativeString &name) {
    std::size_t sep = trimmed.find_last_of(L"\\/");
    NativeString folder;
    if (sep == NativeString::npos) {
        folder = L".";
        name = trimmed;
    } else {
        folder = trimmed.substr(0, sep == 0 ? 1 : sep);
        if (folder.back() == L':')
            folder.push_back(L'\\'); // "C:\x" lives in "C:\", not in the drive's current folder
        name = trimmed.substr(sep + 1);
    }
    if (name.empty() || name == L"." || name == L"..")
        return ERROR_INVALID_NAME;
    *parent.out() = CreateFileW(
        verbatimLongPathForm(folder).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (parent.get() == INVALID_HANDLE_VALUE)
        return GetLastError();
    if (noFollow && (handleAttributes(parent.get()) & FILE_ATTRIBUTE_REPARSE_POINT))
        return ERROR_CANT_ACCESS_FILE;
    return ERROR_SUCCESS;
}

} // namespace

RemoveReport removeNative(const NativeString &given, RemoveMode mode, const RemoveOptions &options) {
    const NativeString path = trimTrailingSeparators(given);
    Remover remover(options, mode, path);
    Handle parent;
    NativeString name;
    const bool checkParent = options.expectedParent.known();
    if (options.hooks && options.hooks->beforeOpenFolder) {
        const std::size_t sep = path.find_last_of(L"\\/");
        options.hooks->beforeOpenFolder(sep == NativeString::npos ? NativeString(L".") : path.substr(0, sep));
    }
    const DWORD err = openParent(path, checkParent, parent, name);
    if (err == ERROR_CANT_ACCESS_FILE ||
        (err == ERROR_SUCCESS && checkParent && idOf(parent.get()) != options.expectedParent)) {
        remover.failure(path, kChanged);
        return remover.report;
    }
    if (err != ERROR_SUCCESS) {
        if (!isGone(err))
            remover.failure(path, err);
        return remover.report;
    }
    Examined seen;
    const NTSTATUS status = examine(parent.get(), name, seen);
    if (!succeeded(status)) {
        if (!isGone(status))
            remover.failure(path, status);
        return remover.report;
    }
    // What the path names now must be what the caller saw: same file index, on the same volume
    // as its folder (a mount point is a reparse point and never entered).
    if (options.expected.known() && (LONGLONG(options.expected.fileIndex) != seen.fileId ||
                                     options.expected.volume != idOf(parent.get()).volume)) {
        remover.failure(path, kChanged);
        return remover.report;
    }
    remover.run(parent.get(), name, seen);
    return remover.report;
}

} // namespace quenra::fs
