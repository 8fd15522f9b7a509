#include "store/database_service.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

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

Json readJson(const QString &path) {
    const QByteArray text = readAll(path);
    return Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

QStringList leftovers(const QString &dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^(?!data\\.json$)"));
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void firstStartWritesTheDefaultDocument() {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath("Roaming/DalmoraCleaner");
        DatabaseService db;
        QCOMPARE(db.init(dir), QString());
        QCOMPARE(readAll(dir + "/data.json"), kDefaultDocument);
        QVERIFY(db.getCleanHistory().isEmpty());
        QCOMPARE(db.getLifetimeSpaceFreed(), 0);
    }

    void dataFolderComesFromTheEnvironment() {
        {
            EnvGuard appdata("APPDATA", "/some/roaming");
            QCOMPARE(DatabaseService::defaultDataDir(), QDir::toNativeSeparators("/some/roaming/DalmoraCleaner"));
        }
        EnvGuard unset("APPDATA", {}, true);
        EnvGuard config("XDG_CONFIG_HOME", "/cfg");
        QCOMPARE(DatabaseService::defaultDataDir(), QDir::toNativeSeparators("/cfg/DalmoraCleaner"));
    }

    void recordFormatAndTotals() {
        QTemporaryDir tmp;
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        const QDateTime when(QDate(2025, 3, 7), QTime(9, 5, 1, 42));
        CleanRecord r = record(QString::fromUtf8("café app"), 4096, when);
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
        QCOMPARE(history.first().date, when);
        QCOMPARE(history.first().itemName, QString::fromUtf8("café app"));
        QCOMPARE(history.first().spaceFreed, 4096);
    }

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
        QTest::newRow("community is an object") << QByteArray("{\"communityPaths\": {}, \"mine\": true}") << true;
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
        QCOMPARE(readAll(db.keptAsidePath()), content);

        db.addCleanRecord(record("one", 10, QDateTime::currentDateTime()));
        db.flush();
        const Json doc = readJson(tmp.filePath("data.json"));
        QVERIFY(doc.is_object());
        const Json &history = doc["cleanHistory"];
        QCOMPARE(std::count_if(history.begin(), history.end(), [](const Json &r) { return r.is_object(); }), 1);
        QCOMPARE(history.back()["itemName"].get<std::string>(), std::string("one"));
        QCOMPARE(doc["settings"]["totalLifetimeCleaned"].get<qint64>(), 10);
        QCOMPARE(doc.contains("mine"), keepsOtherMembers);
        QCOMPARE(readAll(db.keptAsidePath()), content);
    }

    void aGoodFileIsNotCopied() {
        QTemporaryDir tmp;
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
            db.addCleanRecord(record(QString("item %1").arg(i), i + 1, QDateTime::currentDateTime()));
            total += i + 1;
        }
        db.flush();
        const Json doc = readJson(tmp.filePath("data.json"));
        QVERIFY(doc.is_object());
        QCOMPARE(doc["cleanHistory"].size(), size_t(200));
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
        for (QFuture<bool> &f : futures) {
            f.waitForFinished();
            QVERIFY(f.result());
        }
        const Json doc = readJson(tmp.filePath("data.json"));
        QVERIFY(doc.is_object());
        QCOMPARE(doc["settings"]["count"].get<std::string>(), std::string("50"));
        QVERIFY(leftovers(tmp.path()).isEmpty());
    }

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
        QCOMPARE(db.getTodayRecords().size(), 1);
        QCOMPARE(db.getTodaySpaceFreed(), 9);
        const QList<CleanRecord> history = db.getCleanHistory();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[1].date, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 123)));
        QCOMPARE(history[1].spaceFreed, 0);
        QCOMPARE(history[1].type, QString());
    }

    void lifetimeTotalIsKeptApartFromTheHistory() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("data.json"),
                  QByteArray("{\"cleanHistory\": [], \"settings\": {\"totalLifetimeCleaned\": 123456}}"));
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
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
        p.buildSize = 20;
        db.cacheProject(p);
        p.path = "/w/app";
        db.cacheProject(p);
        const Json &cache = db.document()["projectCache"];
        QCOMPARE(cache.size(), size_t(2));
        QCOMPARE(cache[0]["buildSize"].get<qint64>(), 20);
        QCOMPARE(cache[0].dump(), std::string("{\"path\":\"/w/App\",\"type\":\"flutter\",\"lastSeen\":"
                                              "\"2025-01-01T01:02:03.000\",\"buildSize\":20}"));
    }

    void settingsAndCommunityPaths() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("data.json"),
                  QByteArray("{\"settings\": {\"n\": 5, \"b\": true}, \"communityPaths\": [\"%TEMP%\\\\x\", 3]}"));
        DatabaseService db;
        QCOMPARE(db.init(tmp.path()), QString());
        QCOMPARE(db.getSetting("n"), std::optional<QString>("5"));
        QCOMPARE(db.getSetting("b"), std::optional<QString>("true"));
        QCOMPARE(db.getCommunityPaths(), QStringList({"%TEMP%\\x", "3"}));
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
        QCOMPARE(db.openReadOnly(tmp.filePath("none")), QString());
        QVERIFY(!QFileInfo::exists(tmp.filePath("none")));
        QFuture<bool> f = db.setSetting("k", "v");
        f.waitForFinished();
        QVERIFY(!f.result());
        QVERIFY(!QFileInfo::exists(tmp.filePath("none/data.json")));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
