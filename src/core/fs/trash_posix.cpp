/*
 * Moves an entry into the freedesktop trash and back with renames relative to open folder
 * descriptors. On the way in, the entry's folder is opened, the entry's device and inode are
 * noted, a trash on the same device is found and a .trashinfo note claims a name there; only then
 * is the entry renamed. The way back opens the bin's folder and the original one, renames, and
 * removes the note last. Both directions look at device and inode again after the rename and try
 * to undo it when something else was moved.
 */
#include "fs/trash.h"

#include "fs/qt_path.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenra::fs {

namespace {

using trash_detail::hooksFor;
using trash_detail::restoreRefusal;
using Refusal = trash_detail::RestoreRefusal;

// Inode numbers are unique only within a device, so both parts are needed. A rename within one
// file system keeps the pair, which lets the checks after a move recognise the entry.
FileId idOf(const struct stat &st) {
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept : fd(other.fd) { other.fd = -1; }
    // The swap leaves the old descriptor in other, whose destructor closes it; in openOrMake that
    // is the temporary on the right-hand side.
    Fd &operator=(Fd &&other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    bool ok() const { return fd >= 0; }
};

// O_NOFOLLOW concerns the last path component only; a link earlier in the path is still followed.
// Comparing the opened folder's id catches a path that now leads elsewhere.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// Renames without ever replacing what is at the target.
int renameNoReplace(int fromFd, const char *from, int toFd, const char *to) {
#ifdef RENAME_NOREPLACE
    const int done = ::renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE);
    // EINVAL and ENOSYS say that the flag is not supported here, so the fallback below runs. Any
    // other failure, EEXIST included, is final and leaves errno for the caller.
    if (done == 0 || (errno != EINVAL && errno != ENOSYS))
        return done;
#endif
    // A file system without the flag: the target is checked first (a narrow window).
    struct stat st;
    if (::fstatat(toFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Set by hand so that callers see the same errno as from renameat2.
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromFd, from, toFd, to);
}

// The folder under dirFd named name, made (owner only) when missing; never through a link.
Fd openOrMake(int dirFd, const char *name) {
    Fd fd(::openat(dirFd, name, kDirFlags));
    // Only a missing folder is made. A link or plain file under that name fails with another errno
    // and yields a closed Fd, so callers must test ok().
    if (!fd.ok() && errno == ENOENT && ::mkdirat(dirFd, name, 0700) == 0)
        fd = Fd(::openat(dirFd, name, kDirFlags));
    return fd;
}

// files and info stay open through the whole move; path only serves to build binPath and messages.
struct TrashDirs {
    QString path; // the trash folder, holding files/ and info/
    Fd files, info;
};

// The trash on the entry's own device: the home trash when it lies there, else the
// .Trash-UID folder at the top of the entry's file system, as the freedesktop trash has it.
bool trashFor(const QString &parentPath, std::uint64_t device, TrashDirs &out) {
    const auto openTrash = [&out](const QString &folder, const char *name) {
        Fd base(::open(QFile::encodeName(folder).constData(), kDirFlags));
        if (!base.ok())
            return false;
        Fd trash = openOrMake(base.fd, name);
        if (!trash.ok())
            return false;
        // Both are opened through trash.fd, so they belong to the folder just opened even if its
        // path changes meanwhile.
        out.files = openOrMake(trash.fd, "files");
        out.info = openOrMake(trash.fd, "info");
        out.path = QDir(folder).filePath(QString::fromLocal8Bit(name));
        return out.files.ok() && out.info.ok();
    };
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored like an unset one.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    struct stat st;
    // A rename cannot cross devices, so the home trash counts only when it shares the entry's
    // device. Once chosen, its failure is final: .Trash-UID is not tried.
    if (::stat(QFile::encodeName(dataHome).constData(), &st) == 0 && std::uint64_t(st.st_dev) == device)
        return QDir().mkpath(dataHome) && openTrash(dataHome, "Trash");
    // The top of the entry's file system: the last folder upwards on the same device.
    QString top = parentPath;
    // With /mnt/usb mounted and parentPath /mnt/usb/a/b, top climbs to /mnt/usb/a and /mnt/usb,
    // then stops because /mnt is another device. User id 1000 then gets /mnt/usb/.Trash-1000. At
    // the root, up equals top and ends the loop.
    for (;;) {
        const QString up = QFileInfo(top).absolutePath();
        if (up == top || ::stat(QFile::encodeName(up).constData(), &st) != 0 || std::uint64_t(st.st_dev) != device)
            break;
        top = up;
    }
    const QByteArray name = ".Trash-" + QByteArray::number(::getuid());
    return openTrash(top, name.constData());
}

QString reasonOf(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QString trashNotePath(const QString &inBin) {
    const QFileInfo entry(inBin);
    // T/files/a.txt gives T/files/../info/a.txt.trashinfo, which cleanPath reduces to
    // T/info/a.txt.trashinfo.
    return QDir::cleanPath(entry.absolutePath() + QStringLiteral("/../info/") + entry.fileName() +
                           QStringLiteral(".trashinfo"));
}

TrashOutcome moveToTrash(const QString &given, FileId expected, FileId expectedParent, const RemoveHooks *hooks) {
    hooks = hooksFor(hooks);
    TrashOutcome out;
    const QString path = QDir::cleanPath(QDir(given).absolutePath());
    const QString parentPath = QFileInfo(path).absolutePath();
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    // The root has no name and is its own parent, so it stops here.
    if (name.isEmpty() || name == "." || name == ".." || parentPath == path) {
        out.error = QStringLiteral("only a whole entry can go to the Recycle Bin");
        return out;
    }
    if (hooks && hooks->beforeOpenFolder)
        hooks->beforeOpenFolder(toNative(parentPath));
    const Fd parent(::open(QFile::encodeName(parentPath).constData(), kDirFlags));
    struct stat held, entry;
    if (!parent.ok() || ::fstat(parent.fd, &held) != 0) {
        // With kDirFlags, a folder replaced by a link or a plain file fails with ELOOP or ENOTDIR,
        // which is why these read as a change.
        out.error = errno == ENOENT ? QStringLiteral("not found")
                    : errno == ELOOP || errno == ENOTDIR ? QStringLiteral("changed while being removed")
                                                         : reasonOf(errno);
        return out;
    }
    if (expectedParent.known() && idOf(held) != expectedParent) {
        out.error = QStringLiteral("changed while being removed");
        return out;
    }
    // Looked up from the held descriptor without following links, so a symbolic link is trashed as
    // the link itself.
    if (::fstatat(parent.fd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        out.error = errno == ENOENT ? QStringLiteral("not found") : reasonOf(errno);
        return out;
    }
    if (expected.known() && idOf(entry) != expected) {
        out.error = QStringLiteral("changed while being removed");
        return out;
    }
    // When expected is unknown, the entry found now becomes the one the move must deliver.
    const FileId meant = idOf(entry);

    TrashDirs trash;
    if (!trashFor(parentPath, std::uint64_t(entry.st_dev), trash)) {
        out.binRefused = true;
        out.error = QStringLiteral("the Recycle Bin would not take it");
        return out;
    }
    // The note first, made exclusively: it reserves the name in the bin.
    const QByteArray note = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() +
                            "\n";
    QByteArray chosen;
    // For a.txt the candidates are a.txt, a.txt.2, a.txt.3 and so on up to a.txt.9999. EEXIST
    // moves on to the next; any other error on opening the note ends the search with chosen empty.
    for (int n = 1; n < 10000 && chosen.isEmpty(); ++n) {
        const QByteArray candidate = n == 1 ? name : name + '.' + QByteArray::number(n);
        const QByteArray noteName = candidate + ".trashinfo";
        const Fd noteFd(::openat(trash.info.fd, noteName.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!noteFd.ok()) {
            if (errno == EEXIST)
                continue;
            break;
        }
        // A short write counts as failure, so an entry is not moved with an incomplete note.
        const bool written = ::write(noteFd.fd, note.constData(), size_t(note.size())) == note.size();
        struct stat taken;
        // A name can be in files/ without having a note; the note just made is then withdrawn and
        // the next number tried. A failed write withdraws it too, but ends the search.
        if (!written || ::fstatat(trash.files.fd, candidate.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            ::unlinkat(trash.info.fd, noteName.constData(), 0);
            if (!written)
                break;
            continue;
        }
        chosen = candidate;
    }
    const QByteArray noteName = chosen + ".trashinfo";
    if (chosen.isEmpty()) {
        out.binRefused = true;
        out.error = QStringLiteral("the Recycle Bin would not take it");
        return out;
    }
    if (hooks && hooks->beforeTrashMove)
        hooks->beforeTrashMove(toNative(path));
    if (renameNoReplace(parent.fd, name.constData(), trash.files.fd, chosen.constData()) != 0) {
        // Kept because unlinkat may overwrite errno.
        const int err = errno;
        ::unlinkat(trash.info.fd, noteName.constData(), 0);
        // EXDEV can occur even with equal device numbers, for instance across two mounts of one
        // file system; it is reported as the bin's refusal.
        out.binRefused = err == EXDEV;
        out.error = err == ENOENT ? QStringLiteral("changed while being removed")
                    : err == EXDEV ? QStringLiteral("the Recycle Bin would not take it")
                                   : reasonOf(err);
        return out;
    }
    // What went is what was checked, or it goes straight back.
    struct stat moved;
    // The rename goes by name, and another entry could have taken that name since the check. Only
    // the id at the new place tells what was moved.
    if (::fstatat(trash.files.fd, chosen.constData(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || idOf(moved) != meant) {
        const QString inBin = trash.path + QStringLiteral("/files/") + QFile::decodeName(chosen);
        // Again without replacing: if the name in the folder has been taken anew, the entry stays
        // in the bin together with its note.
        if (renameNoReplace(trash.files.fd, chosen.constData(), parent.fd, name.constData()) == 0) {
            ::unlinkat(trash.info.fd, noteName.constData(), 0);
            out.error = QStringLiteral("changed while being removed");
        } else {
            out.error = QStringLiteral("changed while being removed; what took its place is in the Recycle Bin as %1")
                            .arg(QDir::toNativeSeparators(inBin));
        }
        return out;
    }
    out.moved = true;
    out.binPath = trash.path + QStringLiteral("/files/") + QFile::decodeName(chosen);
    // identity and parent are the two ids restoreFromTrash has to be given to bring the entry
    // back.
    out.identity = meant;
    out.parent = idOf(held);
    return out;
}

// The checks go from the entry's id to the folder's id to a free name, and change nothing
// themselves, so a refusal before the rename leaves the entry in the bin.
QString restoreFromTrash(const QString &inBin, FileId identity, const QString &original, FileId parent,
                         const RemoveHooks *hooks) {
    hooks = hooksFor(hooks);
    const QString shown = QDir::toNativeSeparators(original);
    const QFileInfo binEntry(inBin);
    const QByteArray entryName = QFile::encodeName(binEntry.fileName());
    // Stays open to the end: the rename and the removal of the note both start from this
    // descriptor.
    const Fd bin(::open(QFile::encodeName(binEntry.absolutePath()).constData(), kDirFlags));
    struct stat st;
    if (!bin.ok() || ::fstatat(bin.fd, entryName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return restoreRefusal(Refusal::Gone, original);
    if (idOf(st) != identity)
        return restoreRefusal(Refusal::EntryChanged, original);

    const QString folder = QFileInfo(original).absolutePath();
    const QByteArray name = QFile::encodeName(QFileInfo(original).fileName());
    if (hooks && hooks->beforeOpenFolder)
        hooks->beforeOpenFolder(toNative(folder));
    const Fd into(::open(QFile::encodeName(folder).constData(), kDirFlags));
    struct stat held;
    if (!into.ok() || ::fstat(into.fd, &held) != 0 || idOf(held) != parent)
        return restoreRefusal(Refusal::FolderChanged, original);
    // An early answer only; renameNoReplace decides again when it moves.
    if (::fstatat(into.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return restoreRefusal(Refusal::Exists, original);
    if (hooks && hooks->beforeTrashMove)
        hooks->beforeTrashMove(toNative(inBin));
    if (renameNoReplace(bin.fd, entryName.constData(), into.fd, name.constData()) != 0) {
        const int err = errno;
        // ENOTEMPTY can come from the plain renameat fallback when a filled folder has appeared at
        // the target.
        if (err == EEXIST || err == ENOTEMPTY)
            return restoreRefusal(Refusal::Exists, original);
        return QStringLiteral("Could not restore %1: %2").arg(shown, reasonOf(err));
    }
    if (::fstatat(into.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || idOf(st) != identity) {
        // Swapped in the instant between the check and the move: the stranger goes back.
        const bool back = renameNoReplace(into.fd, name.constData(), bin.fd, entryName.constData()) == 0;
        return back ? QStringLiteral("The Recycle Bin's entry for %1 changed while being restored; nothing was "
                                     "restored")
                          .arg(shown)
                    : QStringLiteral("The Recycle Bin's entry for %1 changed while being restored; what took its "
                                     "place is now at %1")
                          .arg(shown);
    }
    // Resolved from the open folder the entry left, so it is that folder's sibling.
    const Fd info(::openat(bin.fd, "../info", kDirFlags));
    const QByteArray noteName = entryName + ".trashinfo";
    // A missing note, or an info folder that cannot be opened, still ends in success. Any other
    // failure returns text although the entry is already back in its folder.
    if (info.ok() && ::unlinkat(info.fd, noteName.constData(), 0) != 0 && errno != ENOENT)
        return QStringLiteral("Restored %1, but the Recycle Bin's note %2 could not be removed")
            .arg(shown, QDir::toNativeSeparators(trashNotePath(inBin)));
    return {};
}

} // namespace quenra::fs
