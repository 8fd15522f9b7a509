/*
 * Tests how the programs that start with Windows are read: values of the Run keys, files of the
 * Startup folder, and the state values that turn either off. init gives each test function and
 * data row its own folder, APPDATA, PATH and TestRegistry, and cleanup undoes them, so no state
 * passes between rows. Tests plant entries through TestRegistry, read them through
 * StartupManagerService, the hub or the command-line program, and compare them as lines of text in
 * the form describe makes. On Windows the registry is real; elsewhere a script named reg answers
 * from files.
 */
#include "hub/app_provider.h"
#include "startup/startup_manager_service.h"
#include "store/database_service.h"
#include "fake_tool.h"
#include "test_support.h"

#include <QDir>
#include <QHash>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace quenra;
using namespace quenra::test;

namespace {

// What `reg query` prints on a real machine: a blank line, the key, indented values with
// four-blank column gaps, a blank line; all with CR LF line ends.
QByteArray regOutput(const QString &key, const QStringList &valueLines) {
    // For key K and the one line "A    REG_SZ    x" this gives an empty line, K, the value line
    // behind four blanks and an empty line.
    QByteArray out = "\r\n" + key.toUtf8() + "\r\n";
    for (const QString &line : valueLines)
        out += "    " + line.toUtf8() + "\r\n";
    return out + "\r\n";
}

// One line per entry, "name | command | location | source", with " | off" added for a disabled
// one, so a whole list is compared at once and a mismatch reads plainly.
QStringList describe(const QList<StartupEntry> &entries) {
    QStringList out;
    for (const StartupEntry &e : entries)
        out << e.name + " | " + e.command + " | " + e.location + " | " + e.source + (e.enabled ? "" : " | off");
    return out;
}

// A registry the reader is pointed at: on Windows real keys of the test's own below
// HKCU\Software\QuenraTest (the hives' Run keys stand there side by side); elsewhere the
// files a stand-in `reg` on PATH answers from, one per key.
class TestRegistry {
public:
    explicit TestRegistry(const QString &dir) : m_dir(dir + "/bin") {
#ifdef Q_OS_WIN
        // The key is named after the test's folder, so rows don't see each other's values and the
        // destructor can delete the whole tree.
        m_root = "Software\\QuenraTest\\" + QFileInfo(dir).fileName();
        const QStringList names{"UserRun", "MachineRun", "MachineRun32"};
        // All three keys stand under HKCU, which a test may write without administrator rights;
        // only the source label says HKLM.
        const QStringList sources{"HKCU", "HKLM", "HKLM"};
        // For i = 1 the Run key ends in \MachineRun, the source is HKLM and the states are in
        // \ApprovedMachineRun.
        for (int i = 0; i < names.size(); ++i)
            m_places.runKeys << StartupManagerService::RunKey{"HKCU\\" + m_root + "\\" + names[i], sources[i],
                                                              "HKCU\\" + m_root + "\\Approved" + names[i]};
        m_places.folderApprovedKey = "HKCU\\" + m_root + "\\ApprovedFolder";
#else
        m_places = StartupManagerService::windowsPlaces();
        // Each key's output is the file named after it, separators and blanks made '_'.
        writeFakeTool(m_dir, "reg",
                      "dir=$(dirname \"$0\")\n"
                      "printf '%s\\n' \"$#\" \"$@\" >> \"$dir/calls.log\"\n"
                      "f=\"$dir/$(printf '%s' \"$2\" | tr '\\\\ ' '__')\"\n"
                      "[ -f \"$f.txt\" ] || exit 1\n"
                      "cat \"$f.txt\"\n"
                      "exit 0\n",
                      "exit 1\n");
#endif
    }
    ~TestRegistry() {
#ifdef Q_OS_WIN
        RegDeleteTreeW(HKEY_CURRENT_USER, m_root.toStdWString().c_str());
#endif
    }
    const StartupManagerService::Places &places() const { return m_places; }
    QString runKey(int i) const { return m_places.runKeys.at(i).key; }
    QString approvedKey(int i) const { return m_places.runKeys.at(i).approvedKey; }

    void putText(const QString &key, const QString &name, const QString &data, bool expand = false) {
#ifdef Q_OS_WIN
        // The size is in bytes and includes the closing null: "ab" takes (2 + 1) * 2 = 6 bytes.
        const std::wstring text = data.toStdWString();
        set(key, name, expand ? REG_EXPAND_SZ : REG_SZ,
            QByteArray(reinterpret_cast<const char *>(text.c_str()), qsizetype((text.size() + 1) * sizeof(wchar_t))));
#else
        add(key, name + "    " + (expand ? "REG_EXPAND_SZ" : "REG_SZ") + "    " + data);
#endif
    }
    void putBinary(const QString &key, const QString &name, const QByteArray &bytes) {
#ifdef Q_OS_WIN
        set(key, name, REG_BINARY, bytes);
#else
        add(key, name + "    REG_BINARY    " + QString::fromLatin1(bytes.toHex().toUpper()));
#endif
    }
    // Makes the key exist with no values.
    void putKey(const QString &key) {
#ifdef Q_OS_WIN
        HKEY h = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, sub(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
        RegCloseKey(h);
#else
        // The empty line adds no value but the file is still written, so the query succeeds with
        // nothing in it instead of failing.
        add(key, {});
#endif
    }
    QString log() const { return QString::fromUtf8(readAll(m_dir + "/calls.log")); }

private:
#ifdef Q_OS_WIN
    // Cuts the hive name: "HKCU\Software\X" becomes "Software\X". The callers open the rest under
    // HKEY_CURRENT_USER whatever the hive was, so only HKCU keys may be passed.
    static std::wstring sub(const QString &key) { return key.mid(key.indexOf(u'\\') + 1).toStdWString(); }
    void set(const QString &key, const QString &name, DWORD type, const QByteArray &data) {
        HKEY h = nullptr;
        // A failed QCOMPARE leaves only this helper; the test is marked as failed but runs on.
        QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, sub(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                                 nullptr),
                 LONG(ERROR_SUCCESS));
        const std::wstring n = name.toStdWString();
        QCOMPARE(RegSetValueExW(h, n.c_str(), 0, type, reinterpret_cast<const BYTE *>(data.constData()),
                                DWORD(data.size())),
                 LONG(ERROR_SUCCESS));
        RegCloseKey(h);
    }
#else
    // The file is written anew from m_lines on every call, so a key's values are listed in the
    // order they were put.
    void add(const QString &key, const QString &line) {
        QString file = key;
        file.replace(u'\\', u'_').replace(u' ', u'_');
        QStringList &lines = m_lines[file];
        if (!line.isEmpty())
            lines << line;
        QString shown = key;
        shown.replace(QLatin1String("HKCU\\"), QLatin1String("HKEY_CURRENT_USER\\"))
            .replace(QLatin1String("HKLM\\"), QLatin1String("HKEY_LOCAL_MACHINE\\"));
        writeFile(m_dir + "/" + file + ".txt", regOutput(shown, lines));
    }
    QHash<QString, QStringList> m_lines;
#endif
    QString m_dir;
    QString m_root;
    StartupManagerService::Places m_places;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_dir, m_startup;
    QByteArray m_oldPath;
    std::unique_ptr<TestRegistry> m_reg;

    StartupManagerService service() const { return StartupManagerService(m_reg->places()); }

    // Every Run key holds values, one of them turned off; the Startup folder holds a shortcut
    // (turned off), desktop.ini and a folder.
    void makeMachine() {
        m_reg->putText(m_reg->runKey(0), "OneDrive",
                       "\"C:\\Users\\dev\\AppData\\Local\\Microsoft\\OneDrive\\OneDrive.exe\" /background");
        m_reg->putText(m_reg->runKey(0), "Discord", "C:\\Users\\dev\\Discord\\Update.exe  --processStart Discord.exe");
        // Has no command, so machineEntries leaves it out.
        m_reg->putText(m_reg->runKey(0), "Blank", "");
        // Stored as an expandable string, and expected back with %windir% unexpanded.
        m_reg->putText(m_reg->runKey(1), "SecurityHealth", "%windir%\\system32\\SecurityHealthSystray.exe", true);
        m_reg->putText(m_reg->runKey(2), "OldTool", "C:\\Program Files (x86)\\Old\\tool.exe");
        m_reg->putBinary(m_reg->approvedKey(0), "Discord", QByteArray::fromHex("030000000000000000000000"));
        m_reg->putBinary(m_reg->approvedKey(0), "OneDrive", QByteArray::fromHex("020000000000000000000000"));
        // Startup folder states are filed under the file name with its extension, while the
        // entry's own name is just "Tool".
        m_reg->putBinary(m_reg->places().folderApprovedKey, "Tool.lnk", QByteArray::fromHex("030000000000000000000000"));
        writeFile(m_startup + "/Tool.lnk", 10);
        writeFile(m_startup + "/Other.lnk", 10);
        writeFile(m_startup + "/desktop.ini", 10);
        makeDir(m_startup + "/Sub");
    }

    QStringList machineEntries() const {
        // The order is that of the Run keys, then of the values put in each.
        // failingQueriesContributeNothing removes an entry by its index, so a change here must be
        // carried over there.
        const QString user = m_reg->runKey(0), machine = m_reg->runKey(1), machine32 = m_reg->runKey(2);
        return {
            "OneDrive | \"C:\\Users\\dev\\AppData\\Local\\Microsoft\\OneDrive\\OneDrive.exe\" /background | " + user +
                " | HKCU",
            "Discord | C:\\Users\\dev\\Discord\\Update.exe  --processStart Discord.exe | " + user + " | HKCU | off",
            "SecurityHealth | %windir%\\system32\\SecurityHealthSystray.exe | " + machine + " | HKLM",
            "OldTool | C:\\Program Files (x86)\\Old\\tool.exe | " + machine32 + " | HKLM",
        };
    }

    // desktop.ini is the folder's look, not a program.
    QStringList folderEntries() const {
        // Other before Tool: compareWithMachine sorts what it got but not this list, so it has to
        // be in sorted order already.
        const QString folder = QDir::toNativeSeparators(m_startup);
        return {"Other | " + QDir::toNativeSeparators(m_startup + "/Other.lnk") + " | " + folder + " | Folder",
                "Tool | " + QDir::toNativeSeparators(m_startup + "/Tool.lnk") + " | " + folder + " | Folder | off"};
    }

    // The registry part in the registry's order (reg prints it so; Windows' own interface keeps
    // no order it promises, and wine's is by name: there it is compared as a set); the folder
    // part in whatever order the listing gave.
    void compareWithMachine(QStringList got, QStringList registry) {
#ifdef Q_OS_WIN
        QStringList head = got.mid(0, registry.size());
        head.sort();
        registry.sort();
        QCOMPARE(head, registry);
#else
        QCOMPARE(got.mid(0, registry.size()), registry);
#endif
        // The registry's entries come first. With four expected, got is cut after the fourth and
        // the rest must be the folder; an entry too few pulls a folder line into the part above
        // and fails the comparison.
        QStringList folder = got.mid(registry.size());
        folder.sort();
        QCOMPARE(folder, folderEntries());
    }

private slots:
    void initTestCase() { m_oldPath = qgetenv("PATH"); }

    void init() {
        QVERIFY(m_tmp.isValid());
        // The row "key without values" of parse gets the folder parse_key_without_values below
        // m_tmp.
        m_dir = m_tmp.path() + "/" + QTest::currentTestFunction() + "_" + QTest::currentDataTag();
        m_dir.replace(u' ', u'_');
        makeDir(m_dir);
        qputenv("APPDATA", QDir::toNativeSeparators(m_dir + "/Roaming").toLocal8Bit());
        m_startup = m_dir + "/Roaming/Microsoft/Windows/Start Menu/Programs/Startup";
        m_reg = std::make_unique<TestRegistry>(m_dir);
        qputenv("PATH", pathWith(m_dir + "/bin", m_oldPath));
    }

    // Qt Test also runs this after a failed or skipped test, so the changed environment doesn't
    // reach the next one.
    void cleanup() {
        m_reg.reset();
        qputenv("PATH", m_oldPath);
        qunsetenv("APPDATA");
    }

    // What the stand-in reads from `reg query`: the type column is found by its REG_ word, so
    // blanks in a name or a command stay as they are.
    void parse_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected"); // name | command
        QTest::newRow("values in order")
            << QStringList{"Zeta    REG_SZ    C:\\z.exe", "Alpha    REG_SZ    C:\\a.exe -x"}
            << QStringList{"Zeta | C:\\z.exe", "Alpha | C:\\a.exe -x"};
        QTest::newRow("key without values") << QStringList{} << QStringList{};
        QTest::newRow("empty value data") << QStringList{"Blank    REG_SZ    "} << QStringList{};
        QTest::newRow("empty value data, line cut") << QStringList{"Blank    REG_SZ"} << QStringList{};
        QTest::newRow("expandable string kept as printed")
            << QStringList{"Tray    REG_EXPAND_SZ    %ProgramFiles%\\Tray\\tray.exe"}
            << QStringList{"Tray | %ProgramFiles%\\Tray\\tray.exe"};
        QTest::newRow("double blanks in a command stay")
            << QStringList{"Tool    REG_SZ    C:\\tool.exe  --quiet   --tray"}
            << QStringList{"Tool | C:\\tool.exe  --quiet   --tray"};
        QTest::newRow("double blanks in a name stay")
            << QStringList{"Spaces  In  Name    REG_SZ    C:\\app.exe"} << QStringList{"Spaces  In  Name | C:\\app.exe"};
        QTest::newRow("single blanks stay")
            << QStringList{"Steam    REG_SZ    \"C:\\Program Files\\Steam\\steam.exe\" -silent"}
            << QStringList{"Steam | \"C:\\Program Files\\Steam\\steam.exe\" -silent"};
        QTest::newRow("a binary value starts nothing")
            << QStringList{"State    REG_BINARY    0200000000000000"} << QStringList{};
    }

    void parse() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        // Location and source are taken from the arguments, not from the printed text: the output
        // names the full Run key, yet every entry must say KEY.
        const QList<StartupEntry> entries = StartupManagerService::parseRegQuery(
            QString::fromUtf8(regOutput("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", lines)),
            "KEY", "HKCU");
        QStringList got;
        for (const StartupEntry &e : entries) {
            QCOMPARE(e.location, QStringLiteral("KEY"));
            QCOMPARE(e.source, QStringLiteral("HKCU"));
            got << e.name + " | " + e.command;
        }
        QCOMPARE(got, expected);
    }

    // What Task Manager wrote decides On or Off: the first byte's low bit (3 off, 2 on).
    void approvedState_data() {
        QTest::addColumn<bool>("written"); // false: no state value at all
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no state") << false << QByteArray() << true;
        QTest::newRow("empty value") << true << QByteArray() << true;
        QTest::newRow("on, as written") << true << QByteArray::fromHex("020000000000000000000000") << true;
        // Bytes after the first differ from zero here and must not matter.
        QTest::newRow("off, as written") << true << QByteArray::fromHex("0300000000000000a0b1c2d3") << false;
        QTest::newRow("on, one byte") << true << QByteArray::fromHex("02") << true;
        QTest::newRow("off, one byte") << true << QByteArray::fromHex("03") << false;
        // 6 is binary 110, low bit 0, so on; 7 is 111, low bit 1, so off.
        QTest::newRow("on, 6") << true << QByteArray::fromHex("0600000000000000") << true;
        QTest::newRow("off, 7") << true << QByteArray::fromHex("0700000000000000") << false;
        QTest::newRow("zero") << true << QByteArray::fromHex("00") << true;
    }
    void approvedState() {
        QFETCH(bool, written);
        QFETCH(QByteArray, state);
        QFETCH(bool, enabled);
        QCOMPARE(StartupManagerService::approvedEnabled(state), enabled);
        // And read through the registry, as Task Manager left it.
        m_reg->putText(m_reg->runKey(0), "App", "C:\\app.exe");
        // An off state for a name that has no Run value: it must neither turn App off nor make an
        // entry.
        m_reg->putBinary(m_reg->approvedKey(0), "Other", QByteArray::fromHex("03"));
        if (written)
            m_reg->putBinary(m_reg->approvedKey(0), "app", state); // names compare without case
        const QList<StartupEntry> entries = service().getStartupEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().enabled, enabled);
    }

    void readsEveryKeyThenTheFolder() {
        makeMachine();
        compareWithMachine(describe(service().getStartupEntries()), machineEntries());
#ifndef Q_OS_WIN
        // reg gets each key as its own argument: a Run key, then its states.
        const QString log = m_reg->log();
        // Each call logs "2", "query" and the key. A key split at a blank would log a higher
        // count, and reading all Run keys before the states would break the order.
        QVERIFY2(log.startsWith("2\nquery\n" + m_reg->runKey(0) + "\n2\nquery\n" + m_reg->approvedKey(0) + "\n"),
                 qPrintable(log));
        QVERIFY(log.contains("2\nquery\n" + m_reg->runKey(2) + "\n"));
#endif
    }

    // Names come back whole: blanks in a row, and letters outside any console code page.
    void namesComeBackWhole() {
        const QString spaced = QStringLiteral("Spaces  In  Name");
        const QString foreign = QString::fromUtf8("Ünïcødé 名前 ✓");
        m_reg->putText(m_reg->runKey(0), spaced, "C:\\a.exe  --two  blanks");
        m_reg->putText(m_reg->runKey(0), foreign, QString::fromUtf8("C:\\Программы\\b.exe"));
        // The state is found by its name, so the entry reads as off only if the name survives both
        // lookups.
        m_reg->putBinary(m_reg->approvedKey(0), foreign, QByteArray::fromHex("03"));
        QStringList got = describe(service().getStartupEntries());
        got.sort();
        QStringList expected{spaced + " | C:\\a.exe  --two  blanks | " + m_reg->runKey(0) + " | HKCU",
                             foreign + QString::fromUtf8(" | C:\\Программы\\b.exe | ") + m_reg->runKey(0) + " | HKCU | off"};
        expected.sort();
        QCOMPARE(got, expected);
    }

    void failingQueriesContributeNothing_data() {
        QTest::addColumn<bool>("regOnPath");
        QTest::newRow("machine key missing") << true;
#ifndef Q_OS_WIN
        QTest::newRow("reg not found") << false;
#endif
    }

    void failingQueriesContributeNothing() {
        QFETCH(bool, regOnPath);
        makeMachine();
        if (!regOnPath)
            qputenv("PATH", QFile::encodeName(m_dir + "/nothing-here"));
        StartupManagerService::Places places = m_reg->places();
        places.runKeys[1].key += "Missing";
        QStringList registry = machineEntries();
        // Index 2 is SecurityHealth, the one value of runKey(1). OldTool from the key after it
        // must still be listed.
        registry.removeAt(2);
        if (!regOnPath)
            registry.clear();
        QStringList got = describe(StartupManagerService(places).getStartupEntries());
        if (regOnPath) {
            compareWithMachine(got, registry);
            return;
        }
        // Without the states nothing is known to be off: the folder's files show as on.
        got.sort();
        QStringList folder = folderEntries();
        folder.last().remove(" | off");
        QCOMPARE(got, folder);
    }

    void missingFolderContributesNothing() {
        makeMachine();
        QVERIFY(QDir(m_startup).removeRecursively());
        QString error;
        // compareWithMachine expects folder lines at the end, so they are added here by hand. If
        // the service had returned any itself, the folder part would be too long and fail.
        compareWithMachine(describe(service().getStartupEntries(&error)) + folderEntries(), machineEntries());
        QVERIFY(error.isEmpty());
    }

    void hubLoadsAndPublishes() {
        makeMachine();
        DatabaseService db;
        QVERIFY(db.init(m_dir + "/data").isEmpty());
        AppProvider hub(&db);
        hub.startupService = service();
        QSignalSpy spy(&hub, &AppProvider::changed);
        // Sets the loading flag and signals once before it returns; the entries arrive later from
        // the event loop, with the second signal.
        hub.loadStartupEntries();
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
        hub.startupService = service();
        // Walks from the Startup folder up to m_tmp, which the next statement handles, and gives
        // the owner full access and others read and enter. That way only the lock on the Startup
        // folder itself can stop the listing, not a closed folder above it.
        for (QString dir = m_startup; dir.size() > m_tmp.path().size(); dir = QFileInfo(dir).path())
            QFile::setPermissions(dir, QFile::Permissions(0x7755));
        QFile::setPermissions(m_tmp.path(), QFile::Permissions(0x7755));
        QFile::setPermissions(m_dir + "/bin/reg", QFile::Permissions(0x7755));
        UnreadableFolder locked(m_startup);
        if (!locked.active())
            QSKIP("cannot make a folder unreadable here");
        hub.loadStartupEntries();
        QTRY_VERIFY(!hub.startupLoading);
        // One failing source doesn't cost the other: the registry's entries are published along
        // with the error.
        QCOMPARE(describe(hub.startupEntries), machineEntries());
        QVERIFY(hub.startupLoadError.contains(QDir::toNativeSeparators(m_startup)));
    }

    void cliPrintsEntriesAsJson() {
#ifdef Q_OS_WIN
        // The program reads the real keys: one value of the test's own goes there for the run.
        const QString name = "QuenraTest " + QFileInfo(m_dir).fileName();
        const QString run = StartupManagerService::kUserRunKey;
        const QString approved =
            "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
        m_reg->putText(run, name, "C:\\quenra-test.exe  --flag");
        m_reg->putBinary(approved, name, QByteArray::fromHex("03"));
        // Runs on every way out, including a failed check below, so the test's values don't stay
        // in the user's real keys.
        const auto unset = qScopeGuard([&] {
            for (const QString &key : {run, approved}) {
                HKEY h = nullptr;
                // mid(5) cuts "HKCU\". Only the one value is deleted, as these keys also hold what
                // other programs put there.
                if (RegOpenKeyExW(HKEY_CURRENT_USER, key.mid(5).toStdWString().c_str(), 0, KEY_WRITE, &h) == ERROR_SUCCESS) {
                    RegDeleteValueW(h, name.toStdWString().c_str());
                    RegCloseKey(h);
                }
            }
        });
        const QStringList mine{name + " | C:\\quenra-test.exe  --flag | " + run + " | HKCU | off"};
#else
        makeMachine();
#endif
        QProcess cli;
        cli.start(qEnvironmentVariable("QUENRA_CLI"), {"startup", "--json"});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const auto doc = nlohmann::ordered_json::parse(cli.readAllStandardOutput().toStdString());
        QStringList got;
        for (const auto &e : doc) {
            // The five fields are name, command, location, source and enabled, all read below; a
            // new field has to be added here too.
            QCOMPARE(e.size(), size_t(5));
            got << QString::fromStdString(e.at("name")) + " | " + QString::fromStdString(e.at("command")) +
                       " | " + QString::fromStdString(e.at("location")) + " | " +
                       QString::fromStdString(e.at("source")) + (e.at("enabled").get<bool>() ? "" : " | off");
        }
#ifdef Q_OS_WIN
        // The real keys hold the machine's own entries as well, so the list is only searched for
        // the test's one.
        QVERIFY2(got.contains(mine.first()), qPrintable(got.join('\n')));
#else
        compareWithMachine(got, machineEntries());
#endif
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
