#include "artefacts/tracked_files.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "platform/environment.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace quenra {

namespace {

quint32 be32(const char *p) {
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

quint16 be16(const char *p) {
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16((u[0] << 8) | u[1]);
}

QByteArray foldCase(QByteArray path) {
#ifdef _WIN32
    return path.toLower();
#else
    return path;
#endif
}

// The git folder of a work tree: .git itself, or where a .git file ("gitdir: ...") points,
// as worktrees and submodules have it.
QString gitDirOf(const QString &top) {
    const QString dotGit = platform::joinPath(top, QStringLiteral(".git"));
    const std::optional<fs::FileStatus> status = fs::statNoFollow(fs::toNative(dotGit));
    if (status && (status->kind == fs::EntryKind::Directory ||
                   (status->kind == fs::EntryKind::Link && QFileInfo(dotGit).isDir())))
        return dotGit;
    QFile file(dotGit);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (!line.startsWith(QLatin1String("gitdir:")))
        return {};
    const QString target = line.mid(7).trimmed();
    return QDir::isAbsolutePath(target) ? target : QDir(top).absoluteFilePath(target);
}

} // namespace

std::optional<std::vector<QByteArray>> readGitIndex(const QString &indexFile) {
    QFile file(indexFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    const char *p = data.constData();
    const qsizetype size = data.size();
    if (size < 12 || std::memcmp(p, "DIRC", 4) != 0)
        return std::nullopt;
    const quint32 version = be32(p + 4);
    if (version < 2 || version > 4)
        return std::nullopt;
    const quint32 count = be32(p + 8);
    std::vector<QByteArray> paths;
    paths.reserve(count);
    qsizetype at = 12;
    QByteArray previous;
    // Fixed part of an entry: ten 32-bit fields (times, device, inode, mode, ids, size), the
    // object name and 16 bits of flags.
    constexpr qsizetype kFixed = 40 + 20 + 2;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype start = at;
        if (at + kFixed > size)
            return std::nullopt;
        const quint16 flags = be16(p + at + 60);
        at += kFixed;
        if (flags & 0x4000) { // extended flags, version 3 and later
            if (version < 3 || at + 2 > size)
                return std::nullopt;
            at += 2;
        }
        QByteArray name;
        if (version == 4) {
            // The name is the previous one less its last N bytes, then the bytes given here.
            quint64 strip = 0;
            if (at >= size)
                return std::nullopt;
            unsigned char c = static_cast<unsigned char>(p[at++]);
            strip = c & 0x7f;
            while (c & 0x80) {
                if (at >= size)
                    return std::nullopt;
                c = static_cast<unsigned char>(p[at++]);
                strip = ((strip + 1) << 7) | (c & 0x7f);
            }
            if (strip > quint64(previous.size()))
                return std::nullopt;
            const char *end = static_cast<const char *>(std::memchr(p + at, 0, size_t(size - at)));
            if (!end)
                return std::nullopt;
            name = previous.left(previous.size() - qsizetype(strip)) + QByteArray(p + at, end - (p + at));
            at = (end - p) + 1;
        } else {
            const char *end = static_cast<const char *>(std::memchr(p + at, 0, size_t(size - at)));
            if (!end)
                return std::nullopt;
            name = QByteArray(p + at, end - (p + at));
            // Entries are padded with 1 to 8 NULs to a multiple of eight bytes.
            const qsizetype length = (end - p) - start;
            at = start + ((length + 8) & ~qsizetype(7));
            if (at > size)
                return std::nullopt;
        }
        previous = name;
        paths.push_back(foldCase(name));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TrackedFiles::TrackedFiles(bool useGit) : m_useGit(useGit) {
    if (m_useGit)
        m_git = platform::findExecutable(QStringLiteral("git"));
}

QString TrackedFiles::topFor(const QString &folder) {
    // Asked for every artefact: the answer for each folder on the way up is kept.
    const auto it = m_tops.constFind(folder);
    if (it != m_tops.constEnd())
        return *it;
    QString top;
    // Asked by the name's own bytes: Qt's file classes cannot name a folder whose name is not
    // UTF-8, and a repository missed there would let its tracked files be cleaned.
    if (fs::statNoFollow(fs::toNative(platform::joinPath(folder, QStringLiteral(".git"))))) {
        top = folder;
    } else {
        const QString parent = QDir::toNativeSeparators(QFileInfo(folder).absolutePath());
        top = parent == folder || parent.isEmpty() ? QString() : topFor(parent);
    }
    m_tops.insert(folder, top);
    return top;
}

const RepoIndex &TrackedFiles::repoAt(const QString &top) {
    std::shared_ptr<RepoIndex> &slot = m_repos[top];
    if (slot)
        return *slot;
    slot = std::make_shared<RepoIndex>();
    slot->top = top;
    if (!m_git.isEmpty()) {
        // A repository git refuses to read (another owner's, say) is read from its index below.
        // Run in the repository rather than given it with -C: a folder keeps every byte of its
        // name as the working folder, not as an argument.
        const platform::ProcessResult run = platform::runProcess(
            m_git, {QStringLiteral("ls-files"), QStringLiteral("-z")}, top, platform::kShortToolTimeoutMs);
        if (run.ok()) {
            const QByteArray out = run.out.toUtf8();
            for (const QByteArray &path : out.split('\0'))
                if (!path.isEmpty())
                    slot->paths.push_back(foldCase(path));
            std::sort(slot->paths.begin(), slot->paths.end());
            slot->known = true;
            return *slot;
        }
    }
    const QString gitDir = gitDirOf(top);
    if (gitDir.isEmpty())
        return *slot;
    if (auto paths = readGitIndex(platform::joinPath(gitDir, QStringLiteral("index")))) {
        slot->paths = std::move(*paths);
        slot->known = true;
    }
    return *slot;
}

bool TrackedFiles::holdsTracked(const QString &folder) {
    const QString native = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
    const QString parent = QDir::toNativeSeparators(QFileInfo(native).absolutePath());
    const QString top = topFor(parent);
    if (top.isEmpty())
        return false;
    const RepoIndex &repo = repoAt(top);
    if (!repo.known)
        return true;
    QString relative = QDir(top).relativeFilePath(native);
    relative.replace(u'\\', u'/');
    const QByteArray key = foldCase(relative.toUtf8());
    const QByteArray below = key + '/';
    // The folder itself (a tracked link, a submodule) or anything below it.
    const auto it = std::lower_bound(repo.paths.begin(), repo.paths.end(), key);
    if (it != repo.paths.end() && *it == key)
        return true;
    const auto inside = std::lower_bound(repo.paths.begin(), repo.paths.end(), below);
    return inside != repo.paths.end() && inside->startsWith(below);
}

} // namespace quenra
