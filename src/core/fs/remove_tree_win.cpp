/*
 * Deletes entries through handles opened relative to their parent's handle with the native NT
 * calls, so only the folder holding the top entry is opened by path. removeNative opens that
 * folder and examine reads what its listing says about the entry; Remover then goes depth first,
 * emptying a folder before deleting it. An opened handle is compared with the listing before it is
 * used to empty or delete anything. On a mismatch the entry is examined once more, and a second
 * one is reported. Failures gather in one report, while entries already gone are passed over.
 */
#include "fs/long_path_win.h"
#include "fs/remove_tree.h"

#include <winternl.h>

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
constexpr NTSTATUS kStatusObjectNameNotFound = NTSTATUS(0xC0000034L);
constexpr NTSTATUS kStatusObjectPathNotFound = NTSTATUS(0xC000003AL);
constexpr NTSTATUS kStatusDeletePending = NTSTATUS(0xC0000056L);
constexpr NTSTATUS kStatusFileIsADirectory = NTSTATUS(0xC00000BAL);
constexpr NTSTATUS kStatusNotADirectory = NTSTATUS(0xC0000103L);
constexpr NTSTATUS kStatusNoSuchFile = NTSTATUS(0xC000000FL);
constexpr NTSTATUS kStatusNoMoreFiles = NTSTATUS(0x80000006L);

// Information classes by number: the SDK's winternl.h names only the first of them.
constexpr auto kFileInternalInformation = FILE_INFORMATION_CLASS(6);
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

// Laid out to match what kFileInternalInformation returns: one 64-bit number, comparable with the
// FileId of a directory listing.
struct InternalInformation {
    LARGE_INTEGER IndexNumber;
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
    // A junction or directory link has both bits set and must not count as a folder: it goes to
    // removeLeaf, which never lists its contents.
    bool isFolder() const {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }
};

class Handle {
public:
    Handle() = default;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return m_h; }
    // Closes what it held before giving out the address, so one Handle can serve a second open, as
    // when removeEntry retries without DELETE access.
    HANDLE *out() {
        reset();
        return &m_h;
    }
    void reset() {
        // Both values mean no handle: NtCreateFile leaves null in place on failure, while
        // CreateFileW returns INVALID_HANDLE_VALUE.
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
    // An empty name relative to parent opens the folder itself again, giving a listing with its
    // own position and pattern.
    NTSTATUS status = openRelative(parent, {}, FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, listing);
    if (!succeeded(status))
        return status;
    // Room for one entry with a name of up to 260 characters, more than a single name can have.
    // The alignment is needed because the structure holds 64-bit fields.
    alignas(LONGLONG) unsigned char buffer[sizeof(FILE_ID_BOTH_DIR_INFO) + MAX_PATH * sizeof(wchar_t)];
    UNICODE_STRING pattern;
    pattern.Buffer = const_cast<wchar_t *>(name.data());
    pattern.Length = USHORT(name.size() * sizeof(wchar_t));
    pattern.MaximumLength = pattern.Length;
    IO_STATUS_BLOCK io{};
    status = NtQueryDirectoryFile(listing.get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                  kFileIdBothDirectoryInformation, TRUE, &pattern, TRUE);
    // Turned into a status that isGone knows, so callers need not tell an ended listing from a
    // missing name.
    if (status == kStatusNoMoreFiles)
        return kStatusObjectNameNotFound;
    if (!succeeded(status))
        return status;
    const auto *info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(buffer);
    out.attributes = info->FileAttributes;
    out.fileId = info->FileId.QuadPart;
    return status;
}

// On failure the result has every bit set, so callers must compare it with INVALID_FILE_ATTRIBUTES
// before testing single bits.
DWORD handleAttributes(HANDLE h) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ? tag.FileAttributes
                                                                                   : INVALID_FILE_ATTRIBUTES;
}

// Returns 0 on failure. Callers compare only when the listing gave a nonzero id, so a failed query
// counts as a mismatch and the entry is not touched through that handle.
LONGLONG handleFileId(HANDLE h) {
    InternalInformation info{};
    IO_STATUS_BLOCK io{};
    return succeeded(NtQueryInformationFile(h, &io, &info, sizeof info, kFileInternalInformation))
               ? info.IndexNumber.QuadPart
               : 0;
}

// Marks the open entry for deletion. POSIX semantics free the name at once even while others
// hold the file open; where the system lacks them, a plain disposition does, after clearing
// the read-only attribute it would refuse.
DWORD deleteByHandle(HANDLE h, DWORD attributes) {
    DispositionInfoEx ex{kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly};
    if (SetFileInformationByHandle(h, kFileDispositionInfoEx, &ex, sizeof ex))
        return ERROR_SUCCESS;
    bool clearedReadOnly = false;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO basic{};
        // A read-only folder has 0x11; the mask leaves 0x1 and dropping read-only leaves 0. In
        // this structure 0 means "leave the attributes alone", so FILE_ATTRIBUTE_NORMAL must be
        // written to really clear the bit.
        basic.FileAttributes = attributes & kSettableAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
        if (basic.FileAttributes == 0)
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        clearedReadOnly = SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition))
        return ERROR_SUCCESS;
    // Read before the attributes are put back, since that call can replace the last error.
    const DWORD err = GetLastError();
    // An entry that could not be deleted stays, so it gets its read-only attribute back. That bit
    // is in the value here, so it cannot be 0.
    if (clearedReadOnly) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes & kSettableAttributes;
        SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    }
    return err;
}

class Remover {
public:
    explicit Remover(const RemoveHooks *hooks) : m_hooks(hooks) {}
    // Shared by the whole descent; removeEntry compares the failure count before and after
    // emptying a folder.
    RemoveReport report;

    void failure(const NativeString &path, DWORD err) { report.failures.push_back({path, reasonFor(err)}); }
    void failure(const NativeString &path, NTSTATUS status) { failure(path, RtlNtStatusToDosError(status)); }

    // Removes the entry `name` of the folder open as parent, as its listing described it.
    void removeEntry(HANDLE parent, NativeStringView name, const NativeString &path, const Examined &seen,
                     bool reexamined = false) {
        if (!seen.isFolder()) {
            removeLeaf(parent, name, path, seen, reexamined);
            return;
        }
        if (m_hooks && m_hooks->beforeOpenFolder)
            m_hooks->beforeOpenFolder(path);
        Handle folder;
        bool mayDelete = true;
        // DELETE is asked for at once so that the handle that is checked and emptied is also the
        // one deleted. Deleting by name afterwards could hit something that took the name
        // meanwhile.
        NTSTATUS status = openRelative(
            parent, name, FILE_LIST_DIRECTORY | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
            FILE_DIRECTORY_FILE, folder);
        if (status == kStatusAccessDenied) {
            // Its contents may still be ours to remove even if the folder itself is not.
            mayDelete = false;
            status = openRelative(parent, name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                  FILE_DIRECTORY_FILE, folder);
        }
        if (!succeeded(status)) {
            openFailed(status, kStatusNotADirectory, parent, name, path, reexamined);
            return;
        }
        // The folder that was examined, or something put in its place since (a link, another
        // folder)? Only the former is emptied.
        const DWORD attributes = handleAttributes(folder.get());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (seen.fileId != 0 && handleFileId(folder.get()) != seen.fileId)) {
            // Closed before looking again: where a deleted entry keeps its name until its last
            // handle closes, this one would hold it there.
            folder.reset();
            changed(parent, name, path, reexamined);
            return;
        }
        // Only growth matters: with 2 failures before and 3 after, something inside stayed, and
        // deleting the folder would just add a failure that it is not empty.
        const std::size_t before = report.failures.size();
        removeContents(folder.get(), path);
        if (report.failures.size() != before)
            return; // the folder is not empty; its failures say why
        if (!mayDelete) {
            // The cast picks the DWORD overload: the macro is a long, which would otherwise be
            // taken for an NTSTATUS.
            failure(path, DWORD(ERROR_ACCESS_DENIED));
            return;
        }
        const DWORD err = deleteByHandle(folder.get(), attributes);
        if (err == ERROR_SUCCESS)
            ++report.entriesRemoved;
        else if (!isGone(err))
            failure(path, err);
    }

    void removeContents(HANDLE folder, const NativeString &path, bool keepLinks = false) {
        constexpr std::size_t kBufferBytes = 16 * 1024;
        // Allocated as 2048 LONGLONGs to give the 8-byte alignment the entries need, and on the
        // heap because each nested folder has its own buffer while the calls recurse.
        const auto buffer = std::make_unique<LONGLONG[]>(kBufferBytes / sizeof(LONGLONG));
        // The first query starts the listing from the beginning; later ones must use the plain
        // class, or they would return the first batch again.
        FILE_INFO_BY_HANDLE_CLASS infoClass = FileIdBothDirectoryRestartInfo;
        NativeString child;
        while (GetFileInformationByHandleEx(folder, infoClass, buffer.get(), kBufferBytes)) {
            infoClass = FileIdBothDirectoryInfo;
            const auto *bytes = reinterpret_cast<const unsigned char *>(buffer.get());
            for (;;) {
                const auto *info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(bytes);
                const NativeStringView name(info->FileName, info->FileNameLength / sizeof(wchar_t));
                // Affects only direct entries: removeEntry calls removeContents without keepLinks,
                // so links in subfolders are removed.
                const bool keep = keepLinks && (info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
                if (name != L"." && name != L".." && !keep) {
                    child = joinNative(path, name);
                    // The batch was copied into the buffer, so deleting its entries does not
                    // disturb the walk through it. The name points into that buffer, which stays
                    // unchanged until the next query.
                    removeEntry(folder, name, child, Examined{info->FileAttributes, info->FileId.QuadPart});
                }
                if (info->NextEntryOffset == 0)
                    break;
                // The offset counts from the current entry, not from the start of the buffer, and
                // 0 marks the last one.
                bytes += info->NextEntryOffset;
            }
        }
        // Still the error of the query that ended the loop; a call placed in between could
        // overwrite it.
        const DWORD err = GetLastError();
        if (err != ERROR_NO_MORE_FILES)
            failure(path, err);
    }

    // Looks at the entry again after it turned out not to be what its listing said; a second
    // surprise is reported rather than chased.
    void changed(HANDLE parent, NativeStringView name, const NativeString &path, bool reexamined) {
        if (reexamined) {
            report.failures.push_back({path, "changed while being removed"});
            return;
        }
        Examined now;
        const NTSTATUS status = examine(parent, name, now);
        // For example, a folder swapped for a junction still opens, but as the junction, so its
        // attributes do not match. The new listing shows a link, removeLeaf deletes that link, and
        // the flag makes a further mismatch end in a report instead of another round.
        if (succeeded(status))
            removeEntry(parent, name, path, now, true);
        else if (!isGone(status))
            failure(path, status);
    }

private:
    // An open that failed because the entry is now of the other kind looks again; one that
    // found nothing has nothing to do.
    void openFailed(NTSTATUS status, NTSTATUS otherKind, HANDLE parent, NativeStringView name,
                    const NativeString &path, bool reexamined) {
        // otherKind is the status the open gives when a folder was asked for and a file is there,
        // or the reverse. Any other failure says nothing about a swap.
        if (status == otherKind)
            changed(parent, name, path, reexamined);
        else if (!isGone(status))
            failure(path, status);
    }

    // A file or a link (of any kind): one handle, deleted as itself.
    void removeLeaf(HANDLE parent, NativeStringView name, const NativeString &path, const Examined &seen,
                    bool reexamined) {
        const bool link = seen.attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        Handle leaf;
        // A link may be a directory itself, as a junction is, and FILE_NON_DIRECTORY_FILE would
        // refuse it, so links are opened without asking for a kind.
        const NTSTATUS status =
            openRelative(parent, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         link ? 0 : FILE_NON_DIRECTORY_FILE, leaf);
        if (!succeeded(status)) {
            openFailed(status, kStatusFileIsADirectory, parent, name, path, reexamined);
            return;
        }
        // A handle that is not the link the listing showed (a system that followed it, or a
        // swap since) must not be deleted: that could be the target.
        const DWORD attributes = handleAttributes(leaf.get());
        const bool isLink =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        if (attributes == INVALID_FILE_ATTRIBUTES || isLink != link ||
            (!isLink && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
            leaf.reset();
            if (link && reexamined) // listed as a link twice, never opened as one
                report.failures.push_back({path, "could not be opened as a link"});
            else
                changed(parent, name, path, reexamined);
            return;
        }
        // Read before the delete and added only once that succeeds. A link counts 0 bytes, and a
        // failed query also leaves 0 without stopping the removal.
        std::int64_t size = 0;
        if (!isLink) {
            FILE_STANDARD_INFO standard{};
            if (GetFileInformationByHandleEx(leaf.get(), FileStandardInfo, &standard, sizeof standard))
                size = standard.EndOfFile.QuadPart;
        }
        const DWORD err = deleteByHandle(leaf.get(), attributes);
        if (err == ERROR_SUCCESS) {
            ++report.entriesRemoved;
            report.bytesRemoved += size;
        } else if (!isGone(err)) {
            failure(path, err);
        }
    }

    // Not owned and may be null; it must outlive the Remover.
    const RemoveHooks *m_hooks;
};

// Splits path into its folder and final name and opens the folder by path: the caller chose it.
DWORD openParent(const NativeString &path, Handle &parent, NativeString &name) {
    const NativeString trimmed = trimTrailingSeparators(path);
    std::size_t sep = trimmed.find_last_of(L"\\/");
    NativeString folder;
    if (sep == NativeString::npos) {
        folder = L".";
        name = trimmed;
    } else {
        // "C:\dir\x" gives "C:\dir" and "x"; for "\x" the separator at index 0 is kept, so the
        // folder is "\" and not empty.
        folder = trimmed.substr(0, sep == 0 ? 1 : sep);
        if (folder.back() == L':')
            folder.push_back(L'\\'); // "C:\x" lives in "C:\", not in the drive's current folder
        name = trimmed.substr(sep + 1);
    }
    // Such a name means the folder itself or its parent, not an entry inside it, so it is refused
    // before anything is opened.
    if (name.empty() || name == L"." || name == L"..")
        return ERROR_INVALID_NAME;
    *parent.out() = CreateFileW(longPathForm(folder).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return parent.get() == INVALID_HANDLE_VALUE ? GetLastError() : DWORD(ERROR_SUCCESS);
}

} // namespace

RemoveReport removeNative(const NativeString &path, RemoveMode mode, const RemoveHooks *hooks) {
    Remover remover(hooks);
    Handle parent;
    NativeString name;
    const DWORD err = openParent(path, parent, name);
    if (err != ERROR_SUCCESS) {
        // A path whose folder is missing gives an empty report: ok() is true and entriesRemoved is
        // 0, so callers that need to know must look at the count.
        if (!isGone(err))
            remover.failure(path, err);
        return remover.report;
    }
    Examined seen;
    // The top entry is looked up in its parent's listing, so removeEntry gets the same evidence
    // for it, attributes and id, as for entries found on the way down.
    const NTSTATUS status = examine(parent.get(), name, seen);
    if (!succeeded(status)) {
        if (!isGone(status))
            remover.failure(path, status);
        return remover.report;
    }
    if (mode == RemoveMode::Entry) {
        remover.removeEntry(parent.get(), name, path, seen);
        return remover.report;
    }
    Handle folder;
    // A file or link gets the status a failed folder open would give, so one chain below handles
    // both. DELETE access is not requested because the folder itself stays.
    NTSTATUS opened = seen.isFolder()
                          ? openRelative(parent.get(), name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                         FILE_DIRECTORY_FILE, folder)
                          : kStatusNotADirectory;
    if (succeeded(opened)) {
        const DWORD attributes = handleAttributes(folder.get());
        // A link or another folder put in place since the listing is refused outright here,
        // without the second look that entries get.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            (seen.fileId != 0 && handleFileId(folder.get()) != seen.fileId))
            opened = kStatusNotADirectory;
    }
    if (succeeded(opened))
        remover.removeContents(folder.get(), path, mode == RemoveMode::ContentsExceptLinks);
    else if (opened == kStatusNotADirectory)
        remover.report.failures.push_back({path, "not a folder"});
    else if (!isGone(opened))
        remover.failure(path, opened);
    return remover.report;
}

} // namespace quenra::fs
