#include "fs/trash.h"

#include "fs/long_path_win.h"
#include "fs/qt_path.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <vector>

namespace quenra::fs {

namespace {

using trash_detail::hooksFor;
using trash_detail::restoreRefusal;
using Refusal = trash_detail::RestoreRefusal;

// Owns one handle and closes it once. INVALID_HANDLE_VALUE, not null, marks the empty state, as
// that is what CreateFileW returns on failure.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE given) : h(given) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() {
        if (ok())
            ::CloseHandle(h);
    }
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// Opens path itself (never what a reparse point leads to). A folder opened without sharing
// delete cannot be renamed, moved or replaced while the handle is held.
HANDLE openEntry(const QString &path, DWORD access, DWORD share) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. The caller owns the result
    // and has to close it, here by way of Handle.
    return ::CreateFileW(verbatimLongPathForm(toNative(path)).c_str(), access, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

struct Seen {
    FileId id;
    // True for every kind of reparse point, not only symbolic links.
    bool link = false;
    bool folder = false;
};

// Asks the handle, not a path, so the answer belongs to the open file even if it is renamed
// meanwhile.
std::optional<Seen> seen(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info))
        return std::nullopt;
    Seen s;
    // The 64-bit index comes in two halves: high 1 and low 2 give 4294967298. It is unique only
    // within a volume, hence the serial number beside it.
    s.id = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    s.link = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    s.folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    return s;
}

// A folder held so that it stays the folder it is; empty when it is not a plain folder.
std::optional<Seen> holdFolder(const QString &folder, Handle &out) {
    // out must come in empty, since its handle is overwritten without being closed. It keeps the
    // new handle even when the checks below fail, so out.ok() tells a caller whether opening was
    // what failed.
    out.h = openEntry(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!out.ok())
        return std::nullopt;
    const auto s = seen(out.h);
    if (!s || s->link || !s->folder)
        return std::nullopt;
    return s;
}

QString systemText(DWORD code) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores the address of its own buffer here,
    // hence the cast, and LocalFree has to release it. If no message is found the pointer stays
    // null and the bare number is shown.
    wchar_t *text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString out = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("error %1").arg(code);
    ::LocalFree(text);
    return out;
}

// Learns where the shell put the item it recycled.
class RecycleSink final : public IFileOperationProgressSink {
public:
    // Stays empty unless PostDeleteItem reported success together with a file system path.
    QString inBin;
    HRESULT result = S_OK;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // Never deletes the object: the sink lives on recycle's stack, and the initial count of 1
    // stands for that.
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **out) override {
        if (riid == IID_IUnknown || riid == IID_IFileOperationProgressSink) {
            *out = static_cast<IFileOperationProgressSink *>(this);
            // COM expects each interface handed out to carry a reference of its own.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The shell calls this once the item has been dealt with. created is the item in the bin, or
    // null when none was made there. GetDisplayName allocates the path, so it is released with
    // CoTaskMemFree, which accepts null.
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem *, HRESULT hr, IShellItem *created) override {
        result = hr;
        wchar_t *path = nullptr;
        if (SUCCEEDED(hr) && created && SUCCEEDED(created->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path)
            inBin = QString::fromWCharArray(path);
        ::CoTaskMemFree(path);
        return S_OK;
    }
    // The remaining callbacks are required by the interface and answer S_OK so that the operation
    // goes on.
    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem *, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem *, LPCWSTR, HRESULT, IShellItem *) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem *, IShellItem *, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem *, IShellItem *, LPCWSTR, HRESULT, IShellItem *) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem *, IShellItem *, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem *, IShellItem *, LPCWSTR, HRESULT, IShellItem *) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD, IShellItem *) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem *, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem *, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem *) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }

private:
    ULONG m_refs = 1;
};

// Asks the shell to recycle path; returns where the bin keeps it, or empty.
QString recycle(const QString &path, QString &error) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE, for a thread already initialised the same way, is a success too and must be
    // balanced by CoUninitialize. A failure such as RPC_E_CHANGED_MODE must not be.
    const bool uninit = SUCCEEDED(com);
    QString inBin;
    IFileOperation *op = nullptr;
    IShellItem *item = nullptr;
    // Must outlive the operation that reports to it; op is released further down while the sink
    // still exists.
    RecycleSink sink;
    HRESULT hr = ::CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&op));
    // FOF_ALLOWUNDO asks for the bin rather than plain deletion; the other FOF flags keep dialogs
    // away.
    if (SUCCEEDED(hr))
        hr = op->SetOperationFlags(FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT |
                                   FOFX_EARLYFAILURE);
    if (SUCCEEDED(hr))
        hr = ::SHCreateItemFromParsingName(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                           nullptr, IID_PPV_ARGS(&item));
    // DeleteItem only queues the item; PerformOperations does the work and calls the sink.
    if (SUCCEEDED(hr))
        hr = op->DeleteItem(item, &sink);
    if (SUCCEEDED(hr))
        hr = op->PerformOperations();
    BOOL aborted = FALSE;
    // PerformOperations can succeed although the item itself failed or was skipped, so the abort
    // flag and the sink's result are consulted as well.
    if (SUCCEEDED(hr) && SUCCEEDED(op->GetAnyOperationsAborted(&aborted)) && !aborted && SUCCEEDED(sink.result))
        inBin = sink.inBin;
    else
        error = systemText(DWORD(FAILED(hr) ? hr : sink.result));
    // Both interfaces have to be released before CoUninitialize ends COM on this thread.
    if (item)
        item->Release();
    if (op)
        op->Release();
    if (uninit)
        ::CoUninitialize();
    return inBin;
}

// Any failure to read the attributes counts as absent, so false is no proof. restoreFromTrash
// therefore still relies on a rename that refuses an existing target.
bool exists(const QString &path) {
    return ::GetFileAttributesW(verbatimLongPathForm(toNative(path)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

QString trashNotePath(const QString &inBin) {
    // $RXXXXXX.ext is described by $IXXXXXX.ext in the same folder.
    const QFileInfo entry(inBin);
    QString name = entry.fileName();
    // $RAB12CD.txt becomes $IAB12CD.txt: only the character at index 1 changes. A name that does
    // not start with $R comes back unchanged.
    if (name.startsWith(QLatin1String("$R")))
        name.replace(1, 1, u'I');
    return QDir::toNativeSeparators(entry.dir().filePath(name));
}

TrashOutcome moveToTrash(const QString &given, FileId expected, FileId expectedParent, const RemoveHooks *hooks) {
    hooks = hooksFor(hooks);
    TrashOutcome out;
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(QDir(given).absolutePath()));
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    if (QFileInfo(path).fileName().isEmpty() || folder == path) {
        out.error = QStringLiteral("only a whole entry can go to the Recycle Bin");
        return out;
    }
    if (hooks && hooks->beforeOpenFolder)
        hooks->beforeOpenFolder(toNative(folder));
    // Stays open until the function returns, through the shell call and a possible way back.
    Handle parent(INVALID_HANDLE_VALUE);
    const auto held = holdFolder(folder, parent);
    if (!held || (expectedParent.known() && held->id != expectedParent)) {
        out.error = !parent.ok() && ::GetLastError() == ERROR_FILE_NOT_FOUND ? QStringLiteral("not found")
                                                                              : QStringLiteral("changed while being removed");
        return out;
    }
    std::optional<Seen> meant;
    {
        // The inner scope closes this handle before the shell is called; only what was seen is
        // carried on.
        const Handle entry(openEntry(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
        meant = entry.ok() ? seen(entry.h) : std::nullopt;
    }
    if (!meant) {
        out.error = QStringLiteral("not found");
        return out;
    }
    // A reparse point is refused even when its id is the expected one.
    if (meant->link || (expected.known() && meant->id != expected)) {
        out.error = QStringLiteral("changed while being removed");
        return out;
    }
    if (hooks && hooks->beforeTrashMove)
        hooks->beforeTrashMove(toNative(path));
    QString why;
    const QString inBin = recycle(path, why);
    if (inBin.isEmpty()) {
        // No bin path came back. An entry still in place means the bin did not take it; otherwise
        // it has left to an unknown place, and both moved and binRefused stay false.
        out.binRefused = exists(path);
        out.error = out.binRefused ? QStringLiteral("the Recycle Bin would not take it")
                                   : QStringLiteral("the Recycle Bin did not say where it went: ") + why;
        return out;
    }
    // What went is what was checked, or it goes straight back.
    std::optional<Seen> moved;
    {
        const Handle entry(openEntry(inBin, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
        moved = entry.ok() ? seen(entry.h) : std::nullopt;
    }
    // A bin entry that cannot be opened counts as a mismatch too.
    if (!moved || moved->id != meant->id) {
        // Flags 0 neither replace an entry that has taken the name nor copy to another volume, so
        // on failure the entry and its note stay in the bin.
        const bool back = ::MoveFileExW(verbatimLongPathForm(toNative(inBin)).c_str(),
                                        verbatimLongPathForm(toNative(path)).c_str(), 0);
        if (back)
            ::DeleteFileW(verbatimLongPathForm(toNative(trashNotePath(inBin))).c_str());
        out.error = back ? QStringLiteral("changed while being removed")
                         : QStringLiteral("changed while being removed; what took its place is in the Recycle Bin as %1")
                               .arg(inBin);
        return out;
    }
    out.moved = true;
    out.binPath = inBin;
    out.identity = meant->id;
    // Taken from the opened folder, so it is filled in even when the caller knew no
    // expectedParent.
    out.parent = held->id;
    return out;
}

QString restoreFromTrash(const QString &inBin, FileId identity, const QString &original, FileId parent,
                         const RemoveHooks *hooks) {
    hooks = hooksFor(hooks);
    const QString shown = QDir::toNativeSeparators(original);
    // The entry is held from here on: what moves is the file checked, whatever its name becomes.
    const Handle entry(openEntry(inBin, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    const auto entrySeen = entry.ok() ? seen(entry.h) : std::nullopt;
    if (!entrySeen)
        return restoreRefusal(Refusal::Gone, original);
    if (entrySeen->id != identity)
        return restoreRefusal(Refusal::EntryChanged, original);
    const QString folder = QDir::toNativeSeparators(QFileInfo(original).absolutePath());
    if (hooks && hooks->beforeOpenFolder)
        hooks->beforeOpenFolder(toNative(folder));
    Handle into(INVALID_HANDLE_VALUE);
    const auto held = holdFolder(folder, into);
    // A folder that cannot be opened, or is now a link, gets the same refusal as one with another
    // id.
    if (!held || held->id != parent)
        return restoreRefusal(Refusal::FolderChanged, original);
    if (exists(original))
        return restoreRefusal(Refusal::Exists, original);
    if (hooks && hooks->beforeTrashMove)
        hooks->beforeTrashMove(toNative(inBin));
    const NativeString target = verbatimLongPathForm(toNative(shown));
    // The target's characters follow the structure in one block. The zero fill supplies the
    // terminator.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t), 0);
    auto *rename = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    // Without a root folder the name has to be a full path.
    rename->RootDirectory = nullptr;
    // Counted in bytes without the terminator: 20 characters give 40.
    rename->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), rename->FileName);
    // Renames whatever the handle holds, wherever its name has gone since the check. This needs
    // the DELETE access entry was opened with.
    if (!::SetFileInformationByHandle(entry.h, FileRenameInfo, rename, DWORD(buffer.size()))) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
            return restoreRefusal(Refusal::Exists, original);
        return QStringLiteral("Could not restore %1: %2").arg(shown, systemText(err));
    }
    const QString note = trashNotePath(inBin);
    // The entry is already back, so a missing note is no matter, and one that cannot be deleted
    // yields a message rather than an undo.
    if (exists(note) && !::DeleteFileW(verbatimLongPathForm(toNative(note)).c_str()))
        return QStringLiteral("Restored %1, but the Recycle Bin's note %2 could not be removed").arg(shown, note);
    return {};
}

} // namespace quenra::fs
