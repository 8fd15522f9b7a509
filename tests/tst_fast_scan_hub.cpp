#include "fast_scan_fixture.h"
#include "hub/app_provider.h"
#include "settings/memory_secret_store.h"
#include "settings/setting_keys.h"
#include "test_http_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// Keeps the list's order, so comparing the result checks sorting as well as content.
QStringList names(const QList<FastScanItem> &items) {
    QStringList out;
    for (const FastScanItem &i : items)
        out << i.name;
    return out;
}

// Reads the second chat message, the one that carries the prompt. Handlers look at the request
// target first, because uploads to /api/paths have a body of another shape.
QString userPrompt(const HttpRequest &request) {
    return toQString(Json::parse(request.body.toStdString())["messages"][1]["content"]);
}

// Rates every listed folder (by default "safe") with an Arabic note, except those the test names.
HttpResponse rateAll(const HttpRequest &r, const QHash<QString, QString> &overrides = {},
                     const QString &rating = QStringLiteral("safe")) {
    Json out = Json::array();
    for (const QString &line : userPrompt(r).split(u'\n')) {
        if (!line.startsWith(QStringLiteral("- ")))
            continue;
        // Cuts the path out between the dash and the last " (". For "- a/b (b, 0.0 MB)" that
        // bracket is at index 5, so 3 characters from index 2 give "a/b". Searching from the end
        // keeps a path such as "/x (old)/b" whole.
        const QString path = line.mid(2, line.lastIndexOf(QStringLiteral(" (")) - 2);
        Json e = Json::object();
        e["path"] = toStd(path);
        // The key must be spelled as in the prompt, placeholder and separators included; otherwise
        // the default rating applies silently.
        e["safety"] = toStd(overrides.value(path, rating));
        e["info"] = toStd(QString::fromUtf8("آمن للحذف"));
        out.push_back(e);
    }
    // The JSON sits in a fenced block behind a line of prose, so the hub has to find the block
    // inside the text.
    return {200,
            chatAnswer(QStringLiteral("Ratings:\n```json\n%1\n```").arg(QString::fromStdString(out.dump())))};
}

// Plays the back-end (accepts uploads) and the AI: the analysis of found paths gets
// analysisAnswer, every rating request gets rateAll.
TestHttpServer::Handler backendAndAi(const QString &analysisAnswer) {
    // Captured by value because the handler runs long after this function has returned.
    return [analysisAnswer](const HttpRequest &r) {
        if (r.target == "/api/paths")
            return HttpResponse{201, {}};
        // Both kinds of chat request go to the same endpoint; the opening words of the prompt tell
        // an analysis from a rating.
        if (userPrompt(r).startsWith(QStringLiteral("Analyze these paths")))
            return HttpResponse{200, chatAnswer(analysisAnswer)};
        return rateAll(r);
    };
}

} // namespace

class TestFastScanHub : public QObject {
    Q_OBJECT

    struct Setup {
        // Members are destroyed in reverse order: the hub, which was given a raw pointer to db,
        // goes first, and the profile it works on goes last.
        ProfileFixture f;
        DatabaseService db;
        std::unique_ptr<TestHttpServer> server = std::make_unique<TestHttpServer>();
        std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
        std::unique_ptr<AppProvider> hub;

        // With configured false neither the addresses nor the key are stored, and the server runs
        // merely to prove that nothing is sent to it.
        explicit Setup(bool configured = true) {
            db.init(f.roaming + "/DalmoraCleaner");
            hub = std::make_unique<AppProvider>(&db);
            // Replaces the hub's store with one in memory before the key is written, so the hub
            // reads the key from the same object the test fills.
            hub->secrets = secrets;
            if (configured) {
                // Both services share one address, so handlers and requestsTo() tell them apart by
                // request target.
                db.setSetting(SettingKeys::aiBaseUrl, server->baseUrl().toString());
                db.setSetting(SettingKeys::backendBaseUrl, server->baseUrl().toString());
                secrets->writeSecret(SecretNames::aiApiKey, QStringLiteral("sk-test"), hub.get(),
                                     [](const QString &) {});
            }
        }
        // Filters the server's log by exact target and keeps its order, which lets tests speak of
        // the first or last request.
        QList<HttpRequest> requestsTo(const QByteArray &path) const {
            QList<HttpRequest> out;
            for (const HttpRequest &r : server->requests())
                if (r.target == path)
                    out << r;
            return out;
        }
        // Scans and waits until the scan and the work it starts afterwards are over.
        void scan() {
            hub->startFastScan();
            QTRY_VERIFY_WITH_TIMEOUT(hub->fastScanState == ScanState::done, 20000);
            // Gives the follow-up work time to raise aiBusy. Without the pause the next wait could
            // see the flag still down and return before the rating had begun.
            QTest::qWait(50);
            QTRY_VERIFY_WITH_TIMEOUT(!hub->aiBusy, 20000);
        }
    };

private slots:
    void scanGrowsThenSortsAndClearsTheFilter() {
        Setup s(false);
        // Sizes several blocks apart, so that what they occupy sorts them as their lengths do.
        writeFile(s.f.local + "/Pub/Cache/a", 100);
        writeFile(s.f.profile + "/.gradle/caches/b", 30000);
        writeFile(s.f.roaming + "/npm-cache/c", 20000);
        s.hub->fastScanFilter = QStringLiteral("android");
        QList<ScanState> states;
        QList<qsizetype> counts;
        bool filterAfterStart = true;
        connect(s.hub.get(), &AppProvider::changed, this, [&] {
            if (states.isEmpty())
                filterAfterStart = s.hub->fastScanFilter.has_value();
            states << s.hub->fastScanState;
            counts << s.hub->fastScanItems.size();
        });
        s.hub->startFastScan();
        QTRY_COMPARE_WITH_TIMEOUT(s.hub->fastScanState, ScanState::done, 20000);
        QVERIFY(!filterAfterStart);
        // Scanning with an empty list, one notification per finding, then done.
        QCOMPARE(states, (QList<ScanState>{ScanState::scanning, ScanState::scanning, ScanState::scanning,
                                           ScanState::scanning, ScanState::done}));
        QCOMPARE(counts, (QList<qsizetype>{0, 1, 2, 3, 3}));
        QCOMPARE(names(s.hub->fastScanItems),
                 (QStringList{"Gradle Cache", "npm Cache", "Flutter Pub Cache"}));
        // Nothing configured: no rating, no message, no request.
        QTest::qWait(100);
        QVERIFY(!s.hub->aiBusy);
        QCOMPARE(s.hub->aiMessage, QString());
        QVERIFY(s.server->requests().isEmpty());
    }

    // A stopped scan's findings are sorted, but neither shared nor rated: they are partial.
    void stopSortsButSharesAndRatesNothing() {
        Setup s;
        s.server->setHandler([](const HttpRequest &r) {
            return r.target == "/api/paths" ? HttpResponse{201, {}} : rateAll(r);
        });
        QStringList shared;
        for (int i = 0; i < 400; ++i) {
            const QString dir = s.f.profile + QStringLiteral("/many/d%1").arg(i);
            writeFile(dir + "/f", 10 + (i * 37) % 500);
            shared << dir;
        }
        s.db.setCommunityPaths(shared);
        // Stop as soon as the first finding arrives.
        bool stopped = false;
        connect(s.hub.get(), &AppProvider::changed, this, [&] {
            if (stopped || s.hub->fastScanItems.isEmpty() || s.hub->fastScanState != ScanState::scanning)
                return;
            stopped = true;
            s.hub->stopFastScan();
            QCOMPARE(s.hub->fastScanState, ScanState::done);
        });
        s.hub->startFastScan();
        QTRY_VERIFY(stopped);
        QVERIFY(s.hub->scanStopped(s.hub->fastScanState));
        // Long enough for a rating or an upload to have gone out, were one sent.
        QTest::qWait(1500);
        const QList<FastScanItem> &items = s.hub->fastScanItems;
        QVERIFY(!items.isEmpty());
        QVERIFY(std::is_sorted(items.begin(), items.end(), [](const FastScanItem &a, const FastScanItem &b) {
            return a.sizeBytes > b.sizeBytes;
        }));
        QVERIFY(!s.hub->aiBusy);
        QCOMPARE(s.hub->aiMessage, QString());
        QVERIFY(s.server->requests().isEmpty());
        // A new scan that ends is whole again.
        bool rescanning = false;
        connect(s.hub.get(), &AppProvider::changed, this,
                [&] { rescanning = rescanning || s.hub->fastScanState == ScanState::scanning; });
        s.hub->startFastScan();
        QTRY_VERIFY_WITH_TIMEOUT(rescanning && s.hub->fastScanState == ScanState::done, 90000);
        QVERIFY(!s.hub->scanStopped(s.hub->fastScanState));
    }

    void ratesSeventyFiveInThreeRequestsAndSelectsSafe() {
        Setup s;
        QStringList shared;
        for (int i = 0; i < 75; ++i) {
            const QString dir = s.f.profile + QStringLiteral("/caches/c%1").arg(i, 2, 10, QLatin1Char('0'));
            writeFile(dir + "/blob", 1000 + i * 4096); // a block more than the one before
            shared << dir;
        }
        s.db.setCommunityPaths(shared);
        const QString capitalised = s.f.profile + "/caches/c07";
        s.server->setHandler([&](const HttpRequest &r) {
            if (r.target == "/api/paths")
                return HttpResponse{201, {}};
            return rateAll(r,
                           {{QDir::toNativeSeparators("%USERPROFILE%/caches/c07"), QStringLiteral("Safe")}});
        });
        s.scan();
        QCOMPARE(s.hub->fastScanItems.size(), 75);
        const QList<HttpRequest> chats = s.requestsTo("/api/v1/chat/completions");
        QCOMPARE(chats.size(), 3);
        QList<int> perRequest;
        for (const HttpRequest &r : chats)
            perRequest << int(
                userPrompt(r).split(u'\n').filter(QRegularExpression(QStringLiteral("^- "))).size());
        QCOMPARE(perRequest, (QList<int>{30, 30, 15}));
        // The shared form keeps the system's separators after the placeholder.
        QVERIFY(userPrompt(chats.first())
                    .contains(QDir::toNativeSeparators("- %USERPROFILE%/caches/c74 (c74, 0.3 MB)")));
        QCOMPARE(s.hub->aiMessage, QStringLiteral("AI analyzed 75 items and assigned safety levels."));
        // Nothing above 1 MiB: nothing shared.
        QVERIFY(s.requestsTo("/api/paths").isEmpty());

        // The AI may not vouch for shared places: "safe", however it is written, leaves them at
        // "caution".
        QVERIFY(std::any_of(s.hub->fastScanItems.cbegin(), s.hub->fastScanItems.cend(),
                            [&](const FastScanItem &i) { return QDir::fromNativeSeparators(i.path) == capitalised; }));
        for (const FastScanItem &item : s.hub->fastScanItems) {
            QCOMPARE(item.safety, QStringLiteral("caution"));
            QCOMPARE(item.info.value_or(QString()), QString::fromUtf8("آمن للحذف"));
        }
        s.hub->selectAllSafeFastScan();
        for (const FastScanItem &item : s.hub->fastScanItems)
            QVERIFY(!item.isSelected);
        s.hub->deselectAllFastScan();
        for (const FastScanItem &item : s.hub->fastScanItems)
            QVERIFY(!item.isSelected);

        // The rating's explanation is shown without asking again.
        const qsizetype before = s.server->requests().size();
        QFuture<QString> info = s.hub->getFolderInfo(s.hub->fastScanItems.first().path);
        QTRY_VERIFY(info.isFinished());
        QCOMPARE(info.result(), QString::fromUtf8("آمن للحذف"));
        QCOMPARE(s.server->requests().size(), before);
    }

    void outsideInputCannotReachProtectedPlaces() {
        Setup s;
        writeFile(s.f.profile + "/Documents/thesis.docx", 5000);
        writeFile(s.f.profile + "/.ssh/id_ed25519", 400);
        writeFile(s.f.local + "/Pub/Cache/a", 100);
        // Makes an ordinary looking cache folder lead into Documents, so a check of the spelled
        // path alone would let it through. The test is skipped where links cannot be made.
        QUENRA_LINK_OR_SKIP(s.f.profile + "/Documents", s.f.local + "/DocsCache");
        // Covers the profile itself, a personal folder, the parent directory, the root, the
        // application's own data, the link and the key folder. None may turn into a finding.
        s.db.setCommunityPaths({QStringLiteral("%USERPROFILE%"), QStringLiteral("%USERPROFILE%/Documents"),
                                QStringLiteral("%USERPROFILE%/.."), QStringLiteral("/"),
                                QStringLiteral("%APPDATA%/DalmoraCleaner"),
                                QStringLiteral("%LOCALAPPDATA%/DocsCache"),
                                QStringLiteral("%USERPROFILE%/.ssh")});
        // The AI rates everything "safe" and proposes Documents as a further location.
        s.server->setHandler(backendAndAi(
            QStringLiteral("Clean these:\n```json\n[{\"path\": \"%USERPROFILE%/Documents\", \"name\": "
                           "\"Docs\", \"safety\": \"safe\"},"
                           " {\"path\": \"%LOCALAPPDATA%/DocsCache\", \"name\": \"Linked\"}]\n```")));
        s.scan();
        // The catalogue's own finding is all that remains, which also shows that refused entries
        // do not abort the scan.
        QCOMPARE(names(s.hub->fastScanItems), QStringList{"Flutter Pub Cache"});
        s.hub->getAiSuggestions();
        QTRY_VERIFY_WITH_TIMEOUT(!s.hub->aiBusy, 20000);
        // Suggestions pass the same test as shared places: neither Documents nor the link to it is
        // added.
        QCOMPARE(names(s.hub->fastScanItems), QStringList{"Flutter Pub Cache"});
        // The answer's text is still shown to the user although its suggestions were dropped.
        QVERIFY(s.hub->aiMessage.startsWith(QStringLiteral("Clean these:")));

        // The remaining finding is rated "safe" by catalogue and AI alike, so it is selected and
        // the clean below does real work.
        s.hub->selectAllSafeFastScan();
        s.hub->cleanSelectedFastScan();
        // isCleaned has no value until a clean of the finding has ended, whichever way it went.
        QTRY_VERIFY_WITH_TIMEOUT(s.hub->fastScanItems.first().isCleaned.has_value(), 20000);
        QVERIFY(QFile::exists(s.f.profile + "/Documents/thesis.docx"));
        QVERIFY(QFile::exists(s.f.profile + "/.ssh/id_ed25519"));
        // The database lives in the application's data folder, which the shared list named as a
        // place to clean.
        QVERIFY(QFile::exists(s.db.dbPath()));
    }

    // The AI may make a finding riskier, never safer than the catalogue (or, for a shared
    // place, "caution") rates it.
    void aiMayWarnButNeverVouch_data() {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QStringList>("expected"); // pub cache (safe), wrapper (caution), firefox
                                                   // (risky), shared (caution)
        QTest::newRow("safe") << "safe" << QStringList{"safe", "caution", "risky", "caution"};
        QTest::newRow("caution") << "caution" << QStringList{"caution", "caution", "risky", "caution"};
        QTest::newRow("risky") << "risky" << QStringList{"risky", "risky", "risky", "risky"};
        // However "safe" is written, it is "safe": shown green and taken by "Select All Safe".
        QTest::newRow("capitalised") << "Safe" << QStringList{"safe", "caution", "risky", "caution"};
        QTest::newRow("upper case, blanks") << " SAFE \n" << QStringList{"safe", "caution", "risky", "caution"};
        QTest::newRow("spaced caution") << "Cau tion" << QStringList{"caution", "caution", "risky", "caution"};
        // A text outside the three ranks as "caution": kept where it is no safer than the rating.
        QTest::newRow("unknown text") << "maybe" << QStringList{"maybe", "maybe", "risky", "maybe"};
    }
    void aiMayWarnButNeverVouch() {
        QFETCH(QString, rating);
        QFETCH(QStringList, expected);
        Setup s;
        writeFile(s.f.local + "/Pub/Cache/a", 40000);
        writeFile(s.f.profile + "/.gradle/wrapper/dists/b", 30000);
        writeFile(s.f.local + "/Mozilla/Firefox/Profiles/c", 20000);
        writeFile(s.f.profile + "/.cache/tool/d", 10000);
        s.db.setCommunityPaths({QStringLiteral("%USERPROFILE%/.cache/tool")});
        s.server->setHandler([&rating](const HttpRequest &r) {
            return r.target == "/api/paths" ? HttpResponse{201, {}} : rateAll(r, {}, rating);
        });
        s.scan();
        QTRY_VERIFY_WITH_TIMEOUT(!s.hub->aiMessage.isEmpty(), 20000);
        QStringList safety;
        for (const FastScanItem &item : s.hub->fastScanItems)
            safety << item.safety;
        QCOMPARE(names(s.hub->fastScanItems),
                 (QStringList{"Flutter Pub Cache", "Gradle Wrapper", "Firefox Cache", "tool"}));
        QCOMPARE(safety, expected);
        s.hub->selectAllSafeFastScan();
        QCOMPARE(s.hub->fastScanItems.first().isSelected, expected.first() == u"safe");
        for (qsizetype i = 1; i < s.hub->fastScanItems.size(); ++i)
            QVERIFY(!s.hub->fastScanItems.at(i).isSelected);
    }

    // What a hostile back-end or AI names outside the user's own folders is dropped and counted.
    void hostileLocationsAreIgnoredAndCounted() {
        Setup s;
        writeFile(s.f.profile + "/.cache/tool/a", 100);
        writeFile(s.f.profile + "/.cache/extra/b", 100);
        // A real folder next to the profile, so an entry leading there has to be refused for its
        // position and not for being absent.
        writeFile(s.f.root + "/Users/other/c", 100);
        s.db.setCommunityPaths({QStringLiteral("relative_dir"), QStringLiteral("%USERPROFILE%/../other"),
                                QStringLiteral("/etc"), QStringLiteral("%USERPROFILE%/.cache/tool")});
        s.server->setHandler(backendAndAi(
            QStringLiteral("More:\n```json\n[{\"path\": \".\", \"name\": \"Here\"}, {\"path\": "
                           "\"%USERPROFILE%.\", \"name\": "
                           "\"Dot\"}, {\"path\": \"%userprofile%/.cache/EXTRA/../extra\", \"name\": \"Up\"},"
                           " {\"path\": \"%USERPROFILE%/.cache/extra\", \"name\": \"Extra\"}]\n```")));
        s.scan();
        QCOMPARE(names(s.hub->fastScanItems), QStringList{"tool"});
        // The relative name, the way out through ".." and /etc are counted; the fourth entry is
        // accepted and becomes the finding "tool".
        QCOMPARE(s.hub->fastScanIgnored, 3);
        s.hub->getAiSuggestions();
        QTRY_VERIFY_WITH_TIMEOUT(!s.hub->aiBusy, 20000);
        // Both folders hold 100 bytes, and the earlier finding stays in front of the suggestion.
        QCOMPARE(names(s.hub->fastScanItems), (QStringList{"tool", "Extra (AI)"}));
        // The analysis adds to the scan's count: 3 + 3. The bare dot, the placeholder followed by
        // a dot and the path with ".." inside are refused, even though the last one leads back to
        // a folder that is accepted when spelled directly.
        QCOMPARE(s.hub->fastScanIgnored, 6);
        QVERIFY(QFile::exists(s.f.root + "/Users/other/c"));
        s.hub->startFastScan(); // a new scan counts afresh
        // Without the reset at the start of a scan, the count would go on from 6 to 9.
        QTRY_COMPARE_WITH_TIMEOUT(s.hub->fastScanIgnored, 3, 20000);
    }

    void cleanRecordsOnlyWhatWasFreed() {
        Setup s(false);
        writeFile(s.f.local + "/Pub/Cache/free", 3000);
        writeFile(s.f.local + "/Pub/Cache/held/locked", 9000);
        writeFile(s.f.roaming + "/npm-cache/x", 2000);      // emptied before the clean
        writeFile(s.f.profile + "/.gradle/caches/y", 1500); // removed before the clean
        writeFile(s.f.local + "/pip/cache/z", 100);         // "safe" but not selected
        const qint64 free = bytesOnDisk(s.f.local + "/Pub/Cache/free");
        const qint64 held = bytesOnDisk(s.f.local + "/Pub/Cache/held/locked");
        QVERIFY(free > 3000 && held > 9000);
        s.scan();
        QCOMPARE(s.hub->fastScanItems.size(), 4);
        const bool locked = s.f.lock(s.f.local + "/Pub/Cache/held/locked");
        QFile::remove(s.f.roaming + "/npm-cache/x");
        QDir(s.f.profile + "/.gradle/caches").removeRecursively();
        for (const QString &path :
             {s.f.local + "/Pub/Cache", s.f.roaming + "/npm-cache", s.f.profile + "/.gradle/caches"})
            for (int i = 0; i < s.hub->fastScanItems.size(); ++i)
                if (s.hub->fastScanItems.at(i).path == QDir::toNativeSeparators(path))
                    s.hub->setFastScanSelected(i, true);

        QSignalSpy spy(s.hub.get(), &AppProvider::changed);
        s.hub->cleanSelectedFastScan();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(s.hub->fastScanItems.begin(), s.hub->fastScanItems.end(),
                        [](const FastScanItem &i) { return !i.isSelected || i.isCleaned.has_value(); }),
            20000);
        QHash<QString, qint64> recorded;
        for (const CleanRecord &r : s.db.getCleanHistory()) {
            QCOMPARE(r.type, QStringLiteral("fast_scan"));
            recorded.insert(r.path, r.spaceFreed);
        }
        // Only freed bytes are recorded: not the folder emptied before, not the vanished one.
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(recorded.value(QDir::toNativeSeparators(s.f.local + "/Pub/Cache")), locked ? free : free + held);
        QCOMPARE(s.db.getLifetimeSpaceFreed(), locked ? free : free + held);
        for (const FastScanItem &item : s.hub->fastScanItems) {
            QVERIFY(!item.isCleaning);
            const bool left = locked && item.path == QDir::toNativeSeparators(s.f.local + "/Pub/Cache");
            if (item.path == QDir::toNativeSeparators(s.f.profile + "/.gradle/caches") || left) {
                // Not done: the reason is on the finding and it stays chosen for another try.
                QCOMPARE(item.isCleaned, std::optional<bool>(false));
                QVERIFY(!item.cleanFailure.isEmpty());
                QVERIFY(item.isSelected);
                QCOMPARE(item.sizeBytes, left ? held : 0); // what is left, measured again
            } else if (item.isCleaned == true) {
                QVERIFY(!item.isSelected); // done: out of the selection
                QCOMPARE(item.sizeBytes, 0);
            } else {
                QVERIFY(!item.isCleaned.has_value() && !item.isSelected);
                QVERIFY(item.sizeBytes > 0);
            }
        }
        // The clean's start, then one as each finding ends (the next one starts in that same
        // change, so no watcher sees the queue empty midway).
        QVERIFY(spy.count() >= 4);
        // Cleaned findings are not cleaned again; what failed frees nothing on a retry.
        s.hub->cleanSelectedFastScan();
        QTest::qWait(200);
        QCOMPARE(s.db.getCleanHistory().size(), 1);
    }

    void notConfigured() {
        Setup s(false);
        writeFile(s.f.local + "/Pub/Cache/a", 100);
        s.scan();
        s.hub->getAiSuggestions();
        QTRY_VERIFY(!s.hub->aiBusy);
        QCOMPARE(s.hub->aiMessage,
                 QStringLiteral("AI is not configured. Add an endpoint and key in Settings."));
        QFuture<QString> info = s.hub->getFolderInfo(s.hub->fastScanItems.first().path);
        QTRY_VERIFY(info.isFinished());
        QCOMPARE(info.result(), QStringLiteral("AI is not configured. Add an endpoint and key in Settings."));
        // The message goes to the caller alone. Kept on the finding, it would be returned as the
        // folder's explanation even after the AI had been set up.
        QVERIFY(!s.hub->fastScanItems.first().info.has_value());
        QSignalSpy spy(s.hub.get(), &AppProvider::changed);
        s.hub->downloadCommunityPaths();
        QCOMPARE(spy.count(), 1); // observers hear of it even though nothing could be asked
        QTest::qWait(100);
        QVERIFY(s.server->requests().isEmpty());
    }

    void suggestionsAreAddedOnceAndCapped() {
        Setup s;
        writeFile(s.f.local + "/Pub/Cache/a", 100);
        writeFile(s.f.profile + "/.cache/extra/e", 20000);
        // A little under a gibibyte each, so that five files and their bookkeeping blocks stay
        // under the cap and six do not.
        const qint64 part = (1LL << 30) - (1LL << 20);
        for (int i = 0; i < 7; ++i)
            if (!writeReserved(s.f.profile + QStringLiteral("/.cache/huge/p%1").arg(i), part))
                QSKIP("this file system reserves no blocks without writing them");
        s.server->setHandler(backendAndAi(
            QStringLiteral("Summary.\n```json\n[{\"path\": \"%USERPROFILE%/.cache/extra\", \"name\": "
                           "\"Extra\", \"category\": \"tools\", \"desc\": \"d\", \"safety\": \"safe\"},"
                           " {\"path\": \"%LOCALAPPDATA%/Pub/Cache\", \"name\": \"Dup\"}, {\"path\": "
                           "\"%TEMP%/nothing\", \"name\": \"T\"},"
                           " {\"path\": \"%USERPROFILE%/.cache/huge\", \"name\": \"Huge\"}]\n```")));
        s.scan();
        QCOMPARE(names(s.hub->fastScanItems), QStringList{"Flutter Pub Cache"});
        QSignalSpy spy(s.hub.get(), &AppProvider::changed);
        s.hub->getAiSuggestions();
        QVERIFY(s.hub->aiBusy);
        QTRY_VERIFY_WITH_TIMEOUT(!s.hub->aiBusy, 20000);
        QCOMPARE(spy.count(), 2); // busy, then done: not once per suggestion
        QCOMPARE(names(s.hub->fastScanItems), (QStringList{"Huge (AI)", "Extra (AI)", "Flutter Pub Cache"}));
        // Stopped above 5 GiB: six of the seven files, each with perhaps a few blocks of
        // bookkeeping.
        const qint64 huge = s.hub->fastScanItems.at(0).sizeBytes;
        QVERIFY2(huge >= 6 * part && huge < 7 * part, qPrintable(QString::number(huge)));
        const FastScanItem &extra = s.hub->fastScanItems.at(1);
        // As the suggestion spelled it after the placeholder.
        QCOMPARE(QDir::fromNativeSeparators(extra.path), s.f.profile + "/.cache/extra");
        QCOMPARE(extra.category, QStringLiteral("tools"));
        QCOMPARE(extra.safety, QStringLiteral("caution"));
        QCOMPARE(extra.desc, QStringLiteral("d"));
        QCOMPARE(extra.sizeBytes, bytesOnDisk(s.f.profile + "/.cache/extra"));
        QVERIFY(s.hub->aiMessage.startsWith(QStringLiteral("Summary.\n```json")));

        // With no findings only the number of suggestions is reported.
        s.hub->fastScanItems.clear();
        s.server->setHandler([](const HttpRequest &) {
            return HttpResponse{
                200, chatAnswer(QStringLiteral("```json\n[{\"path\": \"a\"}, {\"path\": \"b\"}]\n```"))};
        });
        s.hub->getAiSuggestions();
        QTRY_VERIFY_WITH_TIMEOUT(!s.hub->aiBusy, 20000);
        QCOMPARE(s.hub->aiMessage, QStringLiteral("AI suggested 2 paths to check."));
        QVERIFY(s.hub->fastScanItems.isEmpty());
    }

    void uploadAndDownload() {
        Setup s;
        QByteArray downloadBody =
            R"({"paths":[{"path":"%LOCALAPPDATA%/Pub/Cache","votes":4},{"name":"no path"}]})";
        int downloadStatus = 200;
        s.server->setHandler([&](const HttpRequest &r) {
            if (r.target == "/api/paths")
                return r.method == "GET" ? HttpResponse{downloadStatus, downloadBody} : HttpResponse{201, {}};
            return rateAll(r);
        });
        // Only findings above 1 MiB on disk are shared.
        writeFile(s.f.local + "/Pub/Cache/big", 1048577);
        writeFile(s.f.roaming + "/npm-cache/exact", 1048576);
        QVERIFY(bytesOnDisk(s.f.local + "/Pub/Cache") > 1048576);
        QCOMPARE(bytesOnDisk(s.f.roaming + "/npm-cache"), 1048576);

        QSignalSpy spy(s.hub.get(), &AppProvider::changed);
        s.hub->downloadCommunityPaths();
        QTRY_VERIFY(spy.count() > 0);
        QCOMPARE(s.db.getCommunityPaths(), (QStringList{"%LOCALAPPDATA%/Pub/Cache", ""}));
        downloadStatus = 404;
        s.hub->downloadCommunityPaths();
        QTRY_VERIFY(spy.count() > 1);
        downloadStatus = 200;
        downloadBody = R"({"paths":[]})";
        s.hub->downloadCommunityPaths();
        QTRY_VERIFY(spy.count() > 2);
        QCOMPARE(s.db.getCommunityPaths(), (QStringList{"%LOCALAPPDATA%/Pub/Cache", ""}));

        s.scan();
        // The shared location equal to a catalogue row is listed twice.
        QCOMPARE(names(s.hub->fastScanItems), (QStringList{"Flutter Pub Cache", "Cache", "npm Cache"}));
        QTRY_COMPARE(s.requestsTo("/api/paths").size(), 4);
        const HttpRequest upload = s.requestsTo("/api/paths").last();
        QCOMPARE(upload.method, QByteArray("POST"));
#ifdef Q_OS_WIN
        const QByteArray shared = R"("%LOCALAPPDATA%\\Pub\\Cache")";
#else
        const QByteArray shared = R"("%LOCALAPPDATA%/Pub/Cache")";
#endif
        QCOMPARE(upload.body, R"({"paths":[)" + shared + ',' + shared + "]}");
    }
};

// Supplies a main() with an event loop but no GUI, so the test needs no display. The generated
// file below is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestFastScanHub)
#include "tst_fast_scan_hub.moc"
