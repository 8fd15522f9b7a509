/*
 * Deletes real trees, files and links in temporary folders and checks what is gone, what is left
 * and what the outcome reports. The tests build a tree, let a hook act in the middle of a removal,
 * then compare entry counts, freed bytes and failure texts with values worked out beforehand.
 * Hooks reach the remover in two ways: through the options of a direct call, or through a pointer
 * set on SafeDelete when a cleaner makes the call. Freed bytes are measured before the removal,
 * since the files cannot be asked afterwards. An outside folder with known contents shows whether
 * a link or a mount was followed.
 */
#include "duplicates/duplicate_finder_service.h"
#include "fast_scan_fixture.h"
#include "fastscan/fast_scan_service.h"
#include "fs/qt_path.h"
#include "fs/remove_file.h"
#include "fs/safe_delete.h"
#include "laravel/laravel_scanner_service.h"
#include "largefiles/large_file_service.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quenra;
using namespace quenra::fs;
using namespace quenra::test;

namespace {

// Hooks that every deletion of the cleaners uses while this lives.
struct CleanerHooks {
    // Hands over the address of the caller's object, not a copy, so the hooks must outlive this
    // guard. The destructor sets null rather than an earlier pointer, so two guards must not be
    // nested.
    explicit CleanerHooks(const RemoveHooks &hooks) { SafeDelete::setTestHooks(&hooks); }
    ~CleanerHooks() { SafeDelete::setTestHooks(nullptr); }
};

// A path the remover hands a hook, with '/' between names as the tests write them.
QString hooked(const NativeString &path) {
    // Windows paths come with backslashes, and a test such as endsWith("/victim") would then never
    // match.
    return QDir::fromNativeSeparators(fromNative(path));
}

// A failure line as the remover words it, for a path the tests write with '/'.
QString failureAt(const QString &path, const char *reason) {
    // Only the path is turned to native separators; the reason is compared word for word. On Linux
    // "/t/mnt" with "another file system" gives "/t/mnt: another file system".
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + QLatin1String(reason);
}

// A device check that sees every folder whose path ends with suffix on a device of its own.
std::function<std::uint64_t(const NativeString &, std::uint64_t)> seenOnAnotherDevice(const QString &suffix) {
    // The suffix is captured by value because the returned function outlives the parameter. With
    // the suffix "/sub/mnt" and device 5, that folder is reported as 6 and its parent "/sub" stays
    // 5.
    return [suffix](const NativeString &path, std::uint64_t device) {
        return hooked(path).endsWith(suffix) ? device + 1 : device;
    };
}

// A file of size bytes that holds no data blocks yet (Windows needs it marked sparse first).
bool makeSparse(const QString &path, qint64 size) {
#ifdef _WIN32
    // CreateFileW makes the file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    HANDLE h = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    LARGE_INTEGER end;
    end.QuadPart = size;
    // The order matters: the file is marked sparse while still empty, so that moving its end
    // leaves a hole instead of allocated space. SetEndOfFile cuts or extends at the current file
    // pointer, hence the seek before it, and a failing step stops the ones after it.
    const bool ok = DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr) &&
                    SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
#else
    return writeSparse(path, size);
#endif
}

// The bytes the disk holds for a file, -1 when it cannot be asked.
qint64 allocatedBytes(const QString &path) {
#ifdef _WIN32
    // Asks for attributes only and shares everything, so an open handle elsewhere does not get in
    // the way of the question.
    HANDLE h = CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    FILE_STANDARD_INFO standard{};
    const bool ok = GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
    CloseHandle(h);
    return ok ? qint64(standard.AllocationSize.QuadPart) : -1;
#else
    struct stat st;
    // Linux counts st_blocks in units of 512 bytes whatever the block size of the file system is,
    // so 8 blocks are 4096 bytes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
#endif
}

// A folder that is missing lists no entries either, so isDir has to be asked as well. The Hidden
// and System filters bring in dot files and dangling links, which would otherwise go unnoticed.
bool isEmptyFolder(const QString &path) {
    return QFileInfo(path).isDir() &&
           QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

#ifndef _WIN32
// A mount made for one test and taken away before its fixture folder is removed.
class Mount {
public:
    // The kernel ignores the file system type for a bind mount, so null is enough.
    bool bind(const QString &from, const QString &to) { return mount(from, to, nullptr, MS_BIND); }
    bool tmpfs(const QString &to) { return mount("tmpfs", to, "tmpfs", 0); }
    ~Mount() {
        // An empty m_at means nothing was mounted. MNT_DETACH takes the mount out of the tree at
        // once even if something still uses it, so the fixture can be removed afterwards.
        if (!m_at.isEmpty())
            ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
    }

private:
    bool mount(const QString &from, const QString &to, const char *type, unsigned long flags) {
        // Mounting needs privileges the test may lack; false lets the caller skip instead of fail.
        if (::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), type, flags,
                    nullptr) != 0)
            return false;
        // Set only after success, so the destructor never unmounts a place this object did not
        // mount. It remembers one place, so one object serves one mount.
        m_at = to;
        return true;
    }
    QString m_at;
};

// Sets the soft limit of open descriptors while it lives.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        // The old limits are read first, because the destructor needs them and the lowered copy
        // starts from them.
        m_ok = ::getrlimit(RLIMIT_NOFILE, &m_old) == 0;
        rlimit lowered = m_old;
        // Only the soft limit changes. The hard limit stays as it was, which allows an ordinary
        // process to raise the soft one again later.
        lowered.rlim_cur = soft;
        m_ok = m_ok && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    // Restores nothing when the constructor failed, as m_old may then hold no real limits.
    ~DescriptorLimit() {
        if (m_ok)
            ::setrlimit(RLIMIT_NOFILE, &m_old);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

// A chain of levels folders "d" below root, with a one-byte file "f" every fileEvery levels;
// made relative to each level, since its paths outgrow what the system takes whole. Returns
// how many files it made, -1 on failure.
int makeDeepChain(const QString &root, int levels, int fileEvery) {
    // The whole path is used just for the root; everything below is reached through the descriptor
    // of the level above.
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    int files = 0;
    for (int i = 0; fd >= 0 && i < levels; ++i) {
        // The file lies beside the next "d", the first one directly in the root. With 5000 levels
        // and a file every 100, i is 0, 100, up to 4900, which makes 50 files.
        if (i % fileEvery == 0) {
            const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
            if (file < 0 || ::write(file, "x", 1) != 1)
                return -1;
            ::close(file);
            ++files;
        }
        // The next level is opened before the current one is closed, because its name means
        // something only relative to the current one. The chain therefore needs few descriptors
        // however deep it gets.
        const int next = ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        // A failed mkdirat or openat leaves -1 here, which ends the loop and is turned into the
        // failure result below it.
        fd = next;
    }
    if (fd < 0)
        return -1;
    ::close(fd);
    return files;
}
#else
// As above, by whole paths in their long form, which Windows takes up to 32,767 characters.
int makeDeepChain(const QString &root, int levels, int fileEvery) {
    // The prefix lifts the usual path length limit but also turns off path normalisation, so the
    // separators have to be backslashes already.
    std::wstring path = L"\\\\?\\" + QDir::toNativeSeparators(root).toStdWString();
    int files = 0;
    for (int i = 0; i < levels; ++i) {
        if (i % fileEvery == 0) {
            HANDLE file = CreateFileW((path + L"\\f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            // The result is worked out before the handle is closed, so the handle is closed after
            // a failed write too.
            const bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, "x", 1, &written, nullptr) && written == 1;
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
            if (!ok)
                return -1;
            ++files;
        }
        // A level adds two characters, so 5000 levels add 10,000 and stay below the limit of the
        // long form.
        path += L"\\d";
        if (!CreateDirectoryW(path.c_str(), nullptr))
            return -1;
    }
    return files;
}
#endif

} // namespace

// QTest runs the private slots as tests, and a slot whose name ends in _data fills the rows for
// the test of the same name. The two static helpers are not slots, so they are not run on their
// own.
class TestRemove : public QObject {
    Q_OBJECT

    // An outside folder whose contents must survive every deletion below.
    static void makeOutside(const QString &outside) {
        writeFile(outside + "/keep.txt", QByteArray("precious"));
        writeFile(outside + "/sub/keep2.txt", QByteArray("also precious"));
    }
    // A failing QCOMPARE returns from this helper only: the test is recorded as failed, but the
    // calling test goes on with its next line.
    static void checkOutside(const QString &outside) {
        QCOMPARE(readAll(outside + "/keep.txt"), QByteArray("precious"));
        QCOMPARE(readAll(outside + "/sub/keep2.txt"), QByteArray("also precious"));
    }

private slots:
    // The mode travels as an int, a column type QTest knows without RemoveMode being registered;
    // the test casts it back.
    void removesLinksNotTheirTargets_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("whole folder") << int(RemoveMode::Entry);
        QTest::newRow("contents only") << int(RemoveMode::ContentsOnly);
    }
    void removesLinksNotTheirTargets() {
        QFETCH(int, mode);
        QTemporaryDir tmp;
        const QString target = tmp.filePath("target");
        const QString outside = tmp.filePath("outside");
        makeOutside(outside);
        writeFile(target + "/a.bin", 100);
        writeFile(target + "/nested/deeper/b.bin", 23);
        writeFile(target + "/.hidden", 7);
        // Three kinds of link are covered: to a folder, to a file, and to nothing. Each must go as
        // an entry of its own.
        QUENRA_LINK_OR_SKIP(outside, target + "/dir-link");
        QUENRA_LINK_OR_SKIP(outside + "/keep.txt", target + "/nested/file-link");
        QUENRA_LINK_OR_SKIP(tmp.filePath("nothing-here"), target + "/dangling");
        // Read-only file and read-only folder.
        writeFile(target + "/ro/locked.txt", 30);
        // The regular files' blocks, never what a link leads to.
        qint64 freed = 0;
        // Measured while everything is still readable, before the permissions are taken away.
        for (const char *file : {"/a.bin", "/nested/deeper/b.bin", "/.hidden", "/ro/locked.txt"})
            freed += bytesOnDisk(target + file);
        // The four lengths are 100 + 23 + 7 + 30 = 160. A larger sum proves that blocks are being
        // counted, so the later comparison can tell the two apart.
        QVERIFY(freed > 160);
        QFile::setPermissions(target + "/ro/locked.txt", QFileDevice::ReadOwner);
        // Without write permission on the folder an ordinary user cannot unlink what is in it, so
        // the remover has to deal with the mode of ro to delete locked.txt.
        QFile::setPermissions(target + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner);

        const DeleteOutcome out = SafeDelete::remove(target, RemoveMode(mode));
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(out.bytesRemoved, freed);
        // a.bin, .hidden, b.bin, deeper, nested, file-link, dir-link, dangling, locked.txt, ro
        const int inside = 10;
        if (RemoveMode(mode) == RemoveMode::Entry) {
            // The folder itself is one more entry, so 11 instead of 10.
            QCOMPARE(out.entriesRemoved, inside + 1);
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QCOMPARE(out.entriesRemoved, inside);
            QVERIFY(QFileInfo(target).isDir());
            QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        }
        checkOutside(outside);
    }

    // The swap happens after the parent was listed with a folder named victim and before that
    // folder is opened. The link now standing there must be deleted as a link, so the whole target
    // still goes without a failure.
    void folderSwappedForALinkMidwayIsNotFollowed() {
        if (const char *why = whyNoLinks())
            QSKIP(why);
        QTemporaryDir tmp;
        const QString target = tmp.filePath("target");
        const QString outside = tmp.filePath("outside");
        makeOutside(outside);
        writeFile(target + "/victim/inner.txt", 5);
        writeFile(target + "/other.txt", 5);
        RemoveHooks hooks;
        bool swapped = false;
        // The flag becomes true only when both the rename and the link worked, and then keeps the
        // hook from acting again.
        hooks.beforeOpenFolder = [&](const NativeString &path) {
            if (hooked(path).endsWith("/victim") && !swapped)
                swapped = QDir().rename(target + "/victim", tmp.filePath("moved")) &&
                          makeLink(outside, target + "/victim");
        };
        RemoveOptions options;
        options.hooks = &hooks;
        const DeleteOutcome out = SafeDelete::remove(target, RemoveMode::Entry, options);
        // Without this check the test would also pass if the hook had never run and nothing had
        // been swapped.
        QVERIFY(swapped);
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(!QFileInfo(target + "/victim").isSymLink());
        checkOutside(outside);
    }

    // Every cleaner that empties a folder does it in one pass on the folder opened once: the
    // folder swapped for a link to an outside folder after its first entry leads nowhere.
    void emptyingAFolderSwappedForALinkMidway_data() {
        QTest::addColumn<QString>("cleaner");
        QTest::newRow("laravel") << "laravel";
        QTest::newRow("fast scan") << "fast scan";
        QTest::newRow("primitive") << "primitive";
    }
    void emptyingAFolderSwappedForALinkMidway() {
        QFETCH(QString, cleaner);
        if (const char *why = whyNoLinks())
            QSKIP(why);
        ProfileFixture f;
        const QString project = f.profile + "/code/app";
        const QString folder = project + "/vendor";
        const QString outside = f.profile + "/outside";
        // Both trees use the same names d0 to d3 and f.bin, so a remover going by path after the
        // swap would find and delete the precious files.
        for (int i = 0; i < 4; ++i) {
            writeFile(QStringLiteral("%1/d%2/f.bin").arg(folder).arg(i), 10);
            writeFile(QStringLiteral("%1/d%2/f.bin").arg(outside).arg(i), QByteArray("precious"));
        }
        RemoveHooks hooks;
        bool swapped = false;
        hooks.beforeOpenFolder = [&](const NativeString &path) {
            // The trailing slash leaves out vendor itself: opening it does not trigger the swap,
            // opening something below it, such as vendor/d0, does. By then vendor is already held
            // open.
            if (!swapped && hooked(path).startsWith(folder + "/"))
                swapped = QDir().rename(folder, project + "/moved") && makeLink(outside, folder);
        };
        {
            // The cleaners take no hooks as arguments, so they get them through SafeDelete. The
            // block ends the guard before the checks start.
            CleanerHooks active(hooks);
            if (cleaner == "laravel")
                LaravelScannerService::cleanFolder(project, "vendor");
            else if (cleaner == "fast scan")
                FastScanService::cleanPath(folder);
            else
                SafeDelete::remove(folder, RemoveMode::ContentsOnly);
        }
        QVERIFY(swapped);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(readAll(QStringLiteral("%1/d%2/f.bin").arg(outside).arg(i)), QByteArray("precious"));
        // The link was put there after the folder was opened, so it is no entry of that folder and
        // has to stay.
        QVERIFY(QFileInfo(folder).isSymLink());
        QVERIFY(isEmptyFolder(project + "/moved")); // the folder chosen was emptied where it went
    }

    // A single file goes relative to its folder, which must still be the folder it was seen in.
    void singleFileInAFolderSwappedForALink_data() {
        QTest::addColumn<QString>("caller");
        QTest::newRow("large file") << "large file";
        QTest::newRow("duplicate") << "duplicate";
        QTest::newRow("regular file") << "regular file";
    }
    void singleFileInAFolderSwappedForALink() {
        QFETCH(QString, caller);
        if (const char *why = whyNoLinks())
            QSKIP(why);
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("listed");
        const QString outside = tmp.filePath("outside");
        writeFile(folder + "/big.iso", 100);
        writeFile(outside + "/big.iso", QByteArray("precious"));
        RemoveHooks hooks;
        bool swapped = false;
        hooks.beforeOpenFolder = [&](const NativeString &path) {
            // Compares the whole path, so the swap comes just before the folder that holds the
            // file is opened. Both folders have a big.iso, so the name alone would lead to the
            // wrong file.
            if (!swapped && hooked(path) == folder)
                swapped = QDir().rename(folder, tmp.filePath("moved")) && makeLink(outside, folder);
        };
        bool deleted = true;
        {
            CleanerHooks active(hooks);
            if (caller == "large file")
                deleted = LargeFileService().deleteFile(folder + "/big.iso");
            else if (caller == "duplicate")
                deleted = DuplicateFinderService().deleteFile(folder + "/big.iso");
            else
                deleted = removeRegularFile(folder + "/big.iso");
        }
        QVERIFY(swapped);
        // Unlike a folder already held open, which is emptied where it went, a folder swapped
        // before it is opened makes the deletion fail: neither the outside file nor the moved one
        // may go.
        QVERIFY(!deleted);
        QCOMPARE(readAll(outside + "/big.iso"), QByteArray("precious"));
        QVERIFY(QFileInfo::exists(tmp.filePath("moved/big.iso")));

        // Unswapped, the same call removes the file.
        writeFile(tmp.filePath("plain/big.iso"), 100);
        // The hooks are already cleared here, so this shows that the refusal above came from the
        // swap and not from the call itself.
        QVERIFY(removeRegularFile(tmp.filePath("plain/big.iso")));
        QVERIFY(!QFileInfo::exists(tmp.filePath("plain/big.iso")));
    }

    void neverEntersAnotherFileSystem_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("mode");
        QTest::newRow("bind mount, whole folder") << "bind" << int(RemoveMode::Entry);
        QTest::newRow("bind mount, contents only") << "bind" << int(RemoveMode::ContentsOnly);
        QTest::newRow("tmpfs, whole folder") << "tmpfs" << int(RemoveMode::Entry);
        QTest::newRow("device seen, whole folder") << "device" << int(RemoveMode::Entry);
        QTest::newRow("device seen, contents only") << "device" << int(RemoveMode::ContentsOnly);
    }
    // Three ways lead to the same expectation: a real bind mount, a real tmpfs, or an ordinary
    // folder that the hook reports as lying on another device. The last needs no privileges and is
    // the one that runs on Windows.
    void neverEntersAnotherFileSystem() {
        QFETCH(QString, how);
        QFETCH(int, mode);
        QTemporaryDir tmp;
        const QString target = tmp.filePath("target");
        const QString mountPoint = target + "/sub/mnt";
        const QString outside = tmp.filePath("outside");
        writeFile(target + "/a.bin", 10);
        writeFile(target + "/sub/b.bin", 20);
        makeDir(mountPoint);
        RemoveHooks hooks;
        QString inside = outside; // where the mounted files really are
#ifdef _WIN32
        // A folder bound to another volume is a reparse point there, which the links test covers.
        if (how != "device")
            QSKIP("wine: no folder can be bound to another volume");
#else
        // Declared after tmp and so destroyed before it, on a skip as well: the mount is gone by
        // the time the temporary folder is deleted.
        Mount mount;
        if (how == "bind") {
            // The outside files must exist before the bind, as they are what shows up at the mount
            // point.
            makeOutside(outside);
            if (!mount.bind(outside, mountPoint))
                QSKIP("cannot make a bind mount here");
            inside = mountPoint;
        } else if (how == "tmpfs") {
            if (!mount.tmpfs(mountPoint))
                QSKIP("cannot mount a tmpfs here");
            // Written after mounting; files put there earlier would be hidden beneath the tmpfs.
            makeOutside(mountPoint);
            inside = mountPoint;
        } else
#endif
        {
            // On Unix this block is the last else of the chain above. On Windows it stands alone,
            // the other rows having been skipped by then.
            makeOutside(mountPoint);
            inside = mountPoint;
            hooks.deviceOf = seenOnAnotherDevice("/sub/mnt");
        }
        RemoveOptions options;
        options.hooks = &hooks;
        const qint64 freed = bytesOnDisk(target + "/a.bin") + bytesOnDisk(target + "/sub/b.bin");
        // The lengths add up to 10 + 20 = 30, so a larger sum shows that blocks are counted.
        QVERIFY(freed > 30);
        const DeleteOutcome out = SafeDelete::remove(target, RemoveMode(mode), options);
        checkOutside(inside);
        // Exactly one failure is expected: the folders that stay because they hold the mount point
        // are not reported as well.
        QCOMPARE(out.failures, QStringList{failureAt(mountPoint, "another file system")});
        QVERIFY(!QFileInfo::exists(target + "/a.bin"));
        QVERIFY(!QFileInfo::exists(target + "/sub/b.bin"));
        QCOMPARE(out.bytesRemoved, freed);
        // Only a.bin and b.bin go. The folders sub and target still hold the mount point, so the
        // count is 2 in both modes.
        QCOMPARE(out.entriesRemoved, 2);
        QVERIFY(QFileInfo(mountPoint).isDir());
    }

    // Deeper than the descriptors a process may hold at the usual limit.
    void removesAVeryDeepTree() {
        // Seen here: in 200 s wine made fewer than 1,800 of the levels, each call slower than the last.
        if (underWine())
            QSKIP("wine: a call on a long path costs more the deeper it reaches, too slow for 5,000 levels");
        QTemporaryDir tmp;
        const QString target = tmp.filePath("deep");
        makeDir(target);
        // The depth is well above the 1024 descriptors allowed below, so a remover keeping every
        // level open would run out.
        const int levels = 5000;
        const int files = makeDeepChain(target, levels, 100);
        QVERIFY(files > 0);
        // Each of the chain's one-byte files holds what a one-byte file holds here.
        writeFile(tmp.filePath("one-byte"), 1);
        const qint64 each = bytesOnDisk(tmp.filePath("one-byte"));
        // A size of 1 would mean the length was returned, and the byte count below would prove
        // nothing about blocks.
        QVERIFY(each > 1);
        DeleteOutcome out;
        {
#ifndef _WIN32
            // Lowered after the chain is built and only around the removal, so the checks run with
            // the old limit again.
            DescriptorLimit limit(1024);
            QVERIFY(limit.ok());
#endif
            out = SafeDelete::remove(target);
        }
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        // The 5000 folders, their 50 files and the root make 5051 entries.
        QCOMPARE(out.entriesRemoved, levels + files + 1);
        // With 4096 bytes held by a one-byte file, 50 files give 204,800.
        QCOMPARE(out.bytesRemoved, files * each);
        QVERIFY(!QFileInfo::exists(target));
    }

    // With few folders open at once, folders are opened again by name from a kept one: a
    // failure is reported once, and a folder swapped for a link meanwhile is not followed.
    void reopensFoldersWithinTheBound_data() {
        QTest::addColumn<int>("maxOpen");
        QTest::addColumn<bool>("swap");
        QTest::newRow("one open") << 1 << false;
        QTest::newRow("two open") << 2 << false;
        QTest::newRow("one open, swapped") << 1 << true;
        QTest::newRow("two open, swapped") << 2 << true;
    }
    void reopensFoldersWithinTheBound() {
        QFETCH(int, maxOpen);
        QFETCH(bool, swap);
        // The reason is looked up in all rows but matters only for those that swap; the others run
        // where links cannot be made.
        if (const char *why = whyNoLinks(); swap && why)
            QSKIP(why);
        QTemporaryDir tmp;
        const QString target = tmp.filePath("target");
        const QString outside = tmp.filePath("outside");
        makeOutside(outside);
        // Repeats the path that lies below a/b, so once a/b is a link, opening c, d or e by name
        // from there would lead to this file.
        writeFile(outside + "/c/d/e/f.bin", QByteArray("precious"));
        // Six folders are nested here from target down to e, so with one or two open at a time the
        // upper ones have to be closed and later found again.
        writeFile(target + "/a/b/c/d/e/f.bin", 5);
        writeFile(target + "/a/b/z.bin", 7);
        writeFile(target + "/a/y.bin", 11);
        writeFile(target + "/a/b/mnt/m.bin", 13);
        // m.bin is left out because mnt is seen on another device and must not be entered.
        const qint64 freed = bytesOnDisk(target + "/a/b/c/d/e/f.bin") + bytesOnDisk(target + "/a/b/z.bin") +
                             bytesOnDisk(target + "/a/y.bin");
        QVERIFY(freed > 5 + 7 + 11);
        RemoveHooks hooks;
        hooks.maxOpenFolders = std::size_t(maxOpen);
        hooks.deviceOf = seenOnAnotherDevice("/mnt");
        bool swapped = false;
        hooks.beforeOpenFolder = [&](const NativeString &path) {
            // Swaps a/b while the remover is three levels below it, so the change can only be
            // noticed on the way back up.
            if (swap && !swapped && hooked(path).endsWith("/c/d/e"))
                swapped = QDir().rename(target + "/a/b", tmp.filePath("moved")) &&
                          makeLink(outside, target + "/a/b");
        };
        RemoveOptions options;
        options.hooks = &hooks;
        const DeleteOutcome out = SafeDelete::remove(target, RemoveMode::Entry, options);
        checkOutside(outside);
        QCOMPARE(readAll(outside + "/c/d/e/f.bin"), QByteArray("precious"));
        // y.bin lies in a, beside the swapped folder. It must go in all rows, which shows that
        // trouble with b does not stop the work on its siblings.
        QVERIFY(!QFileInfo::exists(target + "/a/y.bin"));
        if (!swap) {
            // The whole list is compared: opening a/b again must not report mnt a second time.
            QCOMPARE(out.failures, QStringList{failureAt(target + "/a/b/mnt", "another file system")});
            QCOMPARE(out.bytesRemoved, freed);
            QVERIFY(QFileInfo::exists(target + "/a/b/mnt/m.bin"));
            QVERIFY(!QFileInfo::exists(target + "/a/b/c"));
            return;
        }
        QVERIFY(swapped);
        // Asks only whether this failure is among them, since others, such as the one for mnt, may
        // stand beside it.
        QVERIFY2(out.failures.contains(failureAt(target + "/a/b", "changed while being removed")),
                 qPrintable(out.errorText()));
        // The link is left in place: it is neither followed nor deleted in place of the folder
        // that was there.
        QVERIFY(QFileInfo(target + "/a/b").isSymLink());
    }

    // Bytes freed are what the disk gets back, not the sizes the files show.
    void countsTheBytesReallyFreed_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain file") << "plain";
        QTest::newRow("another link stays outside") << "linked outside";
        QTest::newRow("both links inside") << "linked inside";
        QTest::newRow("sparse file") << "sparse";
        QTest::newRow("sparse file with data") << "sparse with data";
    }
    void countsTheBytesReallyFreed() {
        QFETCH(QString, kind);
        QTemporaryDir tmp;
        const QString target = tmp.filePath("target");
        const QString file = target + "/f.bin";
        writeFile(file, 10000);
        // Its blocks, not its length.
        qint64 expected = bytesOnDisk(file);
        // 10000 bytes do not fill whole blocks; with blocks of 4096 the file holds three, which is
        // 12,288 bytes.
        QVERIFY(expected > 10000);
        if (kind == "linked outside") {
            QVERIFY(makeHardLink(file, tmp.filePath("other")));
            // The second name outside keeps the data alive, so deleting the one inside gives
            // nothing back.
            expected = 0;
        } else if (kind == "linked inside") {
            // The expected value stays that of one file: two names share the same blocks, which
            // are freed once, with the last name.
            QVERIFY(makeHardLink(file, target + "/g.bin"));
        } else if (kind == "sparse") {
            const qint64 size = qint64(64) << 20;
            QVERIFY(makeSparse(target + "/sparse.bin", size));
            const qint64 held = allocatedBytes(target + "/sparse.bin");
            // Being smaller than the 64 MiB length proves the file really is sparse here;
            // otherwise length and allocation could not be told apart.
            QVERIFY(held >= 0 && held < size);
            expected += held;
        } else if (kind == "sparse with data") {
            const qint64 size = qint64(10) << 20;
            QVERIFY(makeSparse(target + "/sparse.bin", size));
            QFile sparse(target + "/sparse.bin");
            // ReadWrite keeps the existing length. WriteOnly alone would cut the file to zero and
            // lose the hole.
            QVERIFY(sparse.open(QIODevice::ReadWrite));
            QCOMPARE(sparse.write(noise(4096, 7)), qint64(4096));
            // Closing writes out Qt's buffer, so the allocation is asked after the data has left
            // the program.
            sparse.close();
            QCOMPARE(QFileInfo(target + "/sparse.bin").size(), size);
            const qint64 held = allocatedBytes(target + "/sparse.bin");
            // The 4096 bytes written must be held, but less than a tenth of the 10 MiB, 1,048,576
            // bytes, so most of the file is still a hole.
            QVERIFY(held >= 4096 && held < size / 10);
            expected += held;
        }
        const DeleteOutcome out = SafeDelete::remove(target, RemoveMode::ContentsOnly);
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(out.bytesRemoved, expected);
        QVERIFY(isEmptyFolder(target));
        // The surviving name must still show the full length, as the file itself was not touched.
        if (kind == "linked outside")
            QCOMPARE(QFileInfo(tmp.filePath("other")).size(), 10000);
    }

    // ContentsOnly keeps what the caller names, and tells the folder's own entries apart.
    void contentsOnlyKeepsAndCountsTopEntries() {
        QTemporaryDir tmp;
        const QString target = tmp.filePath("target");
        writeFile(target + "/.gitignore", 3);
        writeFile(target + "/a.bin", 5);
        writeFile(target + "/sub/b.bin", 7);
        writeFile(target + "/sub/mnt/c.bin", 9);
        writeFile(target + "/other/d.bin", 11);
        // Left out are the two files that stay: .gitignore, which is kept, and c.bin, which lies
        // behind the device border.
        const qint64 freed =
            bytesOnDisk(target + "/a.bin") + bytesOnDisk(target + "/sub/b.bin") + bytesOnDisk(target + "/other/d.bin");
        QVERIFY(freed > 5 + 7 + 11);
        RemoveHooks hooks;
        hooks.deviceOf = seenOnAnotherDevice("/mnt");
        RemoveOptions options;
        options.hooks = &hooks;
        // The callback gets the bare name and the kind, not a path, so it cannot tell by the name
        // which folder an entry lies in.
        options.keep = [](NativeStringView name, EntryKind kind) {
            return kind == EntryKind::File && fromNative(name) == ".gitignore";
        };
        const DeleteOutcome out = SafeDelete::remove(target, RemoveMode::ContentsOnly, options);
        QVERIFY(out.listed);
        // The folder has four entries of its own. The kept .gitignore counts neither as removed
        // nor as failed, which leaves 2 and 1.
        QCOMPARE(out.topRemoved, 2); // a.bin, other
        QCOMPARE(out.topFailed, 1);  // sub, which holds the mount point
        QCOMPARE(out.bytesRemoved, freed);
        QVERIFY(QFileInfo::exists(target + "/.gitignore"));
        QVERIFY(QFileInfo::exists(target + "/sub/mnt/c.bin"));

        // A folder that is not there, or changed since it was seen, is not listed.
        options = {};
        // An identity the folder does not have, so it counts as changed. The options were reset
        // before this, so the keep callback is gone and .gitignore survives only because nothing
        // in the folder was touched.
        options.expected = {1, 2};
        const DeleteOutcome changed = SafeDelete::remove(target, RemoveMode::ContentsOnly, options);
        QVERIFY(!changed.listed);
        QCOMPARE(changed.failures, QStringList{failureAt(target, "changed while being removed")});
        QVERIFY(QFileInfo::exists(target + "/.gitignore"));
        // A missing folder has nothing to list, which listed tells apart from a folder that was
        // read and found empty.
        QVERIFY(!SafeDelete::remove(tmp.filePath("gone"), RemoveMode::ContentsOnly).listed);
    }

    void singleFileAndLinkEntries() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("f.bin"), 1234);
        const qint64 freed = bytesOnDisk(tmp.filePath("f.bin"));
        QVERIFY(freed > 1234);
        // Called without a mode, the removal takes the named entry itself, be it a file or,
        // further down, a link.
        DeleteOutcome out = SafeDelete::remove(tmp.filePath("f.bin"));
        QVERIFY(out.ok());
        QCOMPARE(out.bytesRemoved, freed);
        QCOMPARE(out.entriesRemoved, 1);
        QVERIFY(!QFileInfo::exists(tmp.filePath("f.bin")));

        const QString outside = tmp.filePath("outside");
        makeOutside(outside);
        QUENRA_LINK_OR_SKIP(outside, tmp.filePath("link"));
        out = SafeDelete::remove(tmp.filePath("link"));
        QVERIFY(out.ok());
        // A link counts as an entry but adds no bytes, and the size of what it points to must not
        // appear here.
        QCOMPARE(out.bytesRemoved, 0);
        // Asks about the link itself; exists() would follow it and answer for the target.
        QVERIFY(!QFileInfo(tmp.filePath("link")).isSymLink());
        checkOutside(outside);

        // Nothing there: nothing to do, no failure.
        out = SafeDelete::remove(tmp.filePath("gone"));
        QVERIFY(out.ok());
        QCOMPARE(out.entriesRemoved, 0);
    }

    // Emptying needs a real folder at the path. A link to one is not resolved even when the caller
    // names it directly, so the result is a failure and the outside files stay.
    void contentsOnlyOfALinkIsRefusedAsNotAFolder() {
        QTemporaryDir tmp;
        const QString outside = tmp.filePath("outside");
        makeOutside(outside);
        QUENRA_LINK_OR_SKIP(outside, tmp.filePath("link"));
        const DeleteOutcome out = SafeDelete::remove(tmp.filePath("link"), RemoveMode::ContentsOnly);
        QVERIFY(!out.ok());
        checkOutside(outside);
    }

    void failuresNameThePathAndReason() {
        QTemporaryDir tmp;
        // QTemporaryDir creates its folder for the owner alone. Others get read and execute here,
        // so that the unprivileged call can reach the target and fails at the deletion, not on the
        // way there.
        QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7755));
        const QString target = tmp.filePath("target");
        writeFile(target + "/sub/file.txt", 10);
        DeleteOutcome out;
        {
            // Spans only the removal, so the checks after the block run with the former rights.
            DropPrivileges unprivileged; // root-owned entries cannot be removed by others
            out = SafeDelete::remove(target);
        }
        // Success means the permissions did not hold the removal back, so there is no failure to
        // look at and the test skips.
        if (out.ok()) {
            QUENRA_SKIP_WITHOUT_PERMISSIONS();
            QSKIP("could not drop privileges here");
        }
        QVERIFY(QFileInfo::exists(target + "/sub/file.txt"));
        QCOMPARE(out.entriesRemoved, 0);
        // The first failure must name the file that could not be deleted, not one of the folders
        // that stay because of it.
        QVERIFY2(out.failures.first().contains(QDir::toNativeSeparators(target + "/sub/file.txt")),
                 qPrintable(out.failures.first()));
        QVERIFY2(out.failures.first().endsWith(": access denied"), qPrintable(out.failures.first()));
    }

    void refusesProtectedPlaces_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("root") << "root";
        QTest::newRow("home") << "home";
        QTest::newRow("home with trailing slash") << "home/";
        QTest::newRow("parent of home") << "parent";
        QTest::newRow("home through dot-dot") << "dotdot";
        QTest::newRow("link to home") << "link-home";
        QTest::newRow("link to root") << "link-root";
        QTest::newRow("system folder") << "system";
        QTest::newRow("empty path") << "empty";
    }
    void refusesProtectedPlaces() {
        QFETCH(QString, which);
        QTemporaryDir tmp;
        const QString parent = tmp.filePath("users");
        const QString home = parent + "/me";
        writeFile(home + "/marker.txt", QByteArray("mine"));
        writeFile(tmp.filePath("windows/system32/x.dll"), 10);
        // Links are made only for the rows that need them, so the other rows run even where links
        // cannot be created.
        const bool links = which.startsWith("link-");
        if (links) {
            QUENRA_LINK_OR_SKIP(home, tmp.filePath("link-home"));
            QUENRA_LINK_OR_SKIP("/", tmp.filePath("link-root"));
        }
        // Both variables point to the fixture, since either may be read as the home folder
        // depending on the platform. They have to be set before the removal asks for the protected
        // places.
        EnvGuard homeEnv("HOME", home.toUtf8());
        EnvGuard profileEnv("USERPROFILE", home.toUtf8());
        EnvGuard sysEnv("SystemRoot", tmp.filePath("windows").toUtf8());

        // The same home is written in several ways: with a trailing slash, and as "me/../me",
        // which resolves to "me". Comparing plain strings would miss both.
        const QMap<QString, QString> paths{{"root", "/"},
                                           {"home", home},
                                           {"home/", home + "/"},
                                           {"parent", parent},
                                           {"dotdot", home + "/../me"},
                                           {"link-home", tmp.filePath("link-home")},
                                           {"link-root", tmp.filePath("link-root")},
                                           {"system", tmp.filePath("windows")},
                                           {"empty", ""}};
        const DeleteOutcome out = SafeDelete::remove(paths.value(which), RemoveMode::ContentsOnly);
        // Asks for a refusal and not just any failure: the removal must be turned down before the
        // first entry goes, which the zero count confirms.
        QVERIFY(out.refused());
        QCOMPARE(out.entriesRemoved, 0);
        QCOMPARE(readAll(home + "/marker.txt"), QByteArray("mine"));
        QVERIFY(QFileInfo::exists(tmp.filePath("windows/system32/x.dll")));
        // In the rows without links the path does not exist and isSymLink is false, so one
        // comparison covers both cases: a link that was made must still be there.
        QCOMPARE(QFileInfo(tmp.filePath("link-home")).isSymLink(), links);
        // A folder inside the profile is fine.
        QVERIFY(SafeDelete::refusalFor(home + "/AppData/Local/Temp").isEmpty());
    }
};

// Runs without a graphical application, so no display is needed. The moc include has to come after
// the class, because the generated code needs its full definition.
QTEST_GUILESS_MAIN(TestRemove)
#include "tst_remove.moc"
