/*
 * Checks how DatabaseService keeps its records, settings and totals in a data.json file, by
 * changing it through the service and then looking both at its answers and at the bytes on disk.
 * Most tests make a temporary folder, sometimes plant a data.json there, call init, make a change
 * and wait on the returned future or on flush before they read the file. Reopening the folder with
 * a second service shows what was stored rather than remembered. The program has two roles: main
 * runs the tests unless an environment variable is set, in which case the process becomes a plain
 * writer. The two-writer test starts it twice that way to make separate processes save into one
 * folder.
 */
#include "permission_guard.h"
#include "store/database_service.h"
#include "store/json_parse.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <set>
#include <time.h>
#ifndef _WIN32
#include <sys/resource.h>
#ifdef __linux__
#include <sys/mount.h>
#include <sys/statvfs.h>
#endif
#endif
#include <sys/stat.h>
#include <unistd.h>

using namespace quenra;
using namespace quenra::test;

namespace {

// Compared byte for byte, so the member order, the two-space indent and the missing newline at the
// end are all fixed by it. It also serves as the expected content after a failed save, where the
// file has to stay as init wrote it.
const QByteArray kDefaultDocument = "{\n"
                                    "  \"cleanHistory\": [],\n"
                                    "  \"projectCache\": [],\n"
                                    "  \"communityPaths\": [],\n"
                                    "  \"settings\": {\n"
                                    "    \"totalLifetimeCleaned\": 0,\n"
                                    "    \"lastScanDate\": \"\",\n"
                                    "    \"appVersion\": \"2.0.0\"\n"
                                    "  }\n"
                                    "}";

// Takes a new id from makeRecordId on each call, even for a repeated name; tests that save many
// records of one name need those ids to differ. A test that compares the stored bytes has to
// overwrite the id with a fixed one.
CleanRecord record(const QString &name, qint64 bytes, const QDateTime &when) {
    CleanRecord r;
    r.id = makeRecordId(name);
    r.date = when;
    r.itemName = name;
    r.type = "flutter";
    r.spaceFreed = bytes;
    r.path = "/p/" + name;
    return r;
}

// Parses with exceptions turned off, so broken text gives a discarded value instead of a throw.
// That value is not an object, which is why several callers check is_object() before they look up
// members.
Json readJson(const QString &path) {
    const QByteArray text = readAll(path);
    return Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

// The lookahead drops exactly "data.json" and, because of its end anchor, still lists
// "data.json.lock" or any other name that merely begins the same way. Hidden files count too, so
// an empty result means that no lock, temporary file or copy is left.
QStringList leftovers(const QString &dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^(?!data\\.json$)"));
}

// The same process started again as a second writer: it adds count records named after tag,
// saving each one, and ends.
constexpr char kWriterVariable[] = "QUENRA_TEST_WRITER";
// The two-writer test expects 2 * 200 = 400 names and, at one byte a record, a total of 400. It
// also looks for "second 199" by name, so a change here needs that name changed as well.
constexpr int kWriterRecords = 200;

// The argument has the form "folder|tag" and is cut at the first two bars, so the folder path must
// not contain one. The result becomes the exit code: 0 when all records were saved, 3 when init
// failed, 4 when a save failed.
int runAsWriter(const QString &spec) {
    const QString dir = spec.section(u'|', 0, 0);
    const QString tag = spec.section(u'|', 1, 1);
    DatabaseService db;
    if (!db.init(dir).isEmpty())
        return 3;
    for (int i = 0; i < kWriterRecords; ++i) {
        // Waiting for each save before the next makes 200 separate writes instead of one large
        // one, which gives two processes many chances to meet at the file.
        QFuture<bool> saved = db.addCleanRecord(
            record(QStringLiteral("%1 %2").arg(tag).arg(i), 1, QDateTime::currentDateTime()));
        saved.waitForFinished();
        if (!saved.result()) {
            // The reason reaches the test through standard error.
            QString why;
            // The wait runs this thread's event loop, so a signal emitted from there still
            // arrives. If none comes within five seconds, an empty line is printed and the exit
            // code is 4 all the same.
            QObject::connect(&db, &DatabaseService::saveFailed, [&why](const QString &m) { why = m; });
            (void)QTest::qWaitFor([&why] { return !why.isEmpty(); }, 5000);
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 4;
        }
    }
    return 0;
}

// An array nested depth levels deep.
QByteArray nested(int depth) {
    // For example, nested(3) gives "[[[]]]": the depth is the number of opening brackets and the
    // text is twice as long as the depth.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Runs init off this thread, so that a file that would make it wait cannot hang the test: a
// writer that comes and goes frees a read stuck on a FIFO.
bool initWithoutHanging(DatabaseService &db, const QString &dir) {
    // The folder name is copied into the task but the service is used by reference, so this
    // function must not return while the task is running.
    QFuture<QString> done = QtConcurrent::run([&db, dir] { return db.init(dir); });
    // Waits up to 20 seconds and keeps the event loop of the calling thread running meanwhile.
    const bool finished = QTest::qWaitFor([&done] { return done.isFinished(); }, 20000);
    if (!finished) {
#ifndef _WIN32
        // Opening a FIFO for reading blocks until a writer appears. O_NONBLOCK keeps this open
        // from blocking in turn: with no reader there it fails at once. Closing the descriptor
        // then gives the reader an end of file.
        const int fd = ::open(QFile::encodeName(dir + "/data.json").constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
#endif
        // Needed even after the timeout, because the task still holds a reference to the caller's
        // service.
        done.waitForFinished();
    }
    // Tells whether init came back in time, not whether it succeeded. The text init returned is
    // dropped, so callers check the state of the service instead.
    return finished;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills a table for the
// slot of the same name without the ending, which then runs once for each row and reads its
// columns with QFETCH under the same names and types.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test, so what it changes in the process holds for
    // all of them. A process started as a writer leaves main earlier and does not run it.
    void initTestCase() { dropPermissionOverride(); }

    void firstStartWritesTheDefaultDocument() {
        QTemporaryDir tmp;
        // Neither of the two folder levels exists yet, so init has to create the whole path and
        // not just the last part.
        const QString dir = tmp.filePath("Roaming/DalmoraCleaner");
        DatabaseService db;
        QCOMPARE(db.init(dir), QString());
        QCOMPARE(readAll(dir + "/data.json"), kDefaultDocument);
        QVERIFY(db.getCleanHistory().isEmpty());
        QCOMPARE(db.getLifetimeSpaceFreed(), 0);
    }

    void dataFolderComesFromTheEnvironment() {
        {
            // The inner block ends this guard before the next one touches the same variable.
            EnvGuard appdata("APPDATA", "/some/roaming");
            QCOMPARE(DatabaseService::defaultDataDir(),
                     QDir::toNativeSeparators("/some/roaming/DalmoraCleaner"));
        }
        EnvGuard unset("APPDATA", {}, true);
        // With APPDATA out of the way this variable decides the folder; the Windows branch below
        // expects it to be ignored.
        EnvGuard config("XDG_CONFIG_HOME", "/cfg");
#ifdef _WIN32
        // Without APPDATA the folder lies at the root of the current drive.
        QCOMPARE(DatabaseService::defaultDataDir(), QStringLiteral("\\DalmoraCleaner"));
#else
        QCOMPARE(DatabaseService::defaultDataDir(), QDir::toNativeSeparators("/cfg/DalmoraCleaner"));
#endif
    }

    void recordFormatAndTotals() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        // The 42 milliseconds have to be written as ".042": without the leading zero they would
        // read back as 420.
        const QDateTime when(QDate(2025, 3, 7), QTime(9, 5, 1, 42));
        CleanRecord r = record(QString::fromUtf8("café app"), 4096, when);
        // A fixed id, since the one from the helper cannot be known in advance and the stored
        // bytes are compared below.
        r.id = "1741338301042_99";
        db.addCleanRecord(r);
        db.flush();
        const QByteArray text = readAll(tmp.filePath("data.json"));
        QVERIFY2(text.contains("    {\n"
                               "      \"id\": \"1741338301042_99\",\n"
                               "      \"date\": \"2025-03-07T09:05:01.042\",\n"
                               "      \"itemName\": \"caf\xc3\xa9 app\",\n"
                               "      \"type\": \"flutter\",\n"
                               "      \"spaceFreed\": 4096,\n"
                               "      \"path\": \"/p/caf\xc3\xa9 app\"\n"
                               "    }\n"),
                 text.constData());
        QVERIFY(text.contains("\"totalLifetimeCleaned\": 4096"));
        QCOMPARE(db.getLifetimeSpaceFreed(), 4096);

        // Reopened, the history reads back the same.
        DatabaseService again;
        QCOMPARE(again.init(tmp.path()), QString());
        const QList<CleanRecord> history = again.getCleanHistory();
        QCOMPARE(history.size(), 1);
        // The file holds local time without a zone, so equality here shows that the reader takes
        // it as local time again, milliseconds included.
        QCOMPARE(history.first().date, when);
        QCOMPARE(history.first().itemName, QString::fromUtf8("café app"));
        QCOMPARE(history.first().spaceFreed, 4096);
    }

    // The second column tells two kinds of damage apart. Text that does not parse, or whose top
    // level is no object, is given up as a whole; an object with one bad member loses that
    // member's value, while an unrelated member such as "mine" has to survive the next save.
    void unusableFileIsKeptAsideAndReplacedOnFirstSave_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("keepsOtherMembers");
        QTest::newRow("not JSON") << QByteArray("{ this is not json") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("array") << QByteArray("[1, 2, 3]") << false;
        QTest::newRow("string") << QByteArray("\"hello\"") << false;
        QTest::newRow("history is a number") << QByteArray("{\"cleanHistory\": 5, \"mine\": true}") << true;
        QTest::newRow("history holds a string")
            << QByteArray("{\"cleanHistory\": [\"oops\"], \"mine\": true}") << true;
        QTest::newRow("settings is a list") << QByteArray("{\"settings\": [], \"mine\": true}") << true;
        QTest::newRow("total is text")
            << QByteArray("{\"settings\": {\"totalLifetimeCleaned\": \"lots\"}, \"mine\": true}") << true;
        QTest::newRow("community is an object")
            << QByteArray("{\"communityPaths\": {}, \"mine\": true}") << true;
        // Refused before it is built: copying or printing it would overflow the stack.
        QTest::newRow("nested too deep") << QByteArray("{\"mine\": ") + nested(100000) + "}" << false;
        // The number is 2^64 - 1. It fits an unsigned 64-bit integer, so it can parse as a whole
        // number, but it is beyond the qint64 maximum of 2^63 - 1 and must not turn into a
        // negative total.
        QTest::newRow("total beyond 64 bits")
            << QByteArray("{\"settings\": {\"totalLifetimeCleaned\": 18446744073709551615}, \"mine\": true}")
            << true;
        QTest::newRow("negative total")
            << QByteArray("{\"settings\": {\"totalLifetimeCleaned\": -1}, \"mine\": true}") << true;
    }
    void unusableFileIsKeptAsideAndReplacedOnFirstSave() {
        QFETCH(QByteArray, content);
        QFETCH(bool, keepsOtherMembers);
        QTemporaryDir tmp;
        writeFile(tmp.filePath("data.json"), content);
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QVERIFY(db.getCleanHistory().isEmpty());
        QCOMPARE(db.getLifetimeSpaceFreed(), 0);
        QCOMPARE(readAll(tmp.filePath("data.json")), content); // untouched until a change
        QVERIFY(!db.keptAsidePath().isEmpty());
        // The copy exists as soon as init returns, before anything is saved, so the old bytes are
        // already kept when the first save replaces the file.
        QCOMPARE(readAll(db.keptAsidePath()), content);

        db.addCleanRecord(record("one", 10, QDateTime::currentDateTime()));
        db.flush();
        const Json doc = readJson(tmp.filePath("data.json"));
        QVERIFY(doc.is_object());
        const Json &history = doc["cleanHistory"];
        // Counts objects alone, so the check does not depend on whether an entry of another kind,
        // such as the string "oops", stays in the list.
        QCOMPARE(std::count_if(history.begin(), history.end(), [](const Json &r) { return r.is_object(); }),
                 1);
        QCOMPARE(history.back()["itemName"].get<std::string>(), std::string("one"));
        // A total that could not be read starts from 0, so one record of 10 bytes gives 10 whether
        // the file said "lots", -1 or nothing at all.
        QCOMPARE(doc["settings"]["totalLifetimeCleaned"].get<qint64>(), 10);
        QCOMPARE(doc.contains("mine"), keepsOtherMembers);
        QCOMPARE(readAll(db.keptAsidePath()), content);
    }

    // The depth limit counts arrays and objects, never brackets inside strings.
    void nestingLimit_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        // These two rows pin the limit from both sides: exactly kMaxJsonDepth levels pass and one
        // more is refused.
        QTest::newRow("as deep as allowed") << nested(kMaxJsonDepth) << true;
        QTest::newRow("one deeper") << nested(kMaxJsonDepth + 1) << false;
        // The arrays alone reach the limit and the object inside them is the level too many, so
        // this row fails if objects are not counted.
        QTest::newRow("objects one deeper")
            << QByteArray(kMaxJsonDepth, '[') + "{}" + QByteArray(kMaxJsonDepth, ']') << false;
        QTest::newRow("brackets in a string") << "[\"" + QByteArray(500, '[') + "\"]" << true;
        // The text starts with a string whose first character is an escaped quote. A scanner that
        // took that quote for the end of the string would count the 500 braces after it as
        // nesting.
        QTest::newRow("escaped quote in a string") << "[\"\\\"" + QByteArray(500, '{') + "\"]" << true;
        QTest::newRow("not closed, shallow") << QByteArray("[[[") << false;
    }
    void nestingLimit() {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const JsonParse parsed = parseJson(text);
        QCOMPARE(parsed.ok(), accepted);
        // Tells refusals for depth from plain syntax errors by length. One level too many gives 2
        // * (kMaxJsonDepth + 1) bytes, just over the bound, while "[[[" has three bytes and fails
        // for another reason, so its message is not checked.
        if (!accepted && text.size() > kMaxJsonDepth * 2)
            QCOMPARE(parsed.error, QStringLiteral("the JSON is nested deeper than %1 levels").arg(kMaxJsonDepth));
    }

    // A byte that is not UTF-8 costs only the text it stands in: every record stays, and the
    // file is still copied aside as it was.
    void invalidByteKeepsEveryRecord_data() {
        QTest::addColumn<QByteArray>("bad"); // put into the second record's name
        QTest::newRow("lone continuation byte") << QByteArray("\x80");
        // In Latin-1 this byte is a whole letter, but in UTF-8 it opens a three-byte sequence, and
        // the two bytes that should follow are not there.
        QTest::newRow("Latin-1 letter") << QByteArray("caf\xe9");
        // The first two bytes of a three-byte sequence, as in a text cut in the middle of a
        // character.
        QTest::newRow("cut sequence") << QByteArray("\xe2\x82");
        // These two bytes would decode to 0x2F, the slash, which UTF-8 allows in its one-byte form
        // alone.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
    }
    void invalidByteKeepsEveryRecord() {
        QFETCH(QByteArray, bad);
        QTemporaryDir tmp;
        // The bad bytes stand directly before the closing quote of the name. A repair that
        // swallowed the byte after a cut sequence would eat that quote and lose the rest of the
        // record.
        const QByteArray content =
            "{\"cleanHistory\": ["
            "{\"id\": \"1\", \"date\": \"2026-03-01T10:00:00.000\", \"itemName\": \"first\", \"type\": \"system\", "
            "\"spaceFreed\": 100, \"path\": \"/a\"},"
            "{\"id\": \"2\", \"date\": \"2026-03-02T10:00:00.000\", \"itemName\": \"second " + bad + "\", "
            "\"type\": \"system\", \"spaceFreed\": 200, \"path\": \"/b\"}],"
            "\"settings\": {\"totalLifetimeCleaned\": 300}}";
        writeFile(tmp.filePath("data.json"), content);
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        const QList<CleanRecord> records = db.getCleanHistory();
        QCOMPARE(records.size(), 2);
        // The history comes newest first, so the file's first record, dated a day earlier, is at
        // index 1 and the repaired one at index 0.
        QCOMPARE(records.at(1).itemName, QString("first"));
        // Only the start of the name is compared, which leaves open what stands in place of the
        // bad bytes.
        QVERIFY(records.at(0).itemName.startsWith("second "));
        QCOMPARE(db.getLifetimeSpaceFreed(), 300);
        QVERIFY(!db.keptAsidePath().isEmpty());
        QCOMPARE(readAll(db.keptAsidePath()), content);
    }

    // A data file that cannot be read cannot be copied aside either: it is never written over,
    // and the user is told which file and why.
    void unreadableFileIsNeverOverwritten_data() {
        // The kind chooses how data.json is made unreadable; the reason is the part of the
        // expected message that differs between the rows.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("write-only") << "write-only"
                                    << "Permission denied";
#ifndef _WIN32 // no FIFOs in a Windows file system
        QTest::newRow("FIFO") << "fifo"
                              << "not a regular file";
#endif
        QTest::newRow("folder") << "folder"
                                << "not a regular file";
    }
    void unreadableFileIsNeverOverwritten() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        // The messages show the path with native separators, so the expected text has to be built
        // from the same form.
        const QString path = QDir::toNativeSeparators(tmp.filePath("data.json"));
        const QByteArray content = "{\"cleanHistory\": [], \"mine\": 1}";
        if (kind == "write-only") {
            // Just this row depends on permission bits, so the other kinds are still tested where
            // the bits have no effect.
            QUENRA_SKIP_WITHOUT_PERMISSIONS();
            writeFile(path, content);
            // The owner may still write to the file, so its content staying the same shows that
            // the service itself held back.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else if (kind == "fifo") {
#ifndef _WIN32
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        } else {
            QVERIFY(QDir().mkdir(path));
        }
        DatabaseService db;
        QSignalSpy failed(&db, &DatabaseService::saveFailed);
        // The FIFO has no writer, so a plain open for reading would block here; that is why init
        // is run through the helper with a time limit.
        QVERIFY2(initWithoutHanging(db, tmp.path()), "opening the data file waited");
        const QString expected =
            QStringLiteral("Cannot read the data file %1: %2. Nothing is saved until the "
                           "file can be read or is moved away.")
                .arg(path, reason);
        QCOMPARE(db.savingBlocked(), expected);
        QVERIFY(db.getCleanHistory().isEmpty());

        QFuture<bool> saved = db.addCleanRecord(record("one", 10, QDateTime::currentDateTime()));
        saved.waitForFinished();
        // The future ends with false instead of staying open, so callers that wait on a blocked
        // save are not stuck.
        QVERIFY(!saved.result());
        // Keeps the event loop running until the signal is there, as it may arrive later than the
        // future's result. The count also shows that one failed save reports once.
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), expected);
        if (kind == "write-only") {
            // Read permission has to come back before the test itself can compare the content.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(readAll(path), content);
        } else {
            // Neither a folder nor a FIFO has content to compare, so the check is that the path
            // still holds the same kind of entry and that no regular file took its place.
            QCOMPARE(QFileInfo(path).isDir(), kind == "folder");
            QCOMPARE(QFileInfo(path).isFile(), false);
        }
    }

    // A damaged file that cannot be copied aside stays as it is; saves resume, the copy first,
    // once the copy can be made, and nothing recorded meanwhile is lost.
    void damagedFileThatCannotBeKeptAsideBlocksSaving() {
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        QTemporaryDir tmp;
        const QString path = QDir::toNativeSeparators(tmp.filePath("data.json"));
        // The list and the outer object are never closed, so the text does not parse even though
        // the record in it is complete.
        const QByteArray damaged =
            "{\"cleanHistory\": [{\"id\": \"1\", \"itemName\": \"kept\", \"spaceFreed\": 150}";
        writeFile(path, damaged);
        // Without write permission on the folder no new file can be made in it, so the copy fails,
        // while the execute permission still lets data.json be opened and read.
        QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QCOMPARE(
            db.savingBlocked(),
            QStringLiteral("The data file %1 is damaged and could not be copied aside: Permission denied. "
                           "Nothing is saved until space is freed or the file is moved away.")
                .arg(path));
        // The save fails but the record stays in memory; the checks at the end look for it in the
        // file.
        QFuture<bool> saved = db.addCleanRecord(record("while blocked", 10, QDateTime::currentDateTime()));
        saved.waitForFinished();
        QVERIFY(!saved.result());
        QCOMPARE(readAll(path), damaged);

        // Lets the copy be made, and also lets the temporary folder be emptied when the test ends.
        QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
        saved = db.addCleanRecord(record("after", 5, QDateTime::currentDateTime()));
        saved.waitForFinished();
        QVERIFY(saved.result());
        QCOMPARE(readAll(db.keptAsidePath()), damaged);
        const Json doc = readJson(path);
        // The two records are "while blocked" and "after", and the total is 10 + 5 = 15. The 150
        // bytes of the record in the damaged text are not carried over; they remain in the copy.
        QCOMPARE(doc["cleanHistory"].size(), size_t(2));
        QCOMPARE(doc["settings"]["totalLifetimeCleaned"].get<qint64>(), 15);
        QTRY_COMPARE(db.savingBlocked(), QString());
    }

#ifndef _WIN32 // file size limits are POSIX
    // A failed write says why, as the system words it.
    void saveFailureNamesTheReason() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QSignalSpy failed(&db, &DatabaseService::saveFailed);
        // Files may not grow beyond 1 KB for a moment: the next save needs more.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write fails with an error that the service can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        small.rlim_cur = 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The name alone is 3000 characters, and the path built from it repeats them, so the
        // document cannot fit into 1024 bytes.
        QFuture<bool> saved =
            db.addCleanRecord(record(QString(3000, u'x'), 10, QDateTime::currentDateTime()));
        // The limit covers the whole process, so it is lifted right after the save and before the
        // next check: a failing check returns from the test at once and would leave the limit in
        // force for the tests that follow.
        saved.waitForFinished();
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!saved.result());
        QTRY_COMPARE(failed.size(), 1);
        const QString message = failed.first().first().toString();
        QVERIFY2(message.startsWith(QStringLiteral("Cannot write the data file %1: File too large")
                                        .arg(QDir::toNativeSeparators(tmp.filePath("data.json")))),
                 qPrintable(message));
        // The file still holds what init wrote, so the failed write did not cut it short.
        QCOMPARE(readAll(tmp.filePath("data.json")), kDefaultDocument);
    }
#endif

#ifdef __linux__
    // A full disk, as users meet it: the system's own words reach the user, and the file on disk
    // is neither replaced nor emptied.
    void fullDiskIsNamedAndNothingIsLost_data() {
        QTest::addColumn<bool>("damaged"); // a damaged file that would have to be copied aside first
        QTest::newRow("saving a record") << false;
        QTest::newRow("damaged file") << true;
    }
    void fullDiskIsNamedAndNothingIsLost() {
        QFETCH(bool, damaged);
        QTemporaryDir tmp;
        const QString disk = tmp.filePath("disk");
        QVERIFY(QDir().mkpath(disk));
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64k") != 0)
            QSKIP("mounting a small file system needs root");
        // Declared after the temporary folder and before the service, so on leaving the test the
        // service goes first, then the mount, then the folder. MNT_DETACH lets the unmount succeed
        // even if something on the disk is still open.
        const auto unmount =
            qScopeGuard([&disk] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        const QString path = QDir::toNativeSeparators(disk + "/data.json");
        QByteArray content = kDefaultDocument;
        if (damaged) {
            // An unclosed list padded with 25 KB of blanks: it is damaged, it fits on the 64 KB
            // disk, and a copy of it needs space that will be gone by the time init runs.
            content = "{\"cleanHistory\": [" + QByteArray(25 * 1024, ' ');
            writeFile(path, content);
        }
        DatabaseService db;
        QSignalSpy failed(&db, &DatabaseService::saveFailed);
        // An undamaged start has to write the default file, so init runs while there is room. In
        // the damaged row it waits until the disk is full, because there the copy made by init is
        // what has to fail.
        if (!damaged)
            QCOMPARE(db.init(disk), QString());
        // What is left of the disk is taken by another file: not even a small save fits.
        struct statvfs room {};
        QCOMPARE(::statvfs(QFile::encodeName(disk).constData(), &room), 0);
        // Free blocks times block size gives the bytes left: 10 free blocks of 4096 bytes would
        // make a filler of 40960. The second statvfs confirms that nothing remains, as otherwise a
        // small save could succeed.
        writeFile(disk + "/filler", qint64(room.f_bavail) * qint64(room.f_frsize));
        QCOMPARE(::statvfs(QFile::encodeName(disk).constData(), &room), 0);
        QCOMPARE(room.f_bavail, 0ul);

        if (damaged) {
            QCOMPARE(db.init(disk), QString());
            QCOMPARE(
                db.savingBlocked(),
                QStringLiteral("The data file %1 is damaged and could not be copied aside: No space left on "
                               "device. Nothing is saved until space is freed or the file is moved away.")
                    .arg(path));
        }
        QFuture<bool> saved =
            db.addCleanRecord(record(QString(3000, u'x'), 10, QDateTime::currentDateTime()));
        saved.waitForFinished();
        QVERIFY(!saved.result());
        // In the damaged row the reason was already checked through savingBlocked, so the signal
        // is looked at just for the plain save.
        if (!damaged) {
            QTRY_COMPARE(failed.size(), 1);
            const QString message = failed.first().first().toString();
            QVERIFY2(message.startsWith(
                         QStringLiteral("Cannot write the data file %1: No space left on device").arg(path)),
                     qPrintable(message));
        }
        QCOMPARE(readAll(path), content);
    }
#endif

    // Record times as the file writes them, as older versions and other tools wrote them, and
    // what is no time at all.
    void recordTimesRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(2026, 12, 15);
        QTest::newRow("as written") << "2026-12-15T22:00:04.007" << QDateTime(day, QTime(22, 0, 4, 7));
        QTest::newRow("blanks around") << " 2026-12-15T22:00:04.007\n" << QDateTime(day, QTime(22, 0, 4, 7));
        QTest::newRow("no fraction") << "2026-12-15T22:00:04" << QDateTime(day, QTime(22, 0, 4));
        // Digits beyond the milliseconds are dropped: .123456 is read as 123 ms.
        QTest::newRow("microseconds") << "2026-12-15T22:00:04.123456" << QDateTime(day, QTime(22, 0, 4, 123));
        // The trailing Z makes this a UTC time. The test compares moments and not wall-clock
        // fields, so the row holds in any local zone.
        QTest::newRow("in UTC") << "2026-12-15T22:00:04.000Z" << QDateTime(day, QTime(22, 0, 4), Qt::UTC);
        // The pattern is right but February has no 30th day, so checking the digits is not enough.
        QTest::newRow("no such day") << "2026-02-30T10:00:00.000" << QDateTime();
        QTest::newRow("no such hour") << "2026-12-15T25:00:00.000" << QDateTime();
        QTest::newRow("letters where digits go") << "2026-12-1xT22:00:04.007" << QDateTime();
        QTest::newRow("not a time") << "yesterday" << QDateTime();
    }
    void recordTimesRead() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime read = parseIsoDateTime(text);
        // Validity is compared first, because the milliseconds of an invalid time mean nothing.
        QCOMPARE(read.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(read.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    // Record times are local wall-clock times: each must stand for the same moment the system
    // gives that wall-clock time, on the days clocks change as on the others, in a zone with
    // summer time. Days far from the other tests' so that no earlier reading is remembered.
    void recordTimesAcrossClockChanges_data() {
        QTest::addColumn<QString>("text");
        // The days summer time starts and ends (European rules, then the United States' rules,
        // for a system whose own zone follows them) and plain days around them.
        for (const char *day : {"2031-03-29", "2031-03-30", "2031-03-31", "2031-10-26", "2031-10-27",
                                "2031-03-09", "2031-11-02", "2031-07-14", "2031-12-24"}) {
            // 02:30 is the hard case: under the European rules it is skipped on 2031-03-30 and
            // comes twice on 2031-10-26. 01:59:59.999 and 03:00 stand at the edges of that hour.
            // Nine days with six times give 54 rows.
            for (const char *time : {"00:30:00.000", "01:59:59.999", "02:30:00.000", "03:00:00.000",
                                     "12:00:00.000", "23:59:59.999"}) {
                const QString text = QStringLiteral("%1T%2").arg(QLatin1String(day), QLatin1String(time));
                QTest::newRow(qPrintable(text)) << text;
            }
        }
    }
    void recordTimesAcrossClockChanges() {
        QFETCH(QString, text);
        // A null result means that the variable was not set, which differs from set but empty; the
        // guard below uses this to unset it again instead of leaving an empty value.
        const QByteArray zone = qgetenv("TZ");
        const auto restore = qScopeGuard([&zone] {
            zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
            tzset();
        });
        // Windows keeps to the system's zone whatever TZ says; the rows still hold there.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // The rule just set puts local time one hour ahead of UTC, with summer time from the last
        // Sunday in March to the last Sunday in October, ending at 03:00. The C library takes it
        // up through this call.
        tzset();
        // A skipped wall-clock time is no time at all, for the system as for the reader.
        const QDateTime reference = QDateTime::fromString(text, Qt::ISODateWithMs);
        // Qt's own reading of the same text is the reference. Where a time comes twice, the reader
        // has to pick the same one of the two moments.
        const QDateTime read = parseIsoDateTime(text);
        QCOMPARE(read.isValid(), reference.isValid());
        if (!reference.isValid())
            return;
        QCOMPARE(read.toMSecsSinceEpoch(), reference.toMSecsSinceEpoch());
        // Writing the time back must give equal text too, so that saving a loaded record does not
        // shift it.
        QCOMPARE(toIsoMillis(read), toIsoMillis(reference));
    }

    // What went to the Recycle Bin is counted apart from what was freed: a file the bin holds on
    // its own volume is "in the Recycle Bin", one on another volume is freed, a restored one is
    // neither, and once Quenra empties the bin its bytes move into freed (the lifetime total
    // too). The same figures after the file is read again, and from a file an older version wrote.
    void recycleBinFigures_data() {
        // The first three columns are what goes in, the last three what has to come out. With the
        // file still in the bin, the amount shown there is bytesInBin less spaceFreed, since bytes
        // already counted as freed must not count twice.
        QTest::addColumn<qint64>("spaceFreed");
        QTest::addColumn<qint64>("bytesInBin");
        QTest::addColumn<QString>("then"); // "", "restore", "empty", "empty, restore"
        QTest::addColumn<qint64>("freed");
        QTest::addColumn<qint64>("inBin");
        QTest::addColumn<int>("count");
        QTest::newRow("deleted for good") << qint64(100) << qint64(0) << "" << qint64(100) << qint64(0) << 1;
        QTest::newRow("bin on its volume") << qint64(0) << qint64(300) << "" << qint64(0) << qint64(300) << 1;
        QTest::newRow("bin on another volume") << qint64(300) << qint64(300) << "" << qint64(300) << qint64(0) << 1;
        // Of 300 bytes in the bin, 100 lay on another volume and are freed already, so 300 - 100 =
        // 200 are still shown in the bin.
        QTest::newRow("partly on another volume") << qint64(100) << qint64(300) << "" << qint64(100) << qint64(200) << 1;
        QTest::newRow("restored") << qint64(0) << qint64(300) << "restore" << qint64(0) << qint64(0) << 0;
        QTest::newRow("bin emptied") << qint64(0) << qint64(300) << "empty" << qint64(300) << qint64(0) << 1;
        // Once the bin is emptied there is nothing to bring back, so a later restore leaves the
        // 300 bytes counted as freed.
        QTest::newRow("emptied, then no restore") << qint64(0) << qint64(300) << "empty, restore" << qint64(300)
                                                  << qint64(0) << 1;
        // The first emptying moves the remaining 200 into freed, giving 300. The second must not
        // add them again, or the total would become 500.
        QTest::newRow("emptied twice") << qint64(100) << qint64(300) << "empty, empty" << qint64(300) << qint64(0) << 1;
    }
    void recycleBinFigures() {
        QFETCH(qint64, spaceFreed);
        QFETCH(qint64, bytesInBin);
        QFETCH(QString, then);
        QFETCH(qint64, freed);
        QFETCH(qint64, inBin);
        QFETCH(int, count);
        QTemporaryDir tmp;
        {
            // This service is gone before the next one opens the folder, so the figures checked
            // below come from the file and not from memory.
            DatabaseService db;
            QCOMPARE(db.init(tmp.path()), QString());
            CleanRecord r;
            r.id = "r1";
            r.date = QDateTime::currentDateTime();
            r.itemName = "movie.mkv";
            r.type = "large_file";
            r.spaceFreed = spaceFreed;
            r.path = "/home/u/movie.mkv";
            // Zero means deleted for good, and such a record lists no files in the bin.
            if (bytesInBin > 0) {
                r.inBin = {{"/home/u/movie.mkv", "/home/u/.local/share/Trash/files/movie.mkv"}};
                r.bytesInBin = bytesInBin;
            }
            QVERIFY(awaitFuture(db.addCleanRecord(r)));
            // An empty text gives no steps, and "empty, restore" gives two, run in that order. Any
            // step other than "restore" counts as emptying.
            for (const QString &step : then.split(", ", Qt::SkipEmptyParts))
                QVERIFY(awaitFuture(step == "restore" ? db.markRestored("r1", QDateTime::currentDateTime())
                                                      : db.markBinEmptied("r1", QDateTime::currentDateTime())));
            db.flush();
        }
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QCOMPARE(db.getTodaySpaceFreed(), freed);
        QCOMPARE(db.getTodayInRecycleBin(), inBin);
        QCOMPARE(db.getLifetimeSpaceFreed(), freed);
        QCOMPARE(db.getLifetimeInRecycleBin(), inBin);
        // A restored record still makes a day, with a count of 0; without it the list would be
        // empty and have no first entry.
        const DaySummary day = db.getDaySummaries().first();
        QCOMPARE(day.totalFreed, freed);
        QCOMPARE(day.totalInBin, inBin);
        QCOMPARE(day.count, count);
        // Only fields are added: what was stored keeps its name and value.
        const Json stored = readJson(tmp.filePath("data.json"))["cleanHistory"][0];
        // After emptying, the stored spaceFreed is still the old value, for example 0 where the
        // service reports 300 as freed. The figure comes from the stored fields together with the
        // emptied mark.
        QCOMPARE(stored["spaceFreed"].get<qint64>(), spaceFreed);
        QCOMPARE(stored.contains("binEmptied"), then.startsWith("empty"));
    }

    // A record written before the bin was emptied through Quenra was known (no "binEmptied").
    void olderBinRecordLoads() {
        QTemporaryDir tmp;
        // The record has to carry today's date, because the checks ask for the figures of the
        // current day.
        const QString today = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
        writeFile(tmp.filePath("data.json"),
                  QStringLiteral("{\"cleanHistory\": [{\"id\": \"a\", \"date\": \"%1\", \"itemName\": \"x.iso\", "
                                 "\"type\": \"large_file\", \"spaceFreed\": 0, \"path\": \"/x.iso\", "
                                 "\"recycleBin\": [{\"from\": \"/x.iso\", \"to\": \"/t/x.iso\"}], "
                                 "\"bytesInBin\": 4096}], \"settings\": {\"totalLifetimeCleaned\": 0}}")
                      .arg(today)
                      .toUtf8());
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        // The missing "binEmptied" field is no damage, so the file is not copied aside.
        QVERIFY(db.keptAsidePath().isEmpty());
        QCOMPARE(db.getTodayInRecycleBin(), qint64(4096));
        QCOMPARE(db.getTodaySpaceFreed(), qint64(0));
        QVERIFY(awaitFuture(db.markBinEmptied("a", QDateTime::currentDateTime())));
        // The file starts with a lifetime total of 0, so the 4096 bytes can come only from
        // emptying the bin.
        QCOMPARE(db.getLifetimeSpaceFreed(), qint64(4096));
        QCOMPARE(db.getTodayInRecycleBin(), qint64(0));
    }

    // Sizes are non-negative 64-bit values: anything else in the file is damage, and sums stop
    // at the largest value instead of wrapping.
    void sizesOutOfRange_data() {
        const QString today = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
        // Turns a list such as "1,2" into a document with one record per size, with ids 1 and 2.
        // The sizes go in as raw JSON, which lets a row use null, a quoted number or 1e300.
        const auto history = [&today](const QString &sizes) {
            QStringList records;
            int id = 0;
            for (const QString &size : sizes.split(u','))
                records << QStringLiteral("{\"id\": \"%1\", \"date\": \"%2\", \"spaceFreed\": %3}")
                               .arg(++id)
                               .arg(today, size);
            return QStringLiteral("{\"cleanHistory\": [%1], \"settings\": {\"totalLifetimeCleaned\": 5}}")
                .arg(records.join(u','))
                .toUtf8();
        };
        const qint64 max = std::numeric_limits<qint64>::max();
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("records");
        QTest::addColumn<qint64>("today");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("in range") << history("1,2") << 2 << qint64(3) << false;
        // Both sizes are valid by themselves, so nothing is damaged. A plain 64-bit sum would wrap
        // to -2; it has to stop at the largest value.
        QTest::newRow("two of the largest")
            << history("9223372036854775807,9223372036854775807") << 2 << max << false;
        // In this and the next three rows just the record with the bad size is dropped: one record
        // and a sum of 1 remain, and the file is copied aside.
        QTest::newRow("huge float") << history("1,1e300") << 1 << qint64(1) << true;
        QTest::newRow("negative") << history("1,-5") << 1 << qint64(1) << true;
        // This is 2^63, one more than the largest size allowed.
        QTest::newRow("beyond 63 bits") << history("1,9223372036854775808") << 1 << qint64(1) << true;
        QTest::newRow("text") << history("1,\"7\"") << 1 << qint64(1) << true;
        // The second record stays and adds 0, and the file is not copied aside, unlike with a size
        // of the wrong kind.
        QTest::newRow("null counts as missing") << history("1,null") << 2 << qint64(1) << false;
    }
    void sizesOutOfRange() {
        QFETCH(QByteArray, content);
        QFETCH(int, records);
        QFETCH(qint64, today);
        QFETCH(bool, keptAside);
        QTemporaryDir tmp;
        writeFile(tmp.filePath("data.json"), content);
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QCOMPARE(db.getCleanHistory().size(), records);
        QCOMPARE(db.getTodaySpaceFreed(), today);
        QCOMPARE(db.getDaySummaries().first().totalFreed, today);
        QCOMPARE(!db.keptAsidePath().isEmpty(), keptAside);
        for (const CleanRecord &r : db.getCleanHistory())
            QVERIFY(r.spaceFreed >= 0);
    }

    void lifetimeTotalStopsAtTheLargestValue() {
        QTemporaryDir tmp;
        // The total starts 7 below the largest qint64, so adding 100 bytes would overflow. It
        // stops at 9223372036854775807, both in memory and in the file.
        writeFile(tmp.filePath("data.json"),
                  QByteArray("{\"settings\": {\"totalLifetimeCleaned\": 9223372036854775800}}"));
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        db.addCleanRecord(record("a", 100, QDateTime::currentDateTime()));
        QCOMPARE(db.getLifetimeSpaceFreed(), std::numeric_limits<qint64>::max());
        db.flush();
        QCOMPARE(readJson(tmp.filePath("data.json"))["settings"]["totalLifetimeCleaned"].get<qint64>(),
                 std::numeric_limits<qint64>::max());
    }

    // Two processes saving into one data folder at the same time: every record of both stays,
    // and the lifetime total counts each once.
    void twoWritersLoseNothing() {
        QTemporaryDir tmp;
        QList<QProcess *> writers;
        for (const char *tag : {"first", "second"}) {
            // The test object is the parent, so a process is still cleaned up if a check fails
            // before the delete below.
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kWriterVariable, tmp.path() + u'|' + QLatin1String(tag));
            p->setProcessEnvironment(env);
            // Starts this same program; the variable in its environment makes main act as a
            // writer. Both are started before either is waited for, so their saves overlap.
            p->start(QCoreApplication::applicationFilePath(), {});
            writers << p;
        }
        for (QProcess *p : writers) {
            QVERIFY(p->waitForFinished(120000));
            // Shows the text that the writer printed when a save failed with exit code 4.
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            delete p;
        }
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        // A set counts distinct names, so a lost record cannot be hidden by another one stored
        // twice.
        std::set<QString> names;
        for (const CleanRecord &r : db.getCleanHistory())
            names.insert(r.itemName);
        QCOMPARE(int(names.size()), 2 * kWriterRecords);
        QVERIFY(names.count("first 0") && names.count("second 199"));
        // Each record adds one byte, so the total has to be 400. If one process wrote over the
        // other's total, it would come out lower.
        QCOMPARE(db.getLifetimeSpaceFreed(), 2 * kWriterRecords);
        QVERIFY2(leftovers(tmp.path()).isEmpty(), qPrintable(leftovers(tmp.path()).join(',')));
    }

    // Records are merged by id: two made at once under one name must still both be kept.
    void recordsOfOneNameAllStay() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        // The saves are not waited for one by one, so many records are made within the same
        // moment, when equal ids would be most likely. Two equal ids would merge and leave fewer
        // than 50.
        for (int i = 0; i < 50; ++i)
            db.addCleanRecord(record("same", 1, QDateTime::currentDateTime()));
        db.flush();
        QCOMPARE(readJson(tmp.filePath("data.json"))["cleanHistory"].size(), size_t(50));
        QCOMPARE(db.getCleanHistory().size(), 50);
    }

    void aGoodFileIsNotCopied() {
        QTemporaryDir tmp;
        // A member that the service does not know is no damage, so the folder still holds a single
        // file after init.
        writeFile(tmp.filePath("data.json"), QByteArray("{\"cleanHistory\": [], \"extra\": 1}"));
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QVERIFY(db.keptAsidePath().isEmpty());
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files).size(), 1);
    }

    void missingMembersReadEmpty() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("data.json"), QByteArray("{}"));
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QVERIFY(db.getCleanHistory().isEmpty());
        QVERIFY(db.getCommunityPaths().isEmpty());
        QCOMPARE(db.getSetting("anything"), std::nullopt);
        QVERIFY(db.keptAsidePath().isEmpty());
    }

    void manyRecordsAsFastAsPossibleAllReachTheDisk() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        qint64 total = 0;
        for (int i = 0; i < 200; ++i) {
            // The returned futures are dropped, so the flush below is what makes sure that all the
            // records are on disk. The sizes 1 to 200 add up to 200 * 201 / 2 = 20100.
            db.addCleanRecord(record(QString("item %1").arg(i), i + 1, QDateTime::currentDateTime()));
            total += i + 1;
        }
        db.flush();
        const Json doc = readJson(tmp.filePath("data.json"));
        QVERIFY(doc.is_object());
        QCOMPARE(doc["cleanHistory"].size(), size_t(200));
        // The file lists records in the order they were added, so the last one is at index 199,
        // while getCleanHistory gives the newest first.
        QCOMPARE(doc["cleanHistory"][199]["itemName"].get<std::string>(), std::string("item 199"));
        QCOMPARE(doc["settings"]["totalLifetimeCleaned"].get<qint64>(), total);
        QVERIFY2(leftovers(tmp.path()).isEmpty(), qPrintable(leftovers(tmp.path()).join(',')));
    }

    void overlappingSavesEndWithTheNewest() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QList<QFuture<bool>> futures;
        for (int i = 1; i <= 50; ++i)
            futures << db.setSetting("count", QString::number(i));
        // A save overtaken by a newer one still has to report success. The file must end at 50; an
        // older state written late would leave a smaller number.
        for (QFuture<bool> &f : futures) {
            f.waitForFinished();
            QVERIFY(f.result());
        }
        const Json doc = readJson(tmp.filePath("data.json"));
        QVERIFY(doc.is_object());
        QCOMPARE(doc["settings"]["count"].get<std::string>(), std::string("50"));
        QVERIFY(leftovers(tmp.path()).isEmpty());
    }

    // A lock left without an owner (its writer killed between making it and writing its
    // process number) does not hold saves back.
    void ownerlessLockIsTakenOver_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no process number") << QByteArray("\n\n");
        QTest::newRow("garbage") << QByteArray("x\x01y");
    }
    void ownerlessLockIsTakenOver() {
        QFETCH(QByteArray, content);
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        // The lock is a file beside data.json with ".lock" added to its name.
        const QString lock = tmp.filePath("data.json.lock");
        writeFile(lock, content);
        QFile file(lock);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Dates the lock five seconds back, so it stands for one left behind and not one that a
        // writer is just filling in. The file has to be open for its time to be set.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime));
        file.close();
        QFuture<bool> saved = db.addCleanRecord(record("after a killed writer", 10, QDateTime::currentDateTime()));
        saved.waitForFinished();
        QVERIFY(saved.result());
        QTRY_COMPARE(db.unsavedRecordReason(), QString());
    }

    // A record that cannot reach the file says why, stays in memory and goes with the next save.
    void unsavedRecordIsKeptForTheNextSave() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QVERIFY(QDir().mkdir(tmp.filePath("data.json.lock"))); // no lock can be made
        QFuture<bool> first = db.addCleanRecord(record("kept", 10, QDateTime::currentDateTime()));
        first.waitForFinished();
        QVERIFY(!first.result());
        // Lets this thread handle what the save may have posted to it before the reason is read.
        QCoreApplication::processEvents();
        const QString reason = db.unsavedRecordReason();
        QVERIFY2(reason.contains("data.json"), qPrintable(reason));
        QCOMPARE(DatabaseService::unsavedRecordText(reason),
                 "The clean worked, but its record could not be saved: " + reason);
        QCOMPARE(db.getCleanHistory().size(), 1); // still shown

        QVERIFY(QDir().rmdir(tmp.filePath("data.json.lock")));
        // This save has nothing to do with the record, yet it has to carry it along, because the
        // record is still waiting in memory.
        QFuture<bool> next = db.setSetting("k", "v");
        next.waitForFinished();
        QVERIFY(next.result());
        QTRY_COMPARE(db.unsavedRecordReason(), QString());
        // A second service reads the file itself, so finding the record here shows that it was
        // stored and not just remembered by the first.
        DatabaseService reader;
        QCOMPARE(reader.openReadOnly(tmp.path()), QString());
        QCOMPARE(reader.getCleanHistory().size(), 1);
        QCOMPARE(reader.getCleanHistory().first().itemName, QString("kept"));
    }

    // The folder is good when init runs and is spoiled only afterwards, so the failure belongs to
    // the save and has to come through the future and the signal.
    void failedSaveIsReported() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QSignalSpy failed(&db, &DatabaseService::saveFailed);
        // A folder where the file should be makes every write fail, even for root.
        QVERIFY(QFile::remove(tmp.filePath("data.json")));
        QVERIFY(QDir().mkdir(tmp.filePath("data.json")));
        QFuture<bool> f = db.setSetting("k", "v");
        f.waitForFinished();
        QVERIFY(!f.result());
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(failed.first().first().toString().contains("data.json"));
    }

    void initReportsAFolderThatCannotBeMade() {
        QTemporaryDir tmp;
        // A plain file stands where a parent folder would be needed, so the path cannot be made,
        // whatever rights the user has.
        writeFile(tmp.filePath("blocker"), 1);
        DatabaseService db;
        const QString error = db.init(tmp.filePath("blocker/DalmoraCleaner"));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(tmp.filePath("blocker/DalmoraCleaner")), qPrintable(error));
    }

    void daySummariesGroupByLocalDay() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        const QDate day(2025, 3, 7);
        // The second and third records are 91 seconds apart but fall on different days, so they
        // must not be grouped together. March 7 gets 100 + 50 = 150 bytes, March 8 gets 7.
        db.addCleanRecord(record("a", 100, QDateTime(day, QTime(23, 59, 0))));
        db.addCleanRecord(record("b", 50, QDateTime(day, QTime(23, 59, 30))));
        db.addCleanRecord(record("c", 7, QDateTime(day.addDays(1), QTime(0, 1, 0))));
        const QList<DaySummary> days = db.getDaySummaries();
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].date, QDateTime(day.addDays(1), QTime(0, 1, 0)));
        QCOMPARE(days[0].count, 1);
        QCOMPARE(days[0].totalFreed, 7);
        QCOMPARE(days[1].count, 2);
        QCOMPARE(days[1].totalFreed, 150);
        QCOMPARE(days[1].records.first().itemName, QString("b")); // newest first
        // A day carries the time of its newest record, here 23:59:30, and not midnight.
        QCOMPARE(days[1].date, QDateTime(day, QTime(23, 59, 30)));
    }

    void unparsableDateCountsAsNow() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("data.json"),
                  QByteArray("{\"cleanHistory\": [{\"itemName\": \"x\", \"date\": \"yesterday-ish\", "
                             "\"spaceFreed\": 9}, {\"itemName\": \"y\", \"date\": "
                             "\"2020-01-02T03:04:05.123456\"}]}"));
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        // The record with the unreadable date is taken as made now, so its 9 bytes count for
        // today, while the one from 2020 stays out.
        QCOMPARE(db.getTodayRecords().size(), 1);
        QCOMPARE(db.getTodaySpaceFreed(), 9);
        const QList<CleanRecord> history = db.getCleanHistory();
        QCOMPARE(history.size(), 2);
        // The order goes by date and not by position: this record stands later in the file but is
        // older than one dated now, so it comes second.
        QCOMPARE(history[1].date, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 123)));
        // The file gives this record neither a size nor a type; they read as 0 and as an empty
        // text without the record being dropped.
        QCOMPARE(history[1].spaceFreed, 0);
        QCOMPARE(history[1].type, QString());
    }

    void lifetimeTotalIsKeptApartFromTheHistory() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("data.json"),
                  QByteArray("{\"cleanHistory\": [], \"settings\": {\"totalLifetimeCleaned\": 123456}}"));
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        // The history is empty, so this value cannot be a sum of records. New records add to it:
        // 123456 + 4 = 123460.
        QCOMPARE(db.getLifetimeSpaceFreed(), 123456);
        db.addCleanRecord(record("a", 4, QDateTime::currentDateTime()));
        QCOMPARE(db.getLifetimeSpaceFreed(), 123460);
    }

    void cacheProjectReplacesByExactPath() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        CachedProject p;
        p.path = "/w/App";
        p.lastSeen = QDateTime(QDate(2025, 1, 1), QTime(1, 2, 3));
        p.buildSize = 10;
        db.cacheProject(p);
        // The same path again replaces the first entry, so 20 takes the place of 10. "/w/app"
        // differs in case alone and makes a second entry.
        p.buildSize = 20;
        db.cacheProject(p);
        p.path = "/w/app";
        db.cacheProject(p);
        const Json &cache = db.document()["projectCache"];
        QCOMPARE(cache.size(), size_t(2));
        QCOMPARE(cache[0]["buildSize"].get<qint64>(), 20);
        // The compact dump fixes the member names and their order. The type is "flutter" although
        // the test never sets one.
        QCOMPARE(cache[0].dump(), std::string("{\"path\":\"/w/App\",\"type\":\"flutter\",\"lastSeen\":"
                                              "\"2025-01-01T01:02:03.000\",\"buildSize\":20}"));
    }

    void settingsAndCommunityPaths() {
        QTemporaryDir tmp;
        writeFile(
            tmp.filePath("data.json"),
            QByteArray("{\"settings\": {\"n\": 5, \"b\": true}, \"communityPaths\": [\"%TEMP%\\\\x\", 3]}"));
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        // Values that are not text are given as text: the number 5 as "5" and true as "true". The
        // same holds for the 3 in the community paths.
        QCOMPARE(db.getSetting("n"), std::optional<QString>("5"));
        QCOMPARE(db.getSetting("b"), std::optional<QString>("true"));
        // The JSON text holds an escaped backslash, which reads as a single one, and %TEMP% is
        // handed back as written, not expanded.
        QCOMPARE(db.getCommunityPaths(), QStringList({"%TEMP%\\x", "3"}));
        // Sets the whole list: after reopening, the two paths from the file are gone and just
        // these two remain.
        db.setCommunityPaths({"a", QString::fromUtf8("ü")});
        db.setSetting("endpoint", "https://x");
        db.flush();
        DatabaseService again;
        QCOMPARE(again.init(tmp.path()), QString());
        QCOMPARE(again.getCommunityPaths(), QStringList({"a", QString::fromUtf8("ü")}));
        QCOMPARE(again.getSetting("endpoint"), std::optional<QString>("https://x"));
    }

    void readOnlyOpenWritesNothing() {
        QTemporaryDir tmp;
        DatabaseService db;
        // A folder that does not exist is no error for a read-only open, and the open must not
        // create it.
        QCOMPARE(db.openReadOnly(tmp.filePath("none")), QString());
        QVERIFY(!QFileInfo::exists(tmp.filePath("none")));
        QFuture<bool> f = db.setSetting("k", "v");
        f.waitForFinished();
        // A change is refused through the future, which finishes with false, so a caller that
        // waits on it is not stuck.
        QVERIFY(!f.result());
        QVERIFY(!QFileInfo::exists(tmp.filePath("none/data.json")));
    }
};

int main(int argc, char **argv) {
    // Both roles need the application object: the writer runs an event loop while it waits for a
    // failure reason, and the tests ask it for the path of this program.
    QCoreApplication app(argc, argv);
    // This has to come before the tests: a writer process that ran them would start further
    // writers of its own.
    if (qEnvironmentVariableIsSet(kWriterVariable))
        return runAsWriter(qEnvironmentVariable(kWriterVariable));
    TestDatabase test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_database.moc"
