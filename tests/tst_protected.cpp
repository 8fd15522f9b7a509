/*
 * Checks what stands between a cleaner and the user's files: judging and printing paths from
 * outside, turning typed folders into roots, and the list of protected places by which SafeDelete
 * refuses or removes. The text rules are tables that compare strings. The tests of the list use
 * real files and links in a ProfileFixture, and the environment must be set before a list is
 * built, as it is read then. Two scopes recur: Findings also covers what lies inside such folders
 * as Documents and /usr, while EveryDeletion lets a user's own choice in there go.
 */
#include "fast_scan_fixture.h"
#include "fs/path_text.h"
#include "fs/protected_locations.h"
#include "fs/safe_delete.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace quenra;
using namespace quenra::test;

class TestProtected : public QObject {
    Q_OBJECT

private slots:
    // Texts from outside that would reach something other than they say on Windows are refused
    // on every system alike.
    void outsidePathFaults_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("faulty");
        QTest::newRow("placeholder and names") << "%USERPROFILE%\\.cache\\pip" << false;
        QTest::newRow("forward separators") << "%LOCALAPPDATA%/Pub/Cache" << false;
        QTest::newRow("drive path") << "C:\\Users\\dev\\AppData\\Local\\Temp" << false;
        // A tilde followed by a letter passes; one followed by a digit, as in JOHNSM~1, is the
        // mark of a short name.
        QTest::newRow("tilde before a letter") << "%USERPROFILE%/.cache/v1~beta" << false;
        QTest::newRow("a name that only starts like a device") << "%USERPROFILE%/Console/cache" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank") << "   " << true;
        // Windows drops dots and blanks at the end of a name, so this would reach the profile
        // folder itself and not a folder beside it.
        QTest::newRow("trailing dot on the variable") << "%USERPROFILE%." << true;
        QTest::newRow("trailing dot inside") << "C:\\Users\\John Smith.\\Documents" << true;
        QTest::newRow("trailing blank") << "%USERPROFILE%/cache /x" << true;
        // A short name is a second name for a folder with a longer one, so comparing texts would
        // not show what it reaches.
        QTest::newRow("short name") << "C:\\Users\\JOHNSM~1\\AppData" << true;
        QTest::newRow("short name, other digit") << "%LOCALAPPDATA%/PROGRA~2" << true;
        // These prefixes turn off the usual reading of a path or lead to a device, and they count
        // with either kind of separator.
        QTest::newRow("literal form") << "\\\\?\\C:\\Users\\dev\\cache" << true;
        QTest::newRow("device form") << "\\\\.\\PhysicalDrive0" << true;
        QTest::newRow("literal form, forward") << "//?/C:/Users/dev/cache" << true;
        QTest::newRow("device NUL") << "%USERPROFILE%\\nul" << true;
        // What follows the dot does not matter, nor do blanks before it: COM1.txt is judged as
        // COM1 and con .log as con, in either letter case.
        QTest::newRow("device with extension") << "%USERPROFILE%/COM1.txt" << true;
        QTest::newRow("device, blank before the dot") << "%USERPROFILE%/con .log" << true;
        QTest::newRow("device LPT superscript") << QString::fromUtf8("%USERPROFILE%/LPT¹") << true;
        QTest::newRow("console input") << "%USERPROFILE%/CONIN$" << true;
        // Refused and not cleaned up: resolved, the text would leave the profile for a neighbour's
        // folder.
        QTest::newRow("dot-dot") << "%USERPROFILE%/../other_user" << true;
        QTest::newRow("dot") << "%USERPROFILE%/./cache" << true;
        QTest::newRow("bare dot") << "." << true;
        // A colon is accepted after the drive letter, but here it would name a second data stream
        // of file.txt.
        QTest::newRow("stream") << "%USERPROFILE%/file.txt:hidden" << true;
        QTest::newRow("pipe character") << "%USERPROFILE%/a|b" << true;
        QTest::newRow("control character") << QStringLiteral("%USERPROFILE%/a\tb") << true;
    }
    void outsidePathFaults() {
        QFETCH(QString, path);
        QFETCH(bool, faulty);
        QCOMPARE(!fs::outsidePathFault(path).isEmpty(), faulty);
    }

    void printableText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keepLineBreaks");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain name untouched") << QString::fromUtf8("C:\\Users\\anna\\Bilder – 2024") << false
                                              << QString::fromUtf8("C:\\Users\\anna\\Bilder – 2024");
        // The line feed becomes a backslash and an n, so a file name cannot add a line of its own
        // to a report.
        QTest::newRow("newline forges no line") << "x\nwould delete  9.9 GB  System32" << false
                                                << "x\\nwould delete  9.9 GB  System32";
        // Only the control characters are replaced. The rest of the sequence, [2J, stays, but
        // without the escape before it a terminal just prints it.
        QTest::newRow("terminal escape") << "a\x1b[2Jb\x07" << false << "a\\x1b[2Jb\\x07";
        QTest::newRow("tab, return, NUL, DEL") << QString("t\tr\rz") + QChar(0) + "d\x7f" << false
                                               << "t\\tr\\rz\\x00d\\x7f";
        // U+009B alone does the work of escape and [ on terminals that know C1 controls.
        QTest::newRow("C1 control") << QString("a") + QChar(0x9b) + "31m" << false << "a\\x9b31m";
        QTest::newRow("bidirectional override") << QString("evil") + QChar(0x202e) + "fdp.exe" << false
                                                << "evil\\u202efdp.exe";
        QTest::newRow("line breaks kept on request") << "one\ntwo\x1b" << true << "one\ntwo\\x1b";
    }
    void printableText() {
        QFETCH(QString, text);
        QFETCH(bool, keepLineBreaks);
        QFETCH(QString, shown);
        QCOMPARE(fs::printable(text, keepLineBreaks), shown);
    }

    void typedRoots_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allowRelative");
        QTest::addColumn<QString>("path"); // "$CWD" stands for the working folder
        QTest::addColumn<QString>("error");
        QTest::newRow("empty stays empty") << "  " << false << ""
                                           << "";
        // A full path names its drive on Windows.
#ifdef _WIN32
        const QString top = QStringLiteral("C:/data");
#else
        const QString top = QStringLiteral("/data");
#endif
        QTest::newRow("full path, cleaned") << top + "/a/../b/" << false << top + "/b"
                                            << "";
        // Cutting the blank would pick a different folder on systems where a name may end in one:
        // /data/apps instead of "/data/apps ".
        QTest::newRow("blank at the end is part of the name") << top + "/apps " << false << top + "/apps "
                                                              << "";
        // The blank makes the text relative. The message repeats it as typed, hence the two blanks
        // after the colon.
        QTest::newRow("blank at the start is not a full path") << " " + top << false << ""
                                                               << "Not a full folder path:  " + top;
        QTest::newRow("blank at the end, command line") << "apps " << true << "$CWD/apps "
                                                        << "";
        QTest::newRow("relative refused") << "projects" << false << ""
                                          << "Not a full folder path: projects";
        QTest::newRow("dot refused") << "." << false << ""
                                     << "Not a full folder path: .";
#ifdef _WIN32
        // Windows itself reads a bare C: as the current folder of that drive; here it becomes the
        // root C:/ and does not depend on that folder.
        QTest::newRow("drive alone is its root") << "C:" << false << "C:/"
                                                 << "";
        QTest::newRow("drive-relative refused") << "C:projects" << false << ""
                                                << "Not a full folder path: C:projects";
#endif
        QTest::newRow("relative on the command line") << "projects/x" << true << "$CWD/projects/x"
                                                      << "";
    }
    void typedRoots() {
        QFETCH(QString, typed);
        QFETCH(bool, allowRelative);
        QFETCH(QString, path);
        QFETCH(QString, error);
        const fs::TypedRoot root = fs::typedRoot(typed, allowRelative);
        QCOMPARE(root.path, QDir::toNativeSeparators(path.replace("$CWD", QDir::currentPath())));
        QCOMPARE(root.error, error);
    }

    // What a user types or pastes into a folder field, expanded and then taken as a root. The
    // folders are played by a table, so that the same rows hold on every system.
    void typedPathForms_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("root"); // after typedRoot; empty with an error
        QTest::addColumn<bool>("refused");
#ifdef _WIN32
        const QString profile = QStringLiteral("C:\\Users\\anna");
        const QString sep = QStringLiteral("\\");
#else
        const QString profile = QStringLiteral("/home/anna");
        const QString sep = QStringLiteral("/");
#endif
        const QString local = profile + sep + "AppData" + sep + "Local";
        QTest::newRow("plain") << profile + sep + "src" << profile + sep + "src" << false;
        // The Windows Explorer command of this name puts double quotes around the path; a matching
        // pair is taken off.
        QTest::newRow("Copy as path") << "\"" + profile + sep + "My Projects\"" << profile + sep + "My Projects"
                                      << false;
        QTest::newRow("quoted, blanks outside the quotes")
            << "  \"" + profile + "\" \n" << profile << false;
        // Without a partner the quote stays, so the text does not begin like a full path and
        // typedRoot refuses it.
        QTest::newRow("one quote is part of what was typed") << "\"" + profile << QString() << true;
        QTest::newRow("%USERPROFILE%") << "%USERPROFILE%" + sep + "src" << profile + sep + "src" << false;
        // The lookup in the test compares names exactly, so this row passes only if it is asked
        // for USERPROFILE in capitals.
        QTest::newRow("any letter case") << "%UserProfile%" + sep + "src" << profile + sep + "src" << false;
        QTest::newRow("%LOCALAPPDATA%") << "%LOCALAPPDATA%" + sep + "Temp" << local + sep + "Temp" << false;
        QTest::newRow("%APPDATA%") << "%APPDATA%" << profile + sep + "AppData" + sep + "Roaming" << false;
        QTest::newRow("%TEMP%") << "%TEMP%" + sep + "x" << local + sep + "Temp" + sep + "x" << false;
        QTest::newRow("quoted variable") << "\"%USERPROFILE%" + sep + "a b\"" << profile + sep + "a b" << false;
        QTest::newRow("~") << "~" << profile << false;
        QTest::newRow("~ and a folder") << "~" + sep + "src" << profile + sep + "src" << false;
        // At the start of a path, ~ stands for the profile when it is alone or before a separator;
        // ~anna stays as it is and is then refused as relative.
        QTest::newRow("~name is a name, not the profile") << "~anna" << QString() << true;
        QTest::newRow("~ inside a path stays") << profile + sep + "~" << profile + sep + "~" << false;
        QTest::newRow("trailing separator") << profile + sep + "src" + sep << profile + sep + "src" << false;
        QTest::newRow("variable with trailing separator") << "%USERPROFILE%" + sep << profile << false;
        QTest::newRow("unknown variable left as typed")
            << "%PROGRAMFILES%" + sep + "x" << QString() << true;
        // The lookup gives a null text for APPDATA in this row, so the placeholder stays and is
        // refused as no full path.
        QTest::newRow("unset variable left as typed") << "%APPDATA%" << QString() << true; // in the unset run
        QTest::newRow("lone percent") << profile + sep + "100%" << profile + sep + "100%" << false;
    }
    void typedPathForms() {
        QFETCH(QString, typed);
        QFETCH(QString, root);
        QFETCH(bool, refused);
#ifdef _WIN32
        const QString profile = QStringLiteral("C:\\Users\\anna");
#else
        const QString profile = QStringLiteral("/home/anna");
#endif
        const QString sep = QDir::separator();
        // The row's name works as a switch: it must begin with "unset" for APPDATA to be missing.
        const bool unsetRow = QByteArray(QTest::currentDataTag()).startsWith("unset");
        const fs::FolderLookup lookup = [&](const QString &name) -> QString {
            if (name == u"USERPROFILE")
                return profile;
            if (name == u"LOCALAPPDATA")
                return profile + sep + "AppData" + sep + "Local";
            if (name == u"APPDATA")
                return unsetRow ? QString() : profile + sep + "AppData" + sep + "Roaming";
            if (name == u"TEMP")
                return profile + sep + "AppData" + sep + "Local" + sep + "Temp";
            // A marker that shows up in the expanded path if a name outside the four above is
            // asked for.
            return QStringLiteral("/must/not/be/asked");
        };
        const QString expanded = fs::expandTypedPath(typed, lookup);
        QVERIFY2(!expanded.contains(u"/must/not"), qPrintable(expanded));
        const fs::TypedRoot taken = fs::typedRoot(expanded, false);
        QCOMPARE(taken.path, root);
        QCOMPARE(!taken.error.isEmpty(), refused);
        if (refused)
            QVERIFY2(taken.error.contains(QString(expanded).trimmed()), qPrintable(taken.error)); // names what was typed
    }

    // The folders of this process: the profile for "~" and %USERPROFILE% alike.
    void typedPathUsesTheUsersFolders() {
        // Without a lookup the real folders are used, whose paths differ from machine to machine,
        // so only their agreement and form are checked.
        QCOMPARE(fs::expandTypedPath(QStringLiteral("~")), fs::expandTypedPath(QStringLiteral("%USERPROFILE%")));
        QVERIFY(fs::isFullPath(fs::expandTypedPath(QStringLiteral("%TEMP%"))));
        QCOMPARE(fs::expandTypedPath(QStringLiteral("%NOSUCHFOLDER%")), QStringLiteral("%NOSUCHFOLDER%"));
    }

    // Windows defaults and relative variables once made the working folder and its parents
    // protected on other systems.
    void listDoesNotDependOnTheWorkingFolder_data() {
        // Off Windows neither C:\Windows nor Windows is an absolute path. Hung below the working
        // folder it would become a place such as work/deep/Windows, and protecting that would also
        // protect the folders above it.
        QTest::addColumn<QStringList>("settings"); // NAME=value, or NAME alone to unset it
        QTest::newRow("Windows defaults") << QStringList{"SystemRoot",        "windir",       "ProgramFiles",
                                                         "ProgramFiles(x86)", "ProgramW6432", "ProgramData"};
        // (A relative APPDATA is left out: the data store then really lives below the working
        // folder, and that folder must stay protected.)
        QTest::newRow("relative variables")
            << QStringList{"SystemRoot=Windows", "ProgramFiles=Program Files", "ProgramData=Data",
                           "LOCALAPPDATA=AppData/Local", "USERPROFILE=dev"};
    }
    void listDoesNotDependOnTheWorkingFolder() {
        QFETCH(QStringList, settings);
        ProfileFixture f;
        // Declared after the fixture, so the row's settings come last and the guards are destroyed
        // before the fixture is. They hold until the end of the test, also for the list built
        // there.
        std::vector<std::unique_ptr<EnvGuard>> env;
        for (const QString &setting : settings) {
            const QString name = setting.section(u'=', 0, 0);
            env.push_back(std::make_unique<EnvGuard>(qPrintable(name), setting.section(u'=', 1).toUtf8(),
                                                     !setting.contains(u'=')));
        }
        const QString work = f.root + "/work/deep";
        writeFile(work + "/file", 10);
        // The results are collected first and compared only after the old folder is back, because
        // a failing QCOMPARE returns at once and would leave later tests running inside this
        // fixture.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        const QString findings = fs::ProtectedLocations::check(work);
        const QString parent = fs::ProtectedLocations::check(f.root + "/work");
        const QString refusal = fs::SafeDelete::refusalFor(work);
        QDir::setCurrent(before);
        QCOMPARE(findings, QString());
        QCOMPARE(parent, QString());
        QCOMPARE(refusal, QString());
        const fs::ProtectedLocations all;
        for (const fs::ProtectedLocation &location : all.list())
            QVERIFY2(QDir::isAbsolutePath(location.path), qPrintable(location.path));
    }

    // A path is judged by where it leads, also when its last part does not exist yet.
    void judgedWhereItLeads_data() {
        QTest::addColumn<QString>("relative"); // under the fixture profile
        QTest::addColumn<bool>("isProtected");
        QTest::newRow("link to Documents") << "AppData/Local/Docs" << true;
        QTest::newRow("inside it") << "AppData/Local/Docs/Projects" << true;
        // Docs exists and leads to Documents; new and deeper do not exist, so they have to be
        // judged by the nearest part that does.
        QTest::newRow("not yet made inside it") << "AppData/Local/Docs/new/deeper" << true;
        // Up leads to the profile, so the link is in the middle of the path and Documents itself
        // is a real folder.
        QTest::newRow("through a linked parent") << "AppData/Local/Up/Documents" << true;
        QTest::newRow("a plain cache beside them") << "AppData/Local/Pub/Cache" << false;
    }
    void judgedWhereItLeads() {
        QFETCH(QString, relative);
        QFETCH(bool, isProtected);
        ProfileFixture f;
        writeFile(f.profile + "/Documents/Projects/a.txt", 10);
        writeFile(f.local + "/Pub/Cache/x", 10);
        QUENRA_LINK_OR_SKIP(f.profile + "/Documents", f.local + "/Docs");
        QUENRA_LINK_OR_SKIP(f.profile, f.local + "/Up");
        const fs::ProtectedLocations guard;
        QCOMPARE(guard.isProtected(f.profile + u'/' + relative), isProtected);
    }

    // A cleaner builds one list for its whole operation and every deletion is judged by it.
    void deletionsAreJudgedByTheGivenList() {
        ProfileFixture f;
        writeFile(f.profile + "/Documents/keep.txt", 10);
        writeFile(f.profile + "/Documents/chosen.txt", 10);
        // Two lists from the same environment: the first also covers files inside Documents, the
        // second guards the profile itself but not a single file in Documents.
        const fs::ProtectedLocations everything(fs::ProtectScope::Findings);
        const fs::ProtectedLocations everyDeletion(fs::ProtectScope::EveryDeletion);
        // Read once: a later change of the environment does not change this operation's list.
        qputenv("USERPROFILE", (f.root + "/Other").toUtf8());
        // USERPROFILE now names another folder. A list read again at this point would no longer go
        // by this profile, so the refusal shows that the one passed in was used.
        const fs::DeleteOutcome refused =
            fs::SafeDelete::remove(f.profile + "/Documents/keep.txt", everything);
        QVERIFY(refused.refused());
        QVERIFY2(refused.refusal.contains("Documents"), qPrintable(refused.refusal));
        QVERIFY(QFile::exists(f.profile + "/Documents/keep.txt"));
        QVERIFY(fs::SafeDelete::remove(f.profile, everyDeletion).refused());
        // A file the user chose by hand in Documents may go.
        const fs::DeleteOutcome chosen =
            fs::SafeDelete::remove(f.profile + "/Documents/chosen.txt", everyDeletion);
        QVERIFY2(chosen.ok(), qPrintable(chosen.errorText()));
        QVERIFY(!QFile::exists(f.profile + "/Documents/chosen.txt"));
    }

#ifndef _WIN32
    // No variable can aim a cleaner at the system itself; the folders are refused by the
    // plan's own check, so nothing is deleted here even when the tests run as root.
    void posixSystemFolders_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("forFindings");
        QTest::addColumn<bool>("forEveryDeletion");
        // Each folder gives two rows. The folder itself is refused in both scopes; a path inside
        // it is refused for findings but may be deleted by choice.
        for (const char *folder : {"/bin", "/boot", "/dev", "/etc", "/lib", "/lib64", "/opt", "/proc", "/root",
                                   "/run", "/sbin", "/srv", "/sys", "/usr", "/var"}) {
            QTest::addRow("%s", folder) << QString::fromLatin1(folder) << true << true;
            QTest::addRow("%s/inside", folder) << QString::fromLatin1(folder) + "/quenra-none/cache" << true << false;
        }
        QTest::newRow("/var/tmp below a system folder") << "/var/tmp" << true << false;
        QTest::newRow("/usr/local/share") << "/usr/local/share" << true << false;
        QTest::newRow("trailing slash") << "/usr/" << true << true;
        // The path is cleaned before it is compared: /tmp/../etc is /etc.
        QTest::newRow("spelled with dot-dot") << "/tmp/../etc" << true << true;
        // Whole names are compared, so the shared letters /usr do not make /usrdata a part of it.
        QTest::newRow("a name that only starts like one") << "/usrdata/cache" << false << false;
    }
    void posixSystemFolders() {
        QFETCH(QString, path);
        QFETCH(bool, forFindings);
        QFETCH(bool, forEveryDeletion);
        QCOMPARE(fs::ProtectedLocations(fs::ProtectScope::Findings).isProtected(path), forFindings);
        QCOMPARE(fs::ProtectedLocations(fs::ProtectScope::EveryDeletion).isProtected(path), forEveryDeletion);
    }

    void mountTable_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("points");
        QTest::newRow("plain") << QByteArray("/dev/sda1 / ext4 rw 0 0\ntmpfs /tmp tmpfs rw 0 0\n")
                               << QStringList{"/", "/tmp"};
        // The mount table writes special characters as a backslash and three octal digits: \040 is
        // 32, a blank, and \134 is 92, a backslash.
        QTest::newRow("escaped blank and backslash")
            << QByteArray("/dev/sdb1 /media/My\\040Disk vfat rw 0 0\nx /mnt/a\\134b ext4 rw 0 0\n")
            << QStringList{"/media/My Disk", "/mnt/a\\b"};
        // A point mounted twice is listed once, and a line without a second field, such as
        // "short", is passed over.
        QTest::newRow("repeated and blank lines")
            << QByteArray("\ntmpfs /run tmpfs rw 0 0\ntmpfs /run tmpfs rw 0 0\nshort\n") << QStringList{"/run"};
        QTest::newRow("a backslash that is no escape") << QByteArray("x /mnt/a\\9z ext4 rw 0 0")
                                                       << QStringList{"/mnt/a\\9z"};
    }
    void mountTable() {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, points);
        QCOMPARE(fs::mountPointsIn(table), points);
    }

    // Every mount point of this machine is refused itself; what lies inside one stays
    // cleanable, so a mounted /tmp keeps its temporary folders deletable.
    void mountPointsAreRefusedNotTheirContent() {
        QFile file("/proc/self/mounts");
        if (!file.open(QIODevice::ReadOnly))
            QSKIP("no mount table here");
        const QStringList points = fs::mountPointsIn(file.readAll());
        const fs::ProtectedLocations everyDeletion(fs::ProtectScope::EveryDeletion);
        for (const QString &point : points) {
            QVERIFY2(everyDeletion.isProtected(point), qPrintable(point));
            // The folder around one stays deletable: removal never crosses into the mount.
            const QString around = point.section(u'/', 0, -2);
            // For /dev/pts the folder around is /dev, which is left out if it is a mount point
            // too; for /tmp and / it is empty. The wording is checked because such a folder may be
            // refused for another reason, as a system folder.
            if (!around.isEmpty() && !points.contains(around) &&
                fs::ProtectedLocations(fs::ProtectScope::EveryDeletion).reasonFor(around).contains("mount point"))
                QFAIL(qPrintable("the folder around " + point + " is refused as a mount point"));
        }
        QTemporaryDir dir;
        writeFile(dir.path() + "/sub/file", 10);
        // An empty reason means not protected. This has to hold in both scopes, even where the
        // temporary folder lies on a mount of its own.
        QCOMPARE(everyDeletion.reasonFor(dir.path() + "/sub"), QString());
        QCOMPARE(fs::ProtectedLocations(fs::ProtectScope::Findings).reasonFor(dir.path() + "/sub"), QString());
    }
#endif
};

QTEST_GUILESS_MAIN(TestProtected)
#include "tst_protected.moc"
