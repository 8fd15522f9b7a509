/*
 * Runs the history verb against data files written by hand in a temporary application data folder,
 * and checks exit status, text and JSON. Each test makes its own folder and passes it through
 * APPDATA, so no test sees another's records. The cases cover unreadable and missing files, totals
 * per day, today and lifetime, bytes still in the Recycle Bin, the record list with its date
 * filter, and wrong arguments. The expected figures follow from the few records in each file.
 */
#include "cli_run.h"
#include "permission_guard.h"
#include "store/database_service.h"
#include "test_support.h"

#include <QDir>
#include <sys/stat.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// Callers pass the parent folder: the data file they write lies in DalmoraCleaner below it.
CliRun runCli(const QStringList &args, const QString &appData) {
    return runQuenraCli(args, {{"APPDATA", appData}});
}

} // namespace

class TestCliHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A failure here stops the whole run, since Qt Test calls no test function after
        // initTestCase has failed.
        QVERIFY2(!qEnvironmentVariable("QUENRA_CLI").isEmpty(), "run through ctest");
        dropPermissionOverride(); // the tool, started from here, cannot read everything either
    }

    // A data file that cannot be read ends the tool with the text the app shows for it.
    void unreadableDataFileFails_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("write-only") << "write-only";
#ifndef _WIN32 // no FIFOs in a Windows file system
        QTest::newRow("FIFO") << "fifo";
#endif
        QTest::newRow("folder") << "folder";
    }
    void unreadableDataFileFails() {
        QFETCH(QString, kind);
        QTemporaryDir tmp;
        const QString dir = tmp.filePath("DalmoraCleaner");
        const QString path = dir + "/data.json";
        QVERIFY(QDir().mkpath(dir));
        if (kind == "fifo") {
#ifndef _WIN32
            // Nothing opens the other end for writing, so a plain blocking open for reading would
            // wait forever. The row therefore also shows that both the service and the tool come
            // back from such a file.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Where permission bits are not enforced the file would stay readable and the row
            // would prove nothing.
            QUENRA_SKIP_WITHOUT_PERMISSIONS();
            // The content is valid JSON, so the missing read permission is the one thing that can
            // make loading fail.
            writeFile(path, QByteArray("{}"));
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        DatabaseService app;
        // init returns an empty string even for an unreadable file; the trouble is reported
        // through savingBlocked instead.
        QCOMPARE(app.init(dir), QString());
        const QString told = app.savingBlocked();
        QVERIFY(told.startsWith("Cannot read the data file"));
        const CliRun run = runCli({"history"}, tmp.path());
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        // The expected text comes from the service itself, run in this process on the same folder,
        // so the two wordings cannot drift apart. Equality also rules out any further output on
        // the error stream.
        QCOMPARE(QString::fromUtf8(run.err), "quenra-cli: " + told + kLineEnd);
    }

    void historyJsonMatchesTheDataFile() {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath("DalmoraCleaner");
        // Taken once, so the date written to the file and the one expected in the output are the
        // same moment.
        const QDateTime today = QDateTime::currentDateTime();
        const QString now = today.toString("yyyy-MM-ddTHH:mm:ss.zzz");
        // Two records fall on 2025-03-07 (100 + 50 = 150) and one on today (7). The stored
        // lifetime of 9000 differs on purpose from their sum of 157, which shows that the total is
        // taken from the settings and not added up from the records.
        writeFile(dir + "/data.json",
                  QString("{\"cleanHistory\": ["
                          "{\"id\": \"1\", \"date\": \"2025-03-07T23:59:00.000\", \"itemName\": \"a\", \"type\": "
                          "\"git\", \"spaceFreed\": 100, \"path\": \"\"},"
                          "{\"id\": \"2\", \"date\": \"2025-03-07T10:00:00.000\", \"itemName\": \"b\", \"type\": "
                          "\"git\", \"spaceFreed\": 50, \"path\": \"\"},"
                          "{\"id\": \"3\", \"date\": \"%1\", \"itemName\": \"c\", \"type\": \"system\", "
                          "\"spaceFreed\": 7, \"path\": \"\"}],"
                          "\"settings\": {\"totalLifetimeCleaned\": 9000}}")
                      .arg(now)
                      .toUtf8());
        const QByteArray before = readAll(dir + "/data.json");
        const CliRun run = runCli({"history", "--json"}, tmp.path());
        QCOMPARE(run.status, 0);
        // With exceptions turned off, bad JSON gives a discarded value. The is_object check then
        // fails and shows the raw output.
        const Json doc = Json::parse(run.out.constBegin(), run.out.constEnd(), nullptr, false);
        QVERIFY2(doc.is_object(), run.out.constData());
        QCOMPARE(doc["todaySpaceFreed"].get<qint64>(), 7);
        QCOMPARE(doc["lifetimeSpaceFreed"].get<qint64>(), 9000);
        QCOMPARE(doc["days"].size(), size_t(2));
        // The newest day comes first, although its record is last in the file. Times are printed
        // without their milliseconds.
        QCOMPARE(doc["days"][0]["date"].get<std::string>(), toStd(today.toString("yyyy-MM-ddTHH:mm:ss")));
        QCOMPARE(doc["days"][0]["count"].get<int>(), 1);
        // The day carries a full time, not just a date: 23:59 from record 1, the later of its two.
        QCOMPARE(doc["days"][1]["date"].get<std::string>(), std::string("2025-03-07T23:59:00"));
        QCOMPARE(doc["days"][1]["count"].get<int>(), 2);
        QCOMPARE(doc["days"][1]["totalFreed"].get<qint64>(), 150);
        QCOMPARE(readAll(dir + "/data.json"), before); // read, never written
    }

    // Each day's line counts its cleans in words that agree with the number.
    void dayLinesCountInWords() {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath("DalmoraCleaner");
        writeFile(dir + "/data.json",
                  QByteArray("{\"cleanHistory\": ["
                             "{\"id\": \"1\", \"date\": \"2025-03-07T10:00:00.000\", \"itemName\": \"a\", "
                             "\"type\": \"git\", \"spaceFreed\": 100, \"path\": \"\"},"
                             "{\"id\": \"2\", \"date\": \"2025-03-07T11:00:00.000\", \"itemName\": \"b\", "
                             "\"type\": \"git\", \"spaceFreed\": 50, \"path\": \"\"},"
                             "{\"id\": \"3\", \"date\": \"2025-03-09T10:00:00.000\", \"itemName\": \"c\", "
                             "\"type\": \"git\", \"spaceFreed\": 7, \"path\": \"\"}]}"));
        const CliRun run = runCli({"history"}, tmp.path());
        QCOMPARE(run.status, 0);
        // Removing carriage returns lets the "\n" in the expected lines match on Windows as well.
        const QString out = QString::fromUtf8(run.out).remove(u'\r');
        // The spaces pin the column widths, and the closing newline pins the size as the end of
        // the line.
        QVERIFY2(out.contains("2025-03-09     1 clean          7 B\n"), qPrintable(out));
        QVERIFY2(out.contains("2025-03-07     2 cleans       150 B\n"), qPrintable(out));
    }

    // Files moved to the Recycle Bin are figures of their own beside what was freed, in the
    // text and in the JSON, until the bin is emptied through Quenra.
    void recycleBinApart() {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath("DalmoraCleaner");
        const QString now = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
        // Shared by records 2 and 3, which differ in that the third also has a binEmptied time.
        const QString bin = "\"recycleBin\": [{\"from\": \"/x\", \"to\": \"/t/x\"}], \"bytesInBin\": 4096";
        // Record 1 freed 100 bytes outright. Record 3 has spaceFreed 0, but its bin was emptied,
        // so its 4096 bytes count as freed: 100 + 4096 = 4196. Record 2 still has its 4096 bytes
        // in the bin and adds nothing to the freed total.
        writeFile(dir + "/data.json",
                  QString("{\"cleanHistory\": ["
                          "{\"id\": \"1\", \"date\": \"%1\", \"itemName\": \"a\", \"type\": \"git\", "
                          "\"spaceFreed\": 100, \"path\": \"\"},"
                          "{\"id\": \"2\", \"date\": \"%1\", \"itemName\": \"x\", \"type\": \"large_file\", "
                          "\"spaceFreed\": 0, \"path\": \"/x\", %2},"
                          "{\"id\": \"3\", \"date\": \"%1\", \"itemName\": \"y\", \"type\": \"large_file\", "
                          "\"spaceFreed\": 0, \"path\": \"/y\", %2, \"binEmptied\": \"%1\"}],"
                          "\"settings\": {\"totalLifetimeCleaned\": 4196}}")
                      .arg(now, bin)
                      .toUtf8());
        const CliRun text = runCli({"history"}, tmp.path());
        QCOMPARE(text.status, 0);
        // 4196 / 1024 rounds to 4.1 and 4096 / 1024 is 4.0, so the two figures stay
        // distinguishable in the text.
        QVERIFY2(text.out.contains("Today:    4.1 KB freed · 4.0 KB in the Recycle Bin"), text.out.constData());
        QVERIFY2(text.out.contains("Lifetime: 4.1 KB freed · 4.0 KB in the Recycle Bin"), text.out.constData());
        const CliRun json = runCli({"history", "--json"}, tmp.path());
        const Json doc = Json::parse(json.out.constBegin(), json.out.constEnd(), nullptr, false);
        QCOMPARE(doc["todaySpaceFreed"].get<qint64>(), 4196);
        QCOMPARE(doc["todayInRecycleBin"].get<qint64>(), 4096);
        QCOMPARE(doc["lifetimeInRecycleBin"].get<qint64>(), 4096);
        QCOMPARE(doc["days"][0]["totalFreed"].get<qint64>(), 4196);
        QCOMPARE(doc["days"][0]["inRecycleBin"].get<qint64>(), 4096);
        const CliRun records = runCli({"history", "--records", "--json"}, tmp.path());
        const Json list = Json::parse(records.out.constBegin(), records.out.constEnd(), nullptr, false);
        QCOMPARE(list.size(), size_t(3));
        // All three records carry the same date, so finding the second and third by index relies
        // on the list keeping file order for equal times.
        QCOMPARE(list[1]["inRecycleBin"].get<qint64>(), 4096);
        // Once the bin is emptied a record reports 0 here, even though its bytesInBin is still
        // 4096 in the file.
        QCOMPARE(list[2]["inRecycleBin"].get<qint64>(), 0);
    }

    void missingDataFileGivesAnEmptyHistoryAndCreatesNothing() {
        QTemporaryDir tmp;
        const CliRun run = runCli({"history", "--json"}, tmp.path());
        QCOMPARE(run.status, 0);
        const Json doc = Json::parse(run.out.constBegin(), run.out.constEnd(), nullptr, false);
        // Comparing the whole dump pins the key names, their order and the zero values together.
        // An absent file is an empty history with status 0, not an error.
        QCOMPARE(doc.dump(), std::string("{\"todaySpaceFreed\":0,\"lifetimeSpaceFreed\":0,\"todayInRecycleBin\":0,"
                                         "\"lifetimeInRecycleBin\":0,\"days\":[]}"));
        // Reading must leave no trace: not even the folder for the data file may appear.
        QVERIFY(!QFileInfo::exists(tmp.filePath("DalmoraCleaner")));
    }

    // Each record itself, oldest first, from a day or a moment on.
    void recordsListed_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("ids");
        // The file holds the records as 1, 2, 3, but 2 is from 10:00 and 1 from 23:59 on the same
        // day, so sorting by date gives 2, 1, 3.
        QTest::newRow("all") << QStringList{"--records"} << 0 << QStringList{"2", "1", "3"};
        // Noon falls between the two records of that day: 2 is dropped and 1 stays.
        QTest::newRow("since a moment") << QStringList{"--records", "--since", "2025-03-07T12:00:00"} << 0
                                        << QStringList{"1", "3"};
        QTest::newRow("since a day, = form") << QStringList{"--records", "--since=2025-03-08"} << 0
                                             << QStringList{"3"};
        // A date without a time starts at the beginning of that day, so the 10:00 record is
        // included. This row also puts --since before --records.
        QTest::newRow("since the first day") << QStringList{"--since", "2025-03-07", "--records"} << 0
                                             << QStringList{"2", "1", "3"};
        // --since is refused without --records, even with a valid date.
        QTest::newRow("--since alone") << QStringList{"--since", "2025-03-07"} << 2 << QStringList{};
        QTest::newRow("not a date") << QStringList{"--records", "--since", "yesterday"} << 2 << QStringList{};
    }
    void recordsListed() {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QStringList, ids);
        QTemporaryDir tmp;
        writeFile(tmp.filePath("DalmoraCleaner/data.json"),
                  QByteArray("{\"cleanHistory\": ["
                             "{\"id\": \"1\", \"date\": \"2025-03-07T23:59:00.000\", \"itemName\": \"a\", \"type\": "
                             "\"git\", \"spaceFreed\": 100, \"path\": \"/p/a\"},"
                             "{\"id\": \"2\", \"date\": \"2025-03-07T10:00:00.000\", \"itemName\": \"b\", \"type\": "
                             "\"git\", \"spaceFreed\": 50, \"path\": \"/p/b\"},"
                             "{\"id\": \"3\", \"date\": \"2026-06-01T12:00:00.000\", \"itemName\": \"c\", \"type\": "
                             "\"system\", \"spaceFreed\": 7, \"path\": \"/p/c\"}]}"));
        const CliRun run = runCli(QStringList{"history", "--json"} + options, tmp.path());
        QCOMPARE(run.status, status);
        // Failing rows check the message alone; it has to point to the verb's own help. Their ids
        // column is empty and not used.
        if (status != 0) {
            QVERIFY2(run.err.startsWith("quenra-cli: ") && run.err.contains("see quenra-cli history --help"),
                     run.err.constData());
            return;
        }
        const Json doc = Json::parse(run.out.constBegin(), run.out.constEnd(), nullptr, false);
        QVERIFY2(doc.is_array(), run.out.constData());
        QStringList got;
        for (const Json &r : doc)
            got << QString::fromStdString(r["id"].get<std::string>());
        QCOMPARE(got, ids);
        // Record 3 is the newest and passes each filter used above, so it is last in every
        // successful row. The file gives it no bin fields, and inRecycleBin is still printed, as
        // 0.
        const Json &last = doc.back();
        QCOMPARE(last.dump(), std::string("{\"id\":\"3\",\"date\":\"2026-06-01T12:00:00\",\"itemName\":\"c\","
                                          "\"type\":\"system\",\"spaceFreed\":7,\"path\":\"/p/c\",\"inRecycleBin\":0}"));
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no verb") << QStringList{};
        QTest::newRow("unknown verb") << QStringList{"polish"};
        QTest::newRow("extra argument") << QStringList{"history", "now"};
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QTemporaryDir tmp;
        // The data folder is empty, which by itself gives status 0 for history, so status 2 has to
        // come from the arguments.
        const CliRun run = runCli(args, tmp.path());
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        // Either form is accepted, because the rows range from no verb at all to a known verb with
        // one argument too many.
        QVERIFY(run.err.startsWith("quenra-cli: ") || run.err.startsWith("usage:"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_cli_history.moc"
