#include "fs/protected_locations.h"

#include "fs/path_forms.h"
#include "fs/path_text.h"
#include "fs/qt_path.h"
#include "platform/environment.h"
#include "platform/user_folders.h"
#include "store/database_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quenra::fs {

namespace {

bool isRoot(const QString &p) {
    return p == u"/" || (p.size() == 3 && p.at(1) == u':');
}

QString withSlash(const QString &p) {
    return p.endsWith(u'/') ? p : p + u'/';
}

bool isInside(const QString &candidate, const QString &folder) {
    return candidate.size() > folder.size() && candidate.startsWith(withSlash(folder), kPathCase);
}

QString parentOf(const QString &p) {
    if (isRoot(p))
        return {};
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    QString parent = p.left(slash);
    if (parent.isEmpty() || (parent.size() == 2 && parent.at(1) == u':'))
        parent += u'/';
    return parent;
}

// Where a normalised path leads, as the file system names it (see finalPath); for a path that
// does not exist (yet), its nearest existing folder resolved with the rest appended. Empty when
// not even a root can be resolved.
QString resolvedForm(const QString &path, bool followLast) {
    QString head = path;
    QString tail; // the names below head, '/'-separated
    for (bool last = true; !head.isEmpty(); last = false) {
        const NativeString real = finalPath(toNative(head), last ? followLast : true);
        if (!real.empty())
            return ProtectedLocations::normalised(tail.isEmpty() ? fromNative(real)
                                                                 : withSlash(fromNative(real)) + tail);
        const QString parent = parentOf(head);
        if (parent.isEmpty())
            break;
        const QString name = head.mid(parent.size() + (parent.endsWith(u'/') ? 0 : 1));
        tail = tail.isEmpty() ? name : name + u'/' + tail;
        head = parent;
    }
    return {};
}

// The forms a path is compared in: as written, where it leads, and, for a candidate, the final
// link or junction itself with its folders resolved. Resolving is what catches a junction, a
// short (8.3) name, a trailing dot or another spelling of a protected folder on Windows.
QStringList formsOf(const QString &path, bool withUnfollowed) {
    QStringList forms{ProtectedLocations::normalised(path)};
    const auto addForm = [&forms](const QString &form) {
        if (!form.isEmpty() && !forms.contains(form, kPathCase))
            forms << form;
    };
    addForm(resolvedForm(forms.first(), true));
    if (withUnfollowed)
        addForm(resolvedForm(forms.first(), false));
    return forms;
}

QString matchOne(const QString &candidate, const QString &location, ProtectDepth depth,
                 const QString &label, bool withAncestors) {
    if (candidate.compare(location, kPathCase) == 0)
        return QStringLiteral("it is ") + label;
    if (withAncestors && isInside(location, candidate))
        return QStringLiteral("it contains ") + label;
    if (depth == ProtectDepth::Children && parentOf(candidate).compare(location, kPathCase) == 0)
        return QStringLiteral("it is directly inside ") + label;
    if (depth == ProtectDepth::Subtree && isInside(candidate, location))
        return QStringLiteral("it is inside ") + label;
    return {};
}

// A location that is not a full path (an unset or relative variable, or a Windows default read
// elsewhere) would be taken relative to the working folder and protect it: it is left out.
void add(QList<ProtectedLocation> &out, const QString &path, ProtectDepth depth, const QString &label,
         bool everyDeletion = false, bool mountPoint = false) {
    if (isFullPath(path))
        out.push_back({path, depth, label, everyDeletion, mountPoint});
}

#ifndef _WIN32
// The folders of the operating system itself. Whatever a variable says (TEMP=/usr), none of
// them is emptied or deleted, and no cleaner reaches below them.
QStringList posixSystemFolders() {
    QStringList folders{QStringLiteral("/bin"),  QStringLiteral("/boot"), QStringLiteral("/dev"),
                        QStringLiteral("/etc"),  QStringLiteral("/lib"),  QStringLiteral("/lib32"),
                        QStringLiteral("/lib64"), QStringLiteral("/libx32"), QStringLiteral("/opt"),
                        QStringLiteral("/proc"), QStringLiteral("/root"), QStringLiteral("/run"),
                        QStringLiteral("/sbin"), QStringLiteral("/srv"),  QStringLiteral("/sys"),
                        QStringLiteral("/usr"),  QStringLiteral("/var")};
    // Other library folders a distribution names its own way (/libexec, /lib.usr-is-merged).
    const QStringList more = QDir(QStringLiteral("/")).entryList({QStringLiteral("lib*")},
                                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : more)
        if (!folders.contains(u'/' + name))
            folders << u'/' + name;
    return folders;
}

void addPosixSystemPlaces(QList<ProtectedLocation> &out, bool everyDeletionOnly) {
    const QString label = QStringLiteral("a system folder");
    for (const QString &folder : posixSystemFolders())
        add(out, folder, everyDeletionOnly ? ProtectDepth::Exact : ProtectDepth::Subtree, label, true);
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return;
    // Only the mount point itself: what lies inside a mounted /tmp stays cleanable.
    for (const QString &point : mountPointsIn(mounts.readAll()))
        if (point != u"/")
            add(out, point, ProtectDepth::Exact, QStringLiteral("a mount point"), true, true);
}
#endif

// The variable's value; its Windows default only on Windows, where that default is a real place.
QString windowsFolder(const char *var, const char *windowsDefault) {
#ifdef _WIN32
    return platform::envOr(var, QString::fromUtf8(windowsDefault));
#else
    Q_UNUSED(windowsDefault);
    return qEnvironmentVariable(var);
#endif
}

QList<ProtectedLocation> build(bool everyDeletionOnly) {
    QList<ProtectedLocation> out;
    const QString driveRoot = QStringLiteral("a drive root");
    for (const QFileInfo &drive : QDir::drives())
        add(out, drive.absoluteFilePath(), ProtectDepth::Exact, driveRoot, true);
    add(out, QStringLiteral("/"), ProtectDepth::Exact, driveRoot, true);

    const QString profileLabel = QStringLiteral("the user's profile folder");
    const QString profile = platform::userProfile();
    for (const QString &home : {profile, qEnvironmentVariable("HOME"), QDir::homePath()})
        add(out, home, ProtectDepth::Exact, profileLabel, true);
    for (const char *var : {"SystemRoot", "windir"})
        add(out, qEnvironmentVariable(var), ProtectDepth::Exact, QStringLiteral("the system folder"), true);
#ifndef _WIN32
    addPosixSystemPlaces(out, everyDeletionOnly);
#endif
    if (everyDeletionOnly)
        return out;

    const QString systemRoot = windowsFolder("SystemRoot", "C:\\Windows");
    add(out, systemRoot, ProtectDepth::Exact, QStringLiteral("the system folder"));
    add(out, platform::localAppData(), ProtectDepth::Exact,
        QStringLiteral("the local application-data folder"));
    add(out, platform::roamingAppData(), ProtectDepth::Exact,
        QStringLiteral("the roaming application-data folder"));
    const QString usersLabel = QStringLiteral("the folder of all user profiles");
    if (isFullPath(profile))
        add(out, parentOf(ProtectedLocations::normalised(profile)), ProtectDepth::Exact, usersLabel);
#ifdef _WIN32
    add(out, QStringLiteral("C:\\Users"), ProtectDepth::Exact, usersLabel);
#endif

    const QString programs = QStringLiteral("a program-files folder");
    add(out, windowsFolder("ProgramFiles", "C:\\Program Files"), ProtectDepth::Children, programs);
    add(out, windowsFolder("ProgramFiles(x86)", "C:\\Program Files (x86)"), ProtectDepth::Children, programs);
    add(out, qEnvironmentVariable("ProgramW6432"), ProtectDepth::Children, programs);
    add(out, windowsFolder("ProgramData", "C:\\ProgramData"), ProtectDepth::Children,
        QStringLiteral("the ProgramData folder"));
    if (!systemRoot.isEmpty())
        add(out, platform::joinPath(systemRoot, QStringLiteral("System32")), ProtectDepth::Children,
            QStringLiteral("the System32 folder"));

    for (const char *name : {"Documents", "Desktop", "Pictures", "Music", "Videos", "Downloads"})
        add(out, platform::joinPath(profile, QString::fromLatin1(name)), ProtectDepth::Subtree,
            QStringLiteral("the user's %1 folder").arg(QString::fromLatin1(name)));
    const QString synced = QStringLiteral("a synced folder");
    // Wherever the user moved them (Documents on D:\Docs): the shell knows.
    for (const platform::KnownFolder &known : platform::knownFolders())
        add(out, known.path, ProtectDepth::Subtree,
            known.name == u"OneDrive" ? synced : QStringLiteral("the user's %1 folder").arg(known.name));
    for (const char *var : {"OneDrive", "OneDriveCommercial", "OneDriveConsumer"})
        add(out, qEnvironmentVariable(var), ProtectDepth::Subtree, synced);
    // Sync clients name their folders "OneDrive", "OneDrive - Company", "Dropbox", ...
    const QStringList syncNames{QStringLiteral("OneDrive*"),     QStringLiteral("Dropbox*"),
                                QStringLiteral("Google Drive*"), QStringLiteral("iCloudDrive*"),
                                QStringLiteral("Box"),           QStringLiteral("Nextcloud*")};
    const QFileInfoList syncedDirs =
        isFullPath(profile)
            ? QDir(profile).entryInfoList(syncNames, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)
            : QFileInfoList();
    for (const QFileInfo &dir : syncedDirs)
        add(out, dir.absoluteFilePath(), ProtectDepth::Subtree, synced);
    for (const char *name : {".ssh", ".gnupg", ".aws"})
        add(out, platform::joinPath(profile, QString::fromLatin1(name)), ProtectDepth::Subtree,
            QStringLiteral("the user's %1 folder").arg(QString::fromLatin1(name)));
    add(out, QFileInfo(DatabaseService::defaultDataDir()).absoluteFilePath(), ProtectDepth::Subtree,
        QStringLiteral("this program's data folder"));
    return out;
}

} // namespace

QStringList mountPointsIn(const QByteArray &mountTable) {
    QStringList points;
    for (const QByteArray &line : mountTable.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields.at(1).isEmpty())
            continue;
        const QByteArray &field = fields.at(1);
        QByteArray bytes;
        for (qsizetype i = 0; i < field.size(); ++i) {
            const auto isOctal = [&field](qsizetype at) { return field.at(at) >= '0' && field.at(at) <= '7'; };
            if (field.at(i) == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2) &&
                isOctal(i + 3)) {
                bytes += char(((field.at(i + 1) - '0') << 6) | ((field.at(i + 2) - '0') << 3) |
                              (field.at(i + 3) - '0'));
                i += 3;
            } else {
                bytes += field.at(i);
            }
        }
        const QString point = QFile::decodeName(bytes);
        if (point.startsWith(u'/') && !points.contains(point))
            points << point;
    }
    return points;
}

QString ProtectedLocations::normalised(const QString &path) {
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(QDir(path).absolutePath()));
#ifdef _WIN32
    // "\" and "\dir" lie on the current drive, whose root the file system takes them for.
    const QString current = QDir::currentPath();
    if (p.startsWith(u'/') && !p.startsWith(QLatin1String("//")) && current.size() > 1 &&
        current.at(1) == u':')
        p.prepend(current.left(2));
#endif
    while (p.size() > 1 && p.endsWith(u'/') && !isRoot(p))
        p.chop(1);
    if (p.size() == 2 && p.at(1) == u':')
        p += u'/';
    return p;
}

ProtectedLocations::ProtectedLocations(ProtectScope scope)
    : m_locations(build(scope == ProtectScope::EveryDeletion)) {
    for (int i = 0; i < m_locations.size(); ++i) {
        const QString path = normalised(m_locations.at(i).path);
        // A drive root is itself; resolving one could wait on a disconnected network drive.
        const QStringList forms =
            isRoot(path) || m_locations.at(i).mountPoint ? QStringList{path} : formsOf(path, false);
        for (const QString &form : forms)
            m_forms.push_back({form, i});
    }
}

QString ProtectedLocations::reasonFor(const QString &path) const {
    if (path.trimmed().isEmpty())
        return QStringLiteral("it is an empty path");
    for (const QString &candidate : formsOf(path, true)) {
        for (const Form &form : m_forms) {
            const ProtectedLocation &loc = m_locations.at(form.index);
            const QString reason = matchOne(candidate, form.path, loc.depth, loc.label, !loc.mountPoint);
            if (!reason.isEmpty())
                return reason;
        }
    }
    return {};
}

} // namespace quenra::fs
