/*
 * Checks how AiService and ApiService talk to their web services, with a TestHttpServer on this
 * machine standing in for both. A test sets a handler that plays the service, starts a call, waits
 * for its callback through await(), then compares the result and often the requests the server
 * recorded. The two clients and the JsonHttp beneath them live as long as the test object, while
 * init() makes a new server for each run and points both clients at it. Much of the ground covered
 * is bad input: error statuses, late or oversized answers, wrong member types, nulls and deep
 * nesting.
 */
#include "ai/ai_service.h"
#include "community/api_service.h"
#include "fast_scan_fixture.h"
#include "net/json_http.h"
#include "test_http_server.h"

#include <QNetworkAccessManager>

#include <QRegularExpression>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// The lines of a prompt that list items ("- ...").
int listedLines(const QByteArray &body) {
    // Takes a raw request body and reads message 1, the user's prompt; message 0 is the system
    // text, whose own lists must not be counted.
    const Json doc = Json::parse(body.toStdString());
    const QString prompt = toQString(doc["messages"][1]["content"]);
    return int(prompt.split(u'\n').filter(QRegularExpression(QStringLiteral("^- "))).size());
}

QString userPrompt(const HttpRequest &request) {
    return toQString(Json::parse(request.body.toStdString())["messages"][1]["content"]);
}

// An array nested depth levels deep, as a hostile service could send it.
QByteArray nested(int depth) {
    // nested(3) gives [[[]]]. The result takes twice depth bytes, so the 100000 levels used below
    // are 200000 bytes, well under the 1 MiB answer limit: those rows meet the depth check and not
    // the size check.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Turns a callback call into a blocking one: start receives the callback, and the event loop runs
// until that has stored a value. A callback that fires before start returns works too, since the
// condition is tested before any waiting.
template <class T> T await(std::function<void(std::function<void(T)>)> start) {
    std::optional<T> out;
    start([&out](T value) { out = std::move(value); });
    // There is no value to return after ten seconds, and a late callback would write into a local
    // that is gone, so the whole test program is aborted instead of failing one test.
    if (!QTest::qWaitFor([&out] { return out.has_value(); }, 10000))
        qFatal("no answer");
    return *out;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// supplies rows, and calls init() before every run. The members are shared by all tests, so any
// setting a test changes on them has to be put back by init().
class TestAiCommunity : public QObject {
    Q_OBJECT

    QNetworkAccessManager network;
    // The order of declaration matters: each object takes a pointer to the one above it, and
    // destruction runs in reverse, so the HTTP layer outlives the services that use it.
    net::JsonHttp http{&network};
    AiService ai{&http, this};
    ApiService api{&http, this};
    std::unique_ptr<TestHttpServer> server = std::make_unique<TestHttpServer>();

    // Calls the lowest step of the service directly, without the prompt building and JSON reading
    // of the calls above it, so a test sees the plain answer or error text.
    AiService::Answer chat(const QString &prompt) {
        return await<AiService::Answer>([this, prompt](auto done) { ai._chatCompletion(prompt, done); });
    }

private slots:
    void init() {
        // A new server starts with an empty request list and no handler. It also drops the
        // previous handler, which may hold references to locals of a test that has ended.
        server = std::make_unique<TestHttpServer>();
        // The slash at the end is deliberate: requestShape() expects the target
        // /api/v1/chat/completions with a single slash at its start, so the service has to cope
        // with an endpoint written either way.
        ai.setConfig({server->baseUrl().toString() + u'/', QStringLiteral("sk-test")});
        // Undoes the 500 ms limit that chatFailures() sets on the shared service; left in place,
        // it could time out later tests.
        ai.setTimeoutMs(120000);
        api.setBaseUrl(server->baseUrl().toString());
    }

    void requestShape() {
        server->setHandler([](const HttpRequest &) {
            return HttpResponse{200, chatAnswer(QStringLiteral("hello"))};
        });
        const AiService::Answer answer = chat(QStringLiteral("hi"));
        QVERIFY(answer.ok);
        QCOMPARE(answer.text, QStringLiteral("hello"));
        QCOMPARE(server->requests().size(), 1);
        const HttpRequest &r = server->requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, QByteArray("/api/v1/chat/completions"));
        QCOMPARE(r.headers.value("authorization"), QByteArray("Bearer sk-test"));
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        const Json body = Json::parse(r.body.toStdString());
        std::vector<std::string> keys;
        // Collects the member names in the order they were sent. The expected order is not
        // alphabetical, so this also relies on Json keeping members as read instead of sorting
        // them.
        for (auto it = body.begin(); it != body.end(); ++it)
            keys.push_back(it.key());
        QVERIFY(keys == (std::vector<std::string>{"messages", "max_tokens", "temperature"}));
        QCOMPARE(body["max_tokens"].get<int>(), 1024);
        QCOMPARE(body["temperature"].get<double>(), 0.3);
        QCOMPARE(body["messages"].size(), size_t(2));
        QVERIFY(body["messages"][0].begin().key() == "role");
        QVERIFY(body["messages"][0]["role"] == "system");
        QVERIFY(body["messages"][1]["role"] == "user");
        QVERIFY(body["messages"][1]["content"] == "hi");
        const QString system = toQString(body["messages"][0]["content"]);
        // Only the start, one example and the end of the system text are pinned, so the middle can
        // be reworded without touching this test. The example must reach the model with its
        // backslashes intact, which is why it is compared after parsing.
        QVERIFY(system.startsWith(QString::fromUtf8("You are Dalmora Cleaner AI — an expert")));
        QVERIFY(system.contains(QStringLiteral("[{\"path\": \"%USERPROFILE%\\.cache\\example\"")));
        QVERIFY(system.endsWith(QStringLiteral("\nKeep responses concise and actionable.")));
    }

    void chatFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");      // negative: a byte every -delayMs milliseconds
        QTest::addColumn<QString>("expected"); // exact, or a prefix when it ends with "*"
        // An error status is reported with its number and the body as received, so the reader sees
        // what the service said.
        QTest::newRow("401 with body")
            << 401 << QByteArray(R"({"error":"bad key"})") << 0 << R"(AI API error: 401 {"error":"bad key"})";
        QTest::newRow("404") << 404 << QByteArray("not here") << 0 << "AI API error: 404 not here";
        // Well-formed JSON with nothing in choices is shown like an error status, raw body
        // included, whereas an entry of the wrong shape counts as an unreadable answer.
        QTest::newRow("empty choices")
            << 200 << QByteArray(R"({"choices":[]})") << 0 << R"(AI API error: 200 {"choices":[]})";
        QTest::newRow("malformed JSON")
            << 200 << QByteArray("{\"choices\": [") << 0 << "AI API error: unreadable answer*";
        QTest::newRow("content not text") << 200 << QByteArray(R"({"choices":[{"message":{"content":42}}]})")
                                          << 0 << "AI API error: unreadable answer*";
        QTest::newRow("no message member")
            << 200 << QByteArray(R"({"choices":[{}]})") << 0 << "AI API error: unreadable answer*";
        // One byte more than the limit of 1024 * 1024 = 1048576, to pin the exact boundary.
        QTest::newRow("over 1 MiB") << 200 << QByteArray(1024 * 1024 + 1, 'x') << 0
                                    << "AI API error: The response is larger than 1048576 bytes";
        QTest::newRow("slow answer") << 200 << chatAnswer(QStringLiteral("late")) << 3000
                                     << "AI API error: The request timed out";
        // At a byte every 100 ms the connection is never idle for the 500 ms allowed, yet the call
        // must still fail: the limit covers the whole exchange and not just the gaps between
        // bytes.
        QTest::newRow("dribbled answer")
            << 200 << chatAnswer(QStringLiteral("late")) << -100 << "AI API error: The request timed out";
        // The choices member is good on its own; the deep nesting sits in a member nobody reads.
        // The answer is refused all the same, because the depth limit holds for the whole
        // document.
        QTest::newRow("nested too deep")
            << 200 << QByteArray(R"({"choices":[{"message":{"content":"x"}}],"junk":)") + nested(100000) + "}"
            << 0 << "AI API error: unreadable answer (the JSON is nested deeper than 64 levels)";
    }
    void chatFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QString, expected);
        // Short enough to keep the two timeout rows quick: the slow one answers only after 3000
        // ms. The other rows answer at once and do not depend on it.
        ai.setTimeoutMs(500);
        server->setHandler([=](const HttpRequest &) {
            // A negative delay sends the answer a byte at a time, that far apart.
            HttpResponse r{status, body, qMax(delayMs, 0)};
            // One column feeds two fields: 3000 gives delayMs 3000 and dribbleMs 0, while -100
            // gives delayMs 0 and dribbleMs 100.
            r.dribbleMs = qMax(-delayMs, 0);
            return r;
        });
        const AiService::Answer answer = chat(QStringLiteral("hi"));
        QVERIFY(!answer.ok);
        // A star marks messages that end in the parser's own words, which may differ between
        // library versions; chopped(1) removes it before comparing.
        if (expected.endsWith(u'*'))
            QVERIFY2(answer.text.startsWith(expected.chopped(1)), qPrintable(answer.text));
        else
            QCOMPARE(answer.text, expected);
    }

    void declaredCharsetIsHonoured() {
        const QString arabic = QString::fromUtf8("مجلد مؤقت");
        server->setHandler([&](const HttpRequest &) {
            return HttpResponse{200, chatAnswer(arabic), 0, "application/json; charset=utf-8"};
        });
        QCOMPARE(chat(QStringLiteral("x")).text, arabic);
        // Latin-1 declared: the bytes are read as Latin-1, not as UTF-8.
        server->setHandler([&](const HttpRequest &) {
            // A lone byte E9 is é in Latin-1 but broken as UTF-8, so the right text can only come
            // from obeying the declared charset.
            return HttpResponse{200, QByteArray("{\"choices\":[{\"message\":{\"content\":\"caf\xe9\"}}]}"), 0,
                                "application/json; charset=ISO-8859-1"};
        });
        QCOMPARE(chat(QStringLiteral("x")).text, QString::fromUtf8("café"));
    }

    void notConfiguredOrUnsafeSendsNothing_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no endpoint") << ""
                                     << "k" << AiService::kNotConfigured;
        QTest::newRow("no key") << "http://127.0.0.1:1"
                                << "" << AiService::kNotConfigured;
        QTest::newRow("plain http to another host") << "http://example.invalid"
                                                    << "k"
                                                    << "AI API error: the endpoint must use https";
    }
    void notConfiguredOrUnsafeSendsNothing() {
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        ai.setConfig({endpoint, key});
        const AiService::Answer answer = chat(QStringLiteral("x"));
        QVERIFY(!answer.ok);
        QCOMPARE(answer.text, expected);
        // The refusal has to come before any traffic, so that neither the prompt nor the key
        // leaves the program.
        QVERIFY(server->requests().isEmpty());
    }

    void extractJsonBlock_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected"); // dumped JSON, "none" or "throws"
        QTest::newRow("prose around a block")
            << "Here you go:\n```json\n  [{\"a\": 1}]  \n```\nHope it helps."
            << R"([{"a":1}])";
        QTest::newRow("two blocks: the first") << "```json [1] ``` and ```json [2] ```"
                                               << "[1]";
        QTest::newRow("no block") << "just prose"
                                  << "none";
        // Only a fence marked json counts; a bare one is treated like an answer without a block.
        QTest::newRow("unmarked fence") << "```\n[1]\n```"
                                        << "none";
        // A block that is present but broken throws instead of giving none, so callers can tell a
        // bad answer from plain prose.
        QTest::newRow("malformed") << "```json [1, ```"
                                   << "throws";
        // This row and the next pin the depth limit: 64 nested arrays are accepted and 65 are not.
        QTest::newRow("64 levels") << "```json " + QString::fromLatin1(nested(64)) + " ```"
                                   << QString::fromLatin1(nested(64));
        QTest::newRow("65 levels") << "```json " + QString::fromLatin1(nested(65)) + " ```"
                                   << "throws";
    }
    void extractJsonBlock() {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        try {
            const std::optional<Json> block = AiService::extractJsonBlock(answer);
            // dump() writes without spaces, so the expected text for [{"a": 1}] is [{"a":1}].
            QCOMPARE(block ? QString::fromStdString(block->dump()) : QStringLiteral("none"), expected);
        } catch (const std::exception &) {
            QCOMPARE(QStringLiteral("throws"), expected);
        }
    }

    void ratingsInBatchesOfThirty() {
        // Batch 1 answers with prose around the block and a second block; batch 2 with a
        // wrong member type after one good rating; batch 3 with a capitalised safety.
        int batch = 0;
        // The handler rates exactly the paths listed in the request it gets, so the expected
        // counts follow from how the service splits the items.
        server->setHandler([&](const HttpRequest &r) {
            ++batch;
            const QStringList lines =
                userPrompt(r).split(u'\n').filter(QRegularExpression(QStringLiteral("^- ")));
            Json out = Json::array();
            for (const QString &line : lines) {
                // Cuts the path out of a line such as "- %LOCALAPPDATA%\cache0 (Cache 0, 1.0 MB)":
                // it starts after the 2 characters of "- " and runs to " (" at index 23, which
                // gives 23 - 2 = 21 characters.
                const QString path = line.mid(2, line.indexOf(QStringLiteral(" (")) - 2);
                Json e = Json::object();
                e["path"] = toStd(path);
                e["safety"] = batch == 3 ? "Safe" : "risky";
                e["info"] = toStd(QString::fromUtf8("ذاكرة مؤقتة ") + path);
                out.push_back(e);
            }
            // Spoils the second entry of the second batch, cache31. Reading that batch stops
            // there, so cache30 is kept and cache31 to cache59 are lost, while the third batch is
            // still asked for and read.
            if (batch == 2)
                out[1]["safety"] = 7;
            const QString text =
                QStringLiteral("Sure.\n```json\n") + QString::fromStdString(out.dump()) +
                QStringLiteral(
                    "\n```\nAnd also:\n```json\n[{\"path\": \"%TEMP%\\\\x\", \"safety\": \"safe\"}]\n```");
            return HttpResponse{200, chatAnswer(text)};
        });
        QList<AiScanItem> items;
        // arg() replaces only a percent sign followed by a digit, so the %LOCALAPPDATA% part stays
        // as it is.
        for (int i = 0; i < 75; ++i)
            items.push_back({QStringLiteral("%LOCALAPPDATA%\\cache%1").arg(i),
                             QStringLiteral("Cache %1").arg(i), QStringLiteral("1.0 MB")});
        const AiRatings ratings = await<AiRatings>([&](auto done) { ai.analyzeScannedItems(items, done); });
        QCOMPARE(server->requests().size(), 3);
        QCOMPARE(listedLines(server->requests().at(0).body), 30);
        QCOMPARE(listedLines(server->requests().at(1).body), 30);
        QCOMPARE(listedLines(server->requests().at(2).body), 15);
        QVERIFY(userPrompt(server->requests().at(0))
                    .contains(QStringLiteral("\n- %LOCALAPPDATA%\\cache0 (Cache 0, 1.0 MB)\n")));
        // 30 + the one read before the bad member + 15; the second block is never read.
        QCOMPARE(ratings.size(), 46);
        QVERIFY(!ratings.contains(QStringLiteral("%TEMP%\\x")));
        QCOMPARE(ratings.value(QStringLiteral("%LOCALAPPDATA%\\cache0")).safety, QStringLiteral("risky"));
        QCOMPARE(ratings.value(QStringLiteral("%LOCALAPPDATA%\\cache0")).info,
                 QString::fromUtf8("ذاكرة مؤقتة %LOCALAPPDATA%\\cache0"));
        QVERIFY(ratings.contains(QStringLiteral("%LOCALAPPDATA%\\cache30")));
        QVERIFY(!ratings.contains(QStringLiteral("%LOCALAPPDATA%\\cache31")));
        // The capital letter survives: the rating is handed on as the service wrote it, and any
        // comparison that ignores case is up to the user of the result.
        QCOMPARE(ratings.value(QStringLiteral("%LOCALAPPDATA%\\cache74")).safety, QStringLiteral("Safe"));
    }

    void ratingNullsTakeDefaults() {
        server->setHandler([](const HttpRequest &) {
            return HttpResponse{200, chatAnswer(QStringLiteral(
                                         "```json\n[{\"path\": \"a\", \"safety\": null, \"info\": null},"
                                         " {\"path\": null, \"safety\": \"safe\"}, {\"path\": \"b\", "
                                         "\"safety\": \"safe\"}]\n```"))};
        });
        const AiRatings ratings = await<AiRatings>([&](auto done) {
            // Only "a" is asked about, yet the rating for "b" is expected too: answers are not
            // matched against the items sent.
            ai.analyzeScannedItems({{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("1.0 MB")}},
                                   done);
        });
        QCOMPARE(ratings.size(), 2); // the null path counts as empty and is skipped
        // A null rating becomes "caution", neither safe nor risky, so a missing judgement is not
        // taken for approval.
        QCOMPARE(ratings.value(QStringLiteral("a")).safety, QStringLiteral("caution"));
        QCOMPARE(ratings.value(QStringLiteral("a")).info, QString());
        QCOMPARE(ratings.value(QStringLiteral("b")).safety, QStringLiteral("safe"));
    }

    void analyzePathsInBatchesOfForty() {
        int batch = 0;
        server->setHandler([&](const HttpRequest &) {
            ++batch;
            // A failed batch must not end the analysis: its error takes a line in the summary and
            // the third batch is still sent.
            if (batch == 2)
                return HttpResponse{500, "boom"};
            // The entries leave out different members on purpose, to show which defaults are
            // filled in. In the later block the number in category spoils "d", and "e" after it is
            // never reached.
            const QString block =
                batch == 1
                    ? QStringLiteral("[{\"path\": \"%TEMP%\\\\a\", \"name\": \"A\", \"safety\": \"safe\"},"
                                     " {\"path\": \"%USERPROFILE%\\\\b\", \"name\": \"B\", \"category\": "
                                     "\"cache\", \"desc\": \"bee\"}]")
                    : QStringLiteral("[{\"path\": \"%APPDATA%\\\\c\"}, {\"path\": \"d\", \"category\": 5}, "
                                     "{\"path\": \"e\"}]");
            return HttpResponse{
                200, chatAnswer(QStringLiteral("Analysis %1\n```json\n%2\n```").arg(batch).arg(block))};
        });
        QStringList paths;
        for (int i = 0; i < 90; ++i)
            paths << QStringLiteral("%USERPROFILE%\\p%1").arg(i);
        const AiAnalysisResult result =
            await<AiAnalysisResult>([&](auto done) { ai.analyzePaths(paths, done); });
        QCOMPARE(server->requests().size(), 3);
        QCOMPARE(listedLines(server->requests().at(0).body), 40);
        QCOMPARE(listedLines(server->requests().at(1).body), 40);
        QCOMPARE(listedLines(server->requests().at(2).body), 10);
        QVERIFY(userPrompt(server->requests().at(0))
                    .startsWith(QStringLiteral("Analyze these paths found on my Windows system. \nTell me")));
        QVERIFY(result.summary.startsWith(QStringLiteral("Analysis 1\n```json")));
        // The error stands between the texts of batches 1 and 3, which shows that the summary
        // keeps the order of the batches and ends each part with a line break.
        QVERIFY(result.summary.contains(
            QStringLiteral("\nError analyzing batch: AI API error: 500 boom\nAnalysis 3")));
        QVERIFY(result.summary.endsWith(QStringLiteral("```\n")));
        // Two suggestions from batch 1, none from the failed batch 2 and one from batch 3.
        QCOMPARE(result.suggestions.size(), 3); // the bad "category" ends batch 3's reading
        QCOMPARE(result.suggestions.at(0).path, QStringLiteral("%TEMP%\\a"));
        QCOMPARE(result.suggestions.at(0).category, QStringLiteral("other"));
        QCOMPARE(result.suggestions.at(1).desc, QStringLiteral("bee"));
        QCOMPARE(result.suggestions.at(2).path, QStringLiteral("%APPDATA%\\c"));
        QCOMPARE(result.suggestions.at(2).name, QString());
    }

    void emptyInputsSendNothing() {
        QVERIFY(await<AiRatings>([&](auto done) { ai.analyzeScannedItems({}, done); }).isEmpty());
        const AiAnalysisResult r = await<AiAnalysisResult>([&](auto done) { ai.analyzePaths({}, done); });
        QVERIFY(r.suggestions.isEmpty() && r.summary.isEmpty());
        // An upload of nothing reports false, the same as a refused one.
        QVERIFY(!await<bool>([&](auto done) { api.uploadPaths({}, done); }));
        QVERIFY(server->requests().isEmpty());
    }

    void suggestions_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("count");
        QTest::newRow("a block") << "```json\n[{\"path\": \"%TEMP%\\\\x\"}, {\"name\": \"n\"}]\n```" << 2;
        QTest::newRow("no block") << "I cannot help" << 0;
        // Here a wrong type discards the whole list, the good first entry included, whereas
        // ratings and path analysis keep what was read before the bad member.
        QTest::newRow("wrong type") << "```json\n[{\"path\": \"x\"}, {\"safety\": 1}]\n```" << 0;
        QTest::newRow("not an array") << "```json\n{\"path\": \"x\"}\n```" << 0;
        // An entry made only of nulls still counts; each member falls back to its default as if it
        // were absent.
        QTest::newRow("nulls take defaults")
            << "```json\n[{\"path\": \"x\"}, {\"path\": null, \"name\": null, \"category\": null, "
               "\"safety\": null, \"desc\": null}]\n```"
            << 2;
        QTest::newRow("nested too deep")
            << "```json\n[{\"path\": \"x\", \"extra\": " + QString::fromLatin1(nested(100000)) + "}]\n```"
            << 0;
    }
    void suggestions() {
        QFETCH(QString, answer);
        QFETCH(int, count);
        server->setHandler([&](const HttpRequest &) { return HttpResponse{200, chatAnswer(answer)}; });
        const QList<AiPathSuggestion> list =
            await<QList<AiPathSuggestion>>([&](auto done) { ai.suggestCleanupPaths(done); });
        QCOMPARE(list.size(), count);
        // Where a row gives entries at all it gives two, so index 1 exists, and in those rows the
        // second entry has no usable category.
        if (count)
            QCOMPARE(list.at(1).category, QStringLiteral("other"));
    }

    void folderInfo() {
        server->setHandler([](const HttpRequest &) {
            return HttpResponse{200, chatAnswer(QString::fromUtf8("هذا مجلد ذاكرة مؤقتة."))};
        });
        QString text = await<QString>([&](auto done) {
            // 536870912 bytes are 512 * 1024 * 1024, which the prompt must show as 512.0 MB.
            ai.getFolderInfo(QStringLiteral("C:\\x"), QStringLiteral("X"), 536870912, done);
        });
        QCOMPARE(text, QString::fromUtf8("هذا مجلد ذاكرة مؤقتة."));
        QVERIFY(userPrompt(server->requests().first())
                    .contains(QStringLiteral("?\nPath: C:\\x\nName: X\nSize: 512.0 MB\n\nGive a concise")));
        server->setHandler([](const HttpRequest &) { return HttpResponse{401, "denied"}; });
        text = await<QString>(
            [&](auto done) { ai.getFolderInfo(QStringLiteral("p"), QStringLiteral("n"), 0, done); });
        // There is no separate error flag here: a failure arrives through the same text, told
        // apart only by its opening words.
        QCOMPARE(text, QStringLiteral("Could not analyze: AI API error: 401 denied"));
    }

    void upload_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("201") << 201 << true;
        QTest::newRow("500") << 500 << false;
        // Only 200 and 201 count as accepted; 204 is a success in HTTP but not for this call.
        QTest::newRow("204") << 204 << false;
    }
    void upload() {
        QFETCH(int, status);
        QFETCH(bool, accepted);
        // The body is not JSON, so the rows that succeed also show that the upload goes by the
        // status alone.
        server->setHandler([=](const HttpRequest &) { return HttpResponse{status, "ignored"}; });
        QCOMPARE(
            await<bool>([&](auto done) {
                api.uploadPaths({QStringLiteral("%LOCALAPPDATA%\\Pub\\Cache"), QStringLiteral("x")}, done);
            }),
            accepted);
        const HttpRequest &r = server->requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, QByteArray("/api/paths"));
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        // The AI key is set on the other service, over the same JsonHttp, and must not travel to
        // the community server.
        QVERIFY(!r.headers.contains("authorization"));
        // Compared byte for byte: no spaces, the paths in the order given and each backslash
        // doubled as JSON requires.
        QCOMPARE(r.body, QByteArray(R"({"paths":["%LOCALAPPDATA%\\Pub\\Cache","x"]})"));
    }

    void download_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("paths");
        // The second entry has no path but is kept with an empty one, so the list is as long as
        // the one sent.
        QTest::newRow("list")
            << 200
            << QByteArray(
                   R"({"paths":[{"path":"%APPDATA%\\a","name":"A","category":"cache","votes":3},{"name":"no path"}]})")
            << QStringList{QStringLiteral("%APPDATA%\\a"), QString()};
        QTest::newRow("empty list") << 200 << QByteArray(R"({"paths":[]})") << QStringList{};
        QTest::newRow("absent member") << 200 << QByteArray(R"({"other":1})") << QStringList{};
        // The body would be a valid list, so an empty result shows that the status is checked
        // before the content.
        QTest::newRow("404") << 404 << QByteArray(R"({"paths":[{"path":"a"}]})") << QStringList{};
        // The first entry is good, yet nothing is returned: one member of the wrong type empties
        // the whole download.
        QTest::newRow("votes as text")
            << 200 << QByteArray(R"({"paths":[{"path":"a"},{"path":"b","votes":"3"}]})") << QStringList{};
        QTest::newRow("votes as fraction")
            << 200 << QByteArray(R"({"paths":[{"path":"a","votes":1.5}]})") << QStringList{};
        QTest::newRow("name as number")
            << 200 << QByteArray(R"({"paths":[{"path":"a","name":1}]})") << QStringList{};
        QTest::newRow("element not an object") << 200 << QByteArray(R"({"paths":["a"]})") << QStringList{};
        QTest::newRow("paths not an array") << 200 << QByteArray(R"({"paths":"a"})") << QStringList{};
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringList{};
        QTest::newRow("nulls take defaults")
            << 200
            << QByteArray(
                   R"({"paths":[{"path":null,"name":null,"category":null,"votes":null},{"path":"b"}]})")
            << QStringList{QString(), QStringLiteral("b")};
        QTest::newRow("null list") << 200 << QByteArray(R"({"paths":null})") << QStringList{};
        QTest::newRow("nested too deep")
            << 200 << QByteArray(R"({"paths":[{"path":"a","extra":)") + nested(100000) + "}]}"
            << QStringList{};
        // 1100000 letters exceed the limit of 1048576 bytes although the JSON itself is valid.
        QTest::newRow("over 1 MiB") << 200
                                    << QByteArray(R"({"paths":[{"path":")") + QByteArray(1100000, 'a') +
                                           QByteArray(R"("}]})")
                                    << QStringList{};
    }
    void download() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, paths);
        server->setHandler([=](const HttpRequest &) { return HttpResponse{status, body}; });
        const QList<CommunityPath> got =
            await<QList<CommunityPath>>([&](auto done) { api.downloadPaths(done); });
        // Only the paths are compared. A null and an empty QString are equal, so QString() in a
        // row matches a path that was missing or null.
        QStringList gotPaths;
        for (const CommunityPath &p : got)
            gotPaths << p.path;
        QCOMPARE(gotPaths, paths);
        QCOMPARE(server->requests().first().method, QByteArray("GET"));
        QCOMPARE(server->requests().first().target, QByteArray("/api/paths"));
        // A GET carries no body, so it must not declare a type for one.
        QVERIFY(!server->requests().first().headers.contains("content-type"));
    }
};

// Runs without a GUI application but still with the event loop that the sockets and timers need.
// The moc include that follows is required because a class with Q_OBJECT is defined in a source
// file.
QTEST_GUILESS_MAIN(TestAiCommunity)
#include "tst_ai_community.moc"
