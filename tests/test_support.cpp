#include "test_support.h"

#include "disk_tally.h"
#include "fs/file_status.h"
#include "fs/qt_path.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>


#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenra::test {

namespace {

// Large Files and Duplicates deletions go to the desktop trash by default. Every test process
// gets a trash of its own, below a temporary folder on the fixtures' volume, so that no run
// ever moves a fixture into the trash of whoever runs the tests; the programs a test starts
// inherit it. Tests that look into the trash set their own.
void keepTrashInside() {
#ifndef _WIN32
    static QTemporaryDir data(QDir::tempPath() + QStringLiteral("/quenra-test-data-XXXXXX"));
    if (data.isValid())
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    else
        qFatal("no temporary folder for the test trash");
#endif
}
Q_CONSTRUCTOR_FUNCTION(keepTrashInside)

} // namespace

void writeFile(const QString &path, qint64 size) {
    writeFile(path, QByteArray(size, 'x'));
}

void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

void makeDir(const QString &path) {
    QDir().mkpath(path);
}

void age(const QString &folder, int days) {
    const QDateTime then = QDateTime::currentDateTime().addDays(-days);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::Append))
            file.setFileTime(then, QFileDevice::FileModificationTime);
    }
}

#ifdef _WIN32
// QFile::link makes a .lnk shortcut on Windows, which is an ordinary file: make a real symbolic
// link instead (without privileges where developer mode allows it). False where the system
// refuses; callers skip what needs one.
bool makeLink(const QString &target, const QString &link) {
    QDir().mkpath(QFileInfo(link).absolutePath());
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (QFileInfo(target).isDir())
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    const std::wstring from = QDir::toNativeSeparators(link).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    // Older systems reject the unprivileged flag itself; wine says yes and makes nothing.
    if (!CreateSymbolicLinkW(from.c_str(), to.c_str(), flags) &&
        !CreateSymbolicLinkW(from.c_str(), to.c_str(),
                             flags & ~DWORD(SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)))
        return false;
    const DWORD attributes = GetFileAttributesW(from.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

const char *whyNoLinks() {
    static const char *why = [] {
        QTemporaryDir tmp;
        if (!tmp.isValid())
            return "no temporary folder to try a link in";
        if (makeLink(tmp.path(), tmp.filePath("probe")))
            return static_cast<const char *>(nullptr);
        // Refused outright: neither developer mode nor the privilege to make links.
        if (GetLastError() == ERROR_PRIVILEGE_NOT_HELD)
            return "making symbolic links needs developer mode or administrator rights";
        return "wine: CreateSymbolicLinkW reports success and makes no link";
    }();
    return why;
}

bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool makeHardLink(const QString &existing, const QString &link) {
    return CreateHardLinkW(QDir::toNativeSeparators(link).toStdWString().c_str(),
                           QDir::toNativeSeparators(existing).toStdWString().c_str(), nullptr);
}
#else
bool makeLink(const QString &target, const QString &link) {
    return QFile::link(target, link);
}

bool underWine() {
    return false;
}

bool makeHardLink(const QString &existing, const QString &link) {
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
}

const char *whyNoLinks() {
    return nullptr;
}
#endif

qint64 bytesOnDisk(const QString &path) {
    DiskTally tally;
    const auto count = [&tally](const QString &file) {
        if (const auto status = fs::statNoFollow(fs::toNative(file)))
            tally.add(*status);
    };
    if (QFileInfo(path).isSymLink())
        return 0;
    if (QFileInfo(path).isFile()) {
        count(path);
    } else {
        // Links are listed (and then left out by their status) but never followed.
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            count(it.next());
    }
    return tally.bytes();
}

bool writeSparse(const QString &path, qint64 length, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.resize(length);
}

bool writeReserved(const QString &path, qint64 length) {
    QDir().mkpath(QFileInfo(path).absolutePath());
#ifdef __linux__
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // Not posix_fallocate: where the file system cannot reserve it would write every byte.
    const bool ok = ::fallocate(fd, 0, 0, off_t(length)) == 0;
    ::close(fd);
    return ok;
#else
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(length);
#endif
}

QByteArray noise(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char &c : bytes)
        c = char(gen.generate() & 0xff);
    return bytes;
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

DropPrivileges::DropPrivileges() {
#ifndef _WIN32
    if (::geteuid() == 0) {
        m_dropped = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
#endif
}

DropPrivileges::~DropPrivileges() {
#ifndef _WIN32
    if (m_dropped) {
        (void)::seteuid(0);
        (void)::setegid(0);
    }
#endif
}

UnreadableFolder::UnreadableFolder(const QString &folder) : m_folder(folder) {
#ifndef _WIN32
    if (::chmod(QFile::encodeName(folder).constData(), 0) != 0)
        return;
    if (::geteuid() == 0) {
        m_unprivileged = std::make_unique<DropPrivileges>();
        if (!m_unprivileged->dropped())
            return;
    }
    m_active = true;
#endif
}

UnreadableFolder::~UnreadableFolder() {
#ifndef _WIN32
    m_unprivileged.reset();
    ::chmod(QFile::encodeName(m_folder).constData(), 0755);
#endif
}

EnvGuard::EnvGuard(const char *name, const QByteArray &value, bool unset)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
    if (unset)
        qunsetenv(name);
    else
        qputenv(name, value);
}

EnvGuard::~EnvGuard() {
    if (m_had)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

} // namespace quenra::test
