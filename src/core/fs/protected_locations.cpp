#include "fs/protected_locations.h"

#include "platform/environment.h"
#include "store/database_service.h"

#include <QDir>
#include <QFileInfo>

namespace quenra::fs {

namespace {

constexpr Qt::CaseSensitivity kPathCase =
#ifdef _WIN32
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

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

// The forms a location is compared in: as written, and where it leads when it exists.
QStringList formsOf(const QString &path) {
    QStringList forms{ProtectedLocations::normalised(path)};
    const QString canonical = QFileInfo(forms.first()).canonicalFilePath();
    if (!canonical.isEmpty()) {
        const QString n = ProtectedLocations::normalised(canonical);
        if (n.compare(forms.first(), kPathCase) != 0)
            forms << n;
    }
    return forms;
}

QString matchOne(const QString &candidate, const QString &location, ProtectDepth depth,
                 const QString &label) {
    if (candidate.compare(location, kPathCase) == 0)
        return QStringLiteral("it is ") + label;
    if (isInside(location, candidate))
        return QStringLiteral("it contains ") + label;
    if (depth == ProtectDepth::Children && parentOf(candidate).compare(location, kPathCase) == 0)
        return QStringLiteral("it is directly inside ") + label;
    if (depth == ProtectDepth::Subtree && isInside(candidate, location))
        return QStringLiteral("it is inside ") + label;
    return {};
}

void add(QList<ProtectedLocation> &out, const QString &path, ProtectDepth depth, const QString &label,
         bool everyDeletion = false) {
    if (!path.trimmed().isEmpty())
        out.push_back({path, depth, label, everyDeletion});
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
    if (everyDeletionOnly)
        return out;

    const QString systemRoot = platform::systemRoot();
    add(out, systemRoot, ProtectDepth::Exact, QStringLiteral("the system folder"));
    add(out, platform::localAppData(), ProtectDepth::Exact,
        QStringLiteral("the local application-data folder"));
    add(out, platform::roamingAppData(), ProtectDepth::Exact,
        QStringLiteral("the roaming application-data folder"));
    const QString usersLabel = QStringLiteral("the folder of all user profiles");
    add(out, parentOf(ProtectedLocations::normalised(profile)), ProtectDepth::Exact, usersLabel);
#ifdef _WIN32
    add(out, QStringLiteral("C:\\Users"), ProtectDepth::Exact, usersLabel);
#endif

    const QString programs = QStringLiteral("a program-files folder");
    add(out, platform::envOr("ProgramFiles", QStringLiteral("C:\\Program Files")), ProtectDepth::Children,
        programs);
    add(out, platform::envOr("ProgramFiles(x86)", QStringLiteral("C:\\Program Files (x86)")),
        ProtectDepth::Children, programs);
    add(out, qEnvironmentVariable("ProgramW6432"), ProtectDepth::Children, programs);
    add(out, platform::envOr("ProgramData", QStringLiteral("C:\\ProgramData")), ProtectDepth::Children,
        QStringLiteral("the ProgramData folder"));
    add(out, platform::joinPath(systemRoot, QStringLiteral("System32")), ProtectDepth::Children,
        QStringLiteral("the System32 folder"));

    for (const char *name : {"Documents", "Desktop", "Pictures", "Music", "Videos", "Downloads"})
        add(out, platform::joinPath(profile, QString::fromLatin1(name)), ProtectDepth::Subtree,
            QStringLiteral("the user's %1 folder").arg(QString::fromLatin1(name)));
    const QString synced = QStringLiteral("a synced folder");
    for (const char *var : {"OneDrive", "OneDriveCommercial", "OneDriveConsumer"})
        add(out, qEnvironmentVariable(var), ProtectDepth::Subtree, synced);
    // Sync clients name their folders "OneDrive", "OneDrive - Company", "Dropbox", ...
    const QStringList syncNames{QStringLiteral("OneDrive*"),     QStringLiteral("Dropbox*"),
                                QStringLiteral("Google Drive*"), QStringLiteral("iCloudDrive*"),
                                QStringLiteral("Box"),           QStringLiteral("Nextcloud*")};
    const QFileInfoList syncedDirs =
        QDir(profile).entryInfoList(syncNames, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &dir : syncedDirs)
        add(out, dir.absoluteFilePath(), ProtectDepth::Subtree, synced);
    for (const char *name : {".ssh", ".gnupg", ".aws"})
        add(out, platform::joinPath(profile, QString::fromLatin1(name)), ProtectDepth::Subtree,
            QStringLiteral("the user's %1 folder").arg(QString::fromLatin1(name)));
    add(out, DatabaseService::defaultDataDir(), ProtectDepth::Subtree,
        QStringLiteral("this program's data folder"));
    return out;
}

} // namespace

QString ProtectedLocations::normalised(const QString &path) {
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(QDir(path).absolutePath()));
    while (p.size() > 1 && p.endsWith(u'/') && !isRoot(p))
        p.chop(1);
    if (p.size() == 2 && p.at(1) == u':')
        p += u'/';
    return p;
}

ProtectedLocations::ProtectedLocations(ProtectScope scope)
    : m_locations(build(scope == ProtectScope::EveryDeletion)) {
    for (int i = 0; i < m_locations.size(); ++i) {
        for (const QString &form : formsOf(m_locations.at(i).path))
            m_forms.push_back({form, i});
    }
}

QString ProtectedLocations::reasonFor(const QString &path) const {
    if (path.trimmed().isEmpty())
        return QStringLiteral("it is an empty path");
    for (const QString &candidate : formsOf(path)) {
        for (const Form &form : m_forms) {
            const ProtectedLocation &loc = m_locations.at(form.index);
            const QString reason = matchOne(candidate, form.path, loc.depth, loc.label);
            if (!reason.isEmpty())
                return reason;
        }
    }
    return {};
}

} // namespace quenra::fs
