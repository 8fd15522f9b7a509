/*
 * Tests how autostart entries are gathered from the two registry Run keys and the Startup folder,
 * at four levels: the parser, the service, the hub and the command line program. Apart from the
 * parser test, a test calls makeMachine, which puts a fake `reg` on PATH and fills a Startup
 * folder below APPDATA; the code under test finds both through the environment. Results are
 * flattened to one text line per entry, so the same expected lines serve for all three outer
 * levels. init has to run before makeMachine because it sets the paths, and cleanup puts PATH
 * back.
 */
#include "hub/app_provider.h"
#include "startup/startup_manager_service.h"
#include "store/database_service.h"
#include "fake_tool.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace quenra;
using namespace quenra::test;

namespace {

// What `reg query` prints on a real machine: a blank line, the key, indented values with
// four-blank column gaps, a blank line; all with CR LF line ends.
QByteArray regOutput(const QString &key, const QStringList &valueLines) {
    QByteArray out = "\r\n" + key.toUtf8() + "\r\n";
    for (const QString &line : valueLines)
        out += "    " + line.toUtf8() + "\r\n";
    return out + "\r\n";
}

const QString kUserKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kMachineKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// Joins the four fields into one string, so entries can be compared with QCOMPARE as plain string
// lists and a mismatch prints readable text.
QStringList describe(const QList<StartupEntry> &entries) {
    QStringList out;
    for (const StartupEntry &e : entries)
        out << e.name + " | " + e.command + " | " + e.location + " | " + e.source;
    return out;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // m_dir is the running test's own folder; the other two lie below it. m_fakeBin is set in
    // installFakeReg, m_startup in init.
    QString m_dir, m_fakeBin, m_startup;
    QByteArray m_oldPath;

    // A `reg` that logs its arguments and answers from <key>.txt with exit code <key>.exit.
    void installFakeReg() {
        // The same behaviour is written down twice, as a shell script and as a list of simple
        // commands, so a change to one belongs in the other too. Both log the argument count and
        // then the arguments one per line, pick the answer by the second argument, and exit with 1
        // for a key other than the two Run keys.
        m_fakeBin = m_dir + "/bin";
        writeFakeTool(m_fakeBin, "reg",
                      "dir=$(dirname \"$0\")\n"
                      "printf '%s\\n' \"$#\" \"$@\" >> \"$dir/calls.log\"\n"
                      "case \"$2\" in\n"
                      "  'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run') f=hkcu ;;\n"
                      "  'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run') f=hklm ;;\n"
                      "  *) exit 1 ;;\n"
                      "esac\n"
                      "cat \"$dir/$f.txt\" 2>/dev/null\n"
                      "[ -f \"$dir/$f.exit\" ] && exit \"$(cat \"$dir/$f.exit\")\"\n"
                      "exit 0\n",
                      "append \"{self}/../calls.log\" {argc}\\n\n"
                      "append-args \"{self}/../calls.log\"\n"
                      "if-arg 2 HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run out-file \"{self}/../hkcu.txt\"\n"
                      "if-arg 2 HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run out-file \"{self}/../hklm.txt\"\n"
                      "if-arg 2 HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run exit-file \"{self}/../hkcu.exit\"\n"
                      "if-arg 2 HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run exit-file \"{self}/../hklm.exit\"\n"
                      "if-arg 2 HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run exit 0\n"
                      "if-arg 2 HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run exit 0\n"
                      "exit 1\n");
        // Starts from the saved PATH, not the current one, so nothing an earlier test put there is
        // carried along.
        qputenv("PATH", pathWith(m_fakeBin, m_oldPath));
    }

    // The fake reads these files when it is called, so a test may replace an answer after
    // makeMachine. Exit code 0 needs no file, as the script ends with 0 by itself.
    void answer(const QString &key, const QByteArray &output, int exitCode = 0) {
        writeFile(m_fakeBin + "/" + key + ".txt", output);
        if (exitCode != 0)
            writeFile(m_fakeBin + "/" + key + ".exit", QByteArray::number(exitCode));
    }

    // Both Run keys hold values; the Startup folder holds a shortcut, desktop.ini and a folder.
    void makeMachine() {
        // Has to come first: answer writes into m_fakeBin, which is set here.
        installFakeReg();
        // Three values go in but two are expected back: the one with empty data is dropped. The
        // second command has two blanks before its first option, which machineEntries expects as
        // one.
        answer("hkcu", regOutput(kUserKey,
                                 {"OneDrive    REG_SZ    \"C:\\Users\\dev\\AppData\\Local\\Microsoft\\"
                                  "OneDrive\\OneDrive.exe\" /background",
                                  "Discord    REG_SZ    C:\\Users\\dev\\Discord\\Update.exe  --processStart "
                                  "Discord.exe",
                                  "Blank    REG_SZ    "}));
        answer("hklm", regOutput(kMachineKey, {"SecurityHealth    REG_EXPAND_SZ    "
                                               "%windir%\\system32\\SecurityHealthSystray.exe"}));
        writeFile(m_startup + "/Tool.lnk", 10);
        writeFile(m_startup + "/desktop.ini", 10);
        // A folder inside the Startup folder is not an entry, so folderEntries has no line for it.
        makeDir(m_startup + "/Sub");
    }

    // The user key's two lines must stay in front: failingQueriesContributeNothing takes them with
    // mid(0, 2) when just the machine key fails.
    QStringList machineEntries() const {
        const QString user = StartupManagerService::kUserRunKey,
                      machine = StartupManagerService::kMachineRunKey;
        return {
            "OneDrive | \"C:\\Users\\dev\\AppData\\Local\\Microsoft\\OneDrive\\OneDrive.exe\" /background "
            "| " +
                user + " | HKCU",
            "Discord | C:\\Users\\dev\\Discord\\Update.exe --processStart Discord.exe | " + user + " | HKCU",
            "SecurityHealth | %windir%\\system32\\SecurityHealthSystray.exe | " + machine + " | HKLM",
        };
    }

    QStringList folderEntries() const {
        const QString folder = QDir::toNativeSeparators(m_startup);
        // A shortcut is named without its .lnk ending, while desktop.ini keeps its full name and
        // is listed like any other file.
        return {"Tool | " + QDir::toNativeSeparators(m_startup + "/Tool.lnk") + " | " + folder + " | Folder",
                "desktop.ini | " + QDir::toNativeSeparators(m_startup + "/desktop.ini") + " | " + folder +
                    " | Folder"};
    }

    // The registry part in reg's order; the folder part in whatever order the listing gave.
    void compareWithMachine(QStringList got, const QStringList &registry) {
        // With three registry lines and five entries, items 0 to 2 are compared in order and items
        // 3 and 4 after sorting. If too few entries came, mid returns a shorter list and the
        // comparison fails without reading past the end.
        QCOMPARE(got.mid(0, registry.size()), registry);
        QStringList folder = got.mid(registry.size());
        folder.sort();
        QStringList expected = folderEntries();
        expected.sort();
        QCOMPARE(folder, expected);
    }

private slots:
    // Taken once, before a test has changed PATH, so cleanup has the real value to restore.
    void initTestCase() { m_oldPath = qgetenv("PATH"); }

    void init() {
        QVERIFY(m_tmp.isValid());
        // The data tag is part of the name, so rows of one test do not share a folder. Sharing
        // would mix their answers, and calls.log is appended to.
        m_dir = m_tmp.path() + "/" + QTest::currentTestFunction() + "_" + QTest::currentDataTag();
        makeDir(m_dir);
        qputenv("APPDATA", QDir::toNativeSeparators(m_dir + "/Roaming").toLocal8Bit());
        m_startup = m_dir + "/Roaming/Microsoft/Windows/Start Menu/Programs/Startup";
    }

    // Qt Test calls this after a failed test as well, so a PATH that hides `reg` does not reach
    // the next test.
    void cleanup() {
        qputenv("PATH", m_oldPath);
        qunsetenv("APPDATA");
    }

    void parse_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected"); // name | command
        QTest::newRow("values in order")
            << QStringList{"Zeta    REG_SZ    C:\\z.exe", "Alpha    REG_SZ    C:\\a.exe -x"}
            << QStringList{"Zeta | C:\\z.exe", "Alpha | C:\\a.exe -x"};
        QTest::newRow("key without values") << QStringList{} << QStringList{};
        QTest::newRow("empty value data") << QStringList{"Blank    REG_SZ    "} << QStringList{};
        QTest::newRow("expandable string kept as printed")
            << QStringList{"Tray    REG_EXPAND_SZ    %ProgramFiles%\\Tray\\tray.exe"}
            << QStringList{"Tray | %ProgramFiles%\\Tray\\tray.exe"};
        // The command is cut at runs of two or more blanks and its pieces are joined again with
        // one blank, so the exact spacing is lost.
        QTest::newRow("double blanks in a command become one")
            << QStringList{"Tool    REG_SZ    C:\\tool.exe  --quiet   --tray"}
            << QStringList{"Tool | C:\\tool.exe --quiet --tray"};
        // The pieces are My, App, REG_SZ and C:\app.exe. The first becomes the name, the second is
        // taken for the type, and the rest is joined to "REG_SZ C:\app.exe".
        QTest::newRow("double blanks in a name split it")
            << QStringList{"My  App    REG_SZ    C:\\app.exe"} << QStringList{"My | REG_SZ C:\\app.exe"};
        QTest::newRow("single blanks stay")
            << QStringList{"Steam    REG_SZ    \"C:\\Program Files\\Steam\\steam.exe\" -silent"}
            << QStringList{"Steam | \"C:\\Program Files\\Steam\\steam.exe\" -silent"};
    }

    void parse() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        // The output names the user key, yet the entries must carry "KEY" and "HKCU": location and
        // source come from the arguments, not from the parsed text.
        const QList<StartupEntry> entries = StartupManagerService::parseRegQuery(
            QString::fromUtf8(regOutput(kUserKey, lines)), "KEY", "HKCU");
        QStringList got;
        for (const StartupEntry &e : entries) {
            QCOMPARE(e.location, QStringLiteral("KEY"));
            QCOMPARE(e.source, QStringLiteral("HKCU"));
            got << e.name + " | " + e.command;
        }
        QCOMPARE(got, expected);
    }

    void readsBothKeysThenTheFolder() {
        makeMachine();
        compareWithMachine(describe(StartupManagerService().getStartupEntries()), machineEntries());
        // reg gets the key as its own argument, once per key.
        QCOMPARE(QString::fromUtf8(readAll(m_fakeBin + "/calls.log")),
                 "2\nquery\n" + StartupManagerService::kUserRunKey + "\n2\nquery\n" +
                     StartupManagerService::kMachineRunKey + "\n");
    }

    void failingQueriesContributeNothing_data() {
        QTest::addColumn<bool>("regOnPath");
        QTest::addColumn<int>("machineExit");
        QTest::newRow("machine key missing") << true << 1;
        // No `reg` can be started here, so both keys drop out and the exit code plays no part.
        QTest::newRow("reg not found") << false << 0;
    }

    void failingQueriesContributeNothing() {
        QFETCH(bool, regOnPath);
        QFETCH(int, machineExit);
        makeMachine();
        // The fake prints this text on standard output, so the failing exit code has to keep it
        // from being read as entries.
        answer("hklm", "ERROR: The system was unable to find the specified registry key or value.\r\n",
               machineExit);
        if (!regOnPath)
            qputenv("PATH", QFile::encodeName(m_dir + "/nothing-here"));
        const QStringList registry = regOnPath ? machineEntries().mid(0, 2) : QStringList{};
        compareWithMachine(describe(StartupManagerService().getStartupEntries()), registry);
    }

    void missingFolderContributesNothing() {
        makeMachine();
        // A missing folder is a normal state and leaves the error empty, unlike one that exists
        // but cannot be listed.
        QVERIFY(QDir(m_startup).removeRecursively());
        QString error;
        QCOMPARE(describe(StartupManagerService().getStartupEntries(&error)), machineEntries());
        QVERIFY(error.isEmpty());
    }

    void hubLoadsAndPublishes() {
        makeMachine();
        // Declared before the hub, which gets its address, so the database is destroyed after it.
        DatabaseService db;
        QVERIFY(db.init(m_dir + "/data").isEmpty());
        AppProvider hub(&db);
        QSignalSpy spy(&hub, &AppProvider::changed);
        hub.loadStartupEntries();
        // The load runs on after the call returns: the first signal announces the loading state,
        // the second the finished result. QTRY_VERIFY keeps the event loop going so that the
        // result can arrive.
        QVERIFY(hub.startupLoading);
        QCOMPARE(spy.count(), 1);
        QTRY_VERIFY(!hub.startupLoading);
        QCOMPARE(spy.count(), 2);
        compareWithMachine(describe(hub.startupEntries), machineEntries());
        QVERIFY(hub.startupLoadError.isEmpty());
    }

    void hubEndsLoadWhenTheFolderCannotBeListed() {
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        makeMachine();
        DatabaseService db;
        QVERIFY(db.init(m_dir + "/data").isEmpty());
        AppProvider hub(&db);
        // Walks up from the Startup folder one parent at a time and stops once the path is as
        // short as the temporary folder's, which is handled separately below.
        for (QString dir = m_startup; dir.size() > m_tmp.path().size(); dir = QFileInfo(dir).path())
            QFile::setPermissions(dir, QFile::Permissions(0x7755));
        QFile::setPermissions(m_tmp.path(), QFile::Permissions(0x7755));
        QFile::setPermissions(m_fakeBin + "/reg", QFile::Permissions(0x7755));
        UnreadableFolder locked(m_startup);
        if (!locked.active())
            QSKIP("cannot make a folder unreadable here");
        hub.loadStartupEntries();
        QTRY_VERIFY(!hub.startupLoading);
        // The folder's failure must not cost the registry entries already read; the error text
        // names the folder instead.
        QCOMPARE(describe(hub.startupEntries), machineEntries());
        QVERIFY(hub.startupLoadError.contains(QDir::toNativeSeparators(m_startup)));
    }

    void cliPrintsEntriesAsJson() {
        makeMachine();
        QProcess cli;
        // The child process inherits the PATH and APPDATA set for this test, so it sees the same
        // fake machine.
        cli.start(qEnvironmentVariable("QUENRA_CLI"), {"startup", "--json"});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const auto doc = nlohmann::ordered_json::parse(cli.readAllStandardOutput().toStdString());
        QStringList got;
        for (const auto &e : doc) {
            // Pins the JSON shape: an object with a fifth member would fail here, and a missing
            // one is caught too.
            QCOMPARE(e.size(), size_t(4));
            got << QString::fromStdString(e.at("name")) + " | " + QString::fromStdString(e.at("command")) +
                       " | " + QString::fromStdString(e.at("location")) + " | " +
                       QString::fromStdString(e.at("source"));
        }
        compareWithMachine(got, machineEntries());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
