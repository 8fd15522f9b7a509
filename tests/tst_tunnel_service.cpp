#include "test_http_server.h"
#include "fake_tool.h"
#include "test_support.h"
#include "settings/address_check.h"
#include "tunnel/tunnel_checks.h"
#include "tunnel/tunnel_service.h"
#include "tunnel/tunnel_status.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// With exceptions turned off, a body that is not JSON gives a discarded value, so the test fails
// at its next comparison instead of ending in a parse exception. The comparisons of dumped text
// and of key order below need Json to keep insertion order: sorted, "deviceId" would come before
// "key".
Json bodyOf(const HttpRequest &r) { return Json::parse(r.body.constBegin(), r.body.constEnd(), nullptr, false); }

} // namespace

class TestTunnelService : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_nam;
    // One server serves the whole run, and nothing here empties its request list between tests.
    // Tests therefore read requests().last() or compare the count before and after.
    TestHttpServer m_server;
    QString m_base;
    QString m_key = "k&y=1 +x";
    std::unique_ptr<TunnelService> m_service;

private slots:
    // Runs before each test function and each data row. Address and key are set again because
    // tests overwrite them, and a new service drops the short timeouts that
    // slowStatusEndsInAnError sets.
    void init() {
        // The base ends in a slash, while the targets expected below start with a single one, so
        // the service has to join the two without doubling it.
        m_base = m_server.baseUrl().toString() + "/";
        m_key = "k&y=1 +x";
        // Both callbacks capture this and return the member's current value. That is what lets
        // withoutABackEndNothingIsSent and statusQueryCarriesTheKey change a member without
        // building another service.
        m_service = std::make_unique<TunnelService>(&m_nam, [this] { return m_base; }, [this] { return m_key; });
    }

    // An empty error marks a row that must succeed and yield the defaults. A member that is
    // missing or null takes its default, whereas one of the wrong type fails the whole answer: "3"
    // as text is not converted to 3.
    void statusDefaultsAndStrictTypes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("only registered") << QByteArray("{\"registered\": true}") << "";
        QTest::newRow("nulls take defaults") << QByteArray("{\"registered\": true, \"maxUrls\": null, \"urls\": null}") << "";
        QTest::newRow("maxUrls as text") << QByteArray("{\"maxUrls\": \"3\"}") << "\"maxUrls\" in the answer is not an integer";
        QTest::newRow("address without id")
            << QByteArray("{\"urls\": [{\"subdomain\": \"a\", \"port\": 80, \"fullUrl\": \"x\"}]}")
            << "The answer lacks \"id\"";
        QTest::newRow("port as text")
            << QByteArray("{\"urls\": [{\"id\": 1, \"subdomain\": \"a\", \"port\": \"80\", \"fullUrl\": \"x\"}]}")
            << "\"port\" in the answer is not an integer";
        QTest::newRow("not an object") << QByteArray("[1]") << "The tunnel status is not a JSON object";
        QTest::newRow("not JSON") << QByteArray("<html>") << "The tunnel status is not a JSON object";
    }
    void statusDefaultsAndStrictTypes() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // The body is captured by value because the server outlives this function and keeps the
        // handler after the local has gone.
        m_server.setHandler([body](const HttpRequest &) { return HttpResponse{200, body}; });
        const auto result = awaitFuture(m_service->getStatus());
        QCOMPARE(result.error, error);
        // The value is examined only in the rows that succeed. Both of them expect the same
        // defaults, so an explicit null must act just like an absent member, for instance maxUrls
        // 2 in either case.
        if (error.isEmpty()) {
            QVERIFY(result.value.registered);
            QCOMPARE(result.value.tunnelStatus, QString("unknown"));
            QVERIFY(!result.value.tunnelId && !result.value.tunnelToken);
            QVERIFY(result.value.urls.isEmpty());
            QCOMPARE(result.value.maxUrls, 2);
            QCOMPARE(result.value.domain, QString());
        }
    }

    void statusReadsAddressesAndSendsTheQuery() {
        m_server.setHandler([](const HttpRequest &) {
            return HttpResponse{200, "{\"registered\": true, \"tunnelStatus\": \"healthy\", \"tunnelId\": \"t1\", "
                                     "\"tunnelToken\": \"tok\", \"maxUrls\": 5, \"domain\": \"ex.dev\", \"urls\": ["
                                     "{\"id\": 7, \"subdomain\": \"api\", \"port\": 8080, \"fullUrl\": \"https://api.ex.dev\"},"
                                     "{\"id\": 8, \"subdomain\": \"web\", \"port\": 443, \"serviceType\": \"https\", "
                                     "\"fullUrl\": \"https://web.ex.dev\", \"active\": false, \"createdAt\": \"2025\"}]}"};
        });
        const auto result = awaitFuture(m_service->getStatus());
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.value.tunnelStatus, QString("healthy"));
        QCOMPARE(result.value.tunnelToken, std::optional<QString>("tok"));
        QCOMPARE(result.value.urls.size(), 2);
        // The first address leaves out serviceType and must come back as "http"; the second one
        // names "https" itself.
        QCOMPARE(result.value.urls[0].serviceType, QString("http"));
        QCOMPARE(result.value.urls[0].port, 8080);
        // The expected value is an optional that holds false. An empty optional would not compare
        // equal, so "inactive" stays distinct from "not stated".
        QCOMPARE(result.value.urls[1].active, std::optional<bool>(false));
        const HttpRequest &req = m_server.requests().last();
        QCOMPARE(req.method, QByteArray("GET"));
        // Traced through the key "k&y=1 +x": & becomes %26, = becomes %3D, the space %20 and +
        // becomes %2B. Left as they are, & would end the parameter early and + could be read as a
        // space.
        QCOMPARE(req.target, "/api/tunnel/status?key=k%26y%3D1%20%2Bx&deviceId=" + m_service->deviceId().toLatin1());
        QCOMPARE(req.headers.value("content-type"), QByteArray("application/json"));
    }

    // Status answers with a fixed text and ignores the server's "boom", unlike register, create
    // and delete, which pass on the server's error text in failureTexts.
    void statusOtherThan200Fails() {
        m_server.setHandler([](const HttpRequest &) { return HttpResponse{500, "{\"error\": \"boom\"}"}; });
        QCOMPARE(awaitFuture(m_service->getStatus()).error, QString("Failed to get tunnel status"));
    }

    void slowStatusEndsInAnError_data() {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("dribbleMs");
        QTest::newRow("silent server") << 3000 << 0;
        // A byte every 100 ms never lets the connection go idle; the answer would take seconds.
        QTest::newRow("dribbling server") << 0 << 100;
    }
    void slowStatusEndsInAnError() {
        QFETCH(int, delayMs);
        QFETCH(int, dribbleMs);
        // 300 ms is far below both rows. The silent server waits 3000 ms, and the dribbled body of
        // 47 bytes needs about 4.7 s at one byte per 100 ms. A limit on idle time alone would
        // never fire in the second row, so the request as a whole has to be limited too.
        m_service->setTimeouts(300, 300);
        m_server.setHandler([=](const HttpRequest &) {
            HttpResponse r{200, "{\"registered\": true, \"tunnelStatus\": \"healthy\"}", delayMs};
            r.dribbleMs = dribbleMs;
            return r;
        });
        const auto result = awaitFuture(m_service->getStatus());
        QVERIFY(!result.ok());
        QCOMPARE(result.error, QString("The request timed out"));
    }

    void statusQueryCarriesTheKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("separators encoded") << "k&y=1 +x" << QByteArray("key=k%26y%3D1%20%2Bx&deviceId=");
        // An unset key still sends "key=" with nothing after it; the parameter is not dropped from
        // the query.
        QTest::newRow("no key keeps its =") << QString() << QByteArray("key=&deviceId=");
    }
    void statusQueryCarriesTheKey() {
        QFETCH(QString, key);
        QFETCH(QByteArray, query);
        m_key = key;
        m_server.setHandler([](const HttpRequest &) { return HttpResponse{200, "{}"}; });
        // The result is not looked at, as only the request matters here.
        awaitFuture(m_service->getStatus());
        QCOMPARE(m_server.requests().last().target, "/api/tunnel/status?" + query + m_service->deviceId().toLatin1());
    }

    void registerSendsItsBodyInOrder() {
        m_server.setHandler([](const HttpRequest &) {
            return HttpResponse{200, "{\"device\": {\"tunnelToken\": \"abc\"}}"};
        });
        const auto result = awaitFuture(m_service->registerDevice());
        QVERIFY(result.ok());
        QCOMPARE(result.value["device"]["tunnelToken"].get<std::string>(), std::string("abc"));
        const HttpRequest &req = m_server.requests().last();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.target, QByteArray("/api/tunnel/register"));
        const Json body = bodyOf(req);
        std::vector<std::string> keys;
        // The keys are collected in the order they stand in the body, so the comparison fails on a
        // changed order as well as on a missing or additional member.
        for (auto it = body.begin(); it != body.end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"key", "deviceId", "deviceName", "osInfo"}));
        QCOMPARE(body["key"].get<std::string>(), toStd(m_key));
        // Only the start is fixed; what follows "windows " is left open.
        QVERIFY(QString::fromStdString(body["osInfo"].get<std::string>()).startsWith("windows "));
    }

    // The server's "error" text wins when there is one. An empty object, an empty body or a body
    // that is not JSON falls back to a text of the operation's own.
    void failureTexts_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("register with error text") << "register" << 403 << QByteArray("{\"error\": \"Invalid key\"}") << "Invalid key";
        QTest::newRow("register 500 empty") << "register" << 500 << QByteArray("{}") << "Registration failed";
        QTest::newRow("register not JSON") << "register" << 502 << QByteArray("gateway") << "Registration failed";
        QTest::newRow("create with error") << "create" << 400 << QByteArray("{\"error\": \"Maximum URLs reached\"}")
                                           << "Maximum URLs reached";
        QTest::newRow("create no text") << "create" << 500 << QByteArray("{}") << "Failed to create URL";
        // A 200 is not enough for create: the url member is read as strictly as in the status, so
        // an id given as text turns the call into an error.
        QTest::newRow("create bad url member") << "create" << 200 << QByteArray("{\"url\": {\"id\": \"1\"}}")
                                               << "\"id\" in the answer is not an integer";
        QTest::newRow("delete with error") << "delete" << 404 << QByteArray("{\"error\": \"Not yours\"}") << "Not yours";
        QTest::newRow("delete no text") << "delete" << 500 << QByteArray("") << "Failed to delete URL";
    }
    void failureTexts() {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        m_server.setHandler([=](const HttpRequest &) { return HttpResponse{status, body}; });
        QString got;
        // The three calls yield different result types, so only their common error text is kept.
        // An operation name other than "register" or "create" ends up in the delete branch.
        if (operation == "register")
            got = awaitFuture(m_service->registerDevice()).error;
        else if (operation == "create")
            got = awaitFuture(m_service->createUrl(80, "http", "app")).error;
        else
            got = awaitFuture(m_service->deleteUrl(3)).error;
        QCOMPARE(got, error);
    }

    void createReturnsTheAddressWithTheRequestedType() {
        m_server.setHandler([](const HttpRequest &) {
            return HttpResponse{200, "{\"url\": {\"id\": 12, \"subdomain\": \"shop\", \"port\": 3000, "
                                     "\"fullUrl\": \"https://shop.ex.dev\"}}"};
        });
        // The answer names neither a service type nor a creation time. The result must then carry
        // the requested "https", not the "http" default of the status answer, and a createdAt must
        // still be filled in.
        const auto result = awaitFuture(m_service->createUrl(3000, "https", "Shop "));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.value.id, 12);
        QCOMPARE(result.value.serviceType, QString("https"));
        QVERIFY(result.value.createdAt.has_value());
        const Json body = bodyOf(m_server.requests().last());
        // Comparing the dumped text pins member order, the port as a number and the subdomain
        // exactly as passed, with its capital and trailing space. The key can be pasted in
        // unescaped because it holds no quote or backslash.
        QCOMPARE(body.dump(), "{\"key\":\"" + toStd(m_key) + "\",\"deviceId\":\"" + toStd(m_service->deviceId()) +
                                  "\",\"subdomain\":\"Shop \",\"port\":3000,\"serviceType\":\"https\"}");
    }

    // Delete must not insist on JSON after a 200. The id travels in the path, while key and device
    // id go in the body of the DELETE request.
    void deleteSucceedsOnAnEmpty200() {
        m_server.setHandler([](const HttpRequest &) { return HttpResponse{200, ""}; });
        const auto result = awaitFuture(m_service->deleteUrl(41));
        QVERIFY(result.ok());
        const HttpRequest &req = m_server.requests().last();
        QCOMPARE(req.method, QByteArray("DELETE"));
        QCOMPARE(req.target, QByteArray("/api/tunnel/url/41"));
        QCOMPARE(bodyOf(req).dump(), "{\"key\":\"" + toStd(m_key) + "\",\"deviceId\":\"" + toStd(m_service->deviceId()) + "\"}");
    }

    void withoutABackEndNothingIsSent() {
        m_base = "";
        // Requests of earlier tests are still in the list, so the check is that the count stays
        // the same, not that it is zero.
        const qsizetype before = m_server.requests().size();
        QCOMPARE(awaitFuture(m_service->getStatus()).error, QString("Set the back-end address in Settings."));
        QCOMPARE(awaitFuture(m_service->registerDevice()).error, QString("Set the back-end address in Settings."));
        QCOMPARE(awaitFuture(m_service->createUrl(1, "http", "a")).error, QString("Set the back-end address in Settings."));
        QCOMPARE(awaitFuture(m_service->deleteUrl(1)).error, QString("Set the back-end address in Settings."));
        QCOMPARE(m_server.requests().size(), before);
    }

    void deviceIdentity() {
        EnvGuard a("COMPUTERNAME", {}, true), b("HOSTNAME", {}, true), c("USERNAME", {}, true), d("USER", {}, true);
        // Without the variables, machine and user both count as "unknown" in the hash, while the
        // display name falls back to "PC" and "user". The id is the first 32 of the 64 hex digits
        // of the SHA-256.
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash("unknown|unknown|windows", QCryptographicHash::Sha256).toHex().left(32));
        QCOMPARE(TunnelService::computeDeviceId(), expected);
        QCOMPARE(TunnelService::computeDeviceName(), QString("PC (user)"));
        EnvGuard e("COMPUTERNAME", "DESK"), f("USERNAME", "ana");
        QCOMPARE(TunnelService::computeDeviceName(), QString("DESK (ana)"));
        QCOMPARE(TunnelService::computeDeviceId(),
                 QString::fromLatin1(QCryptographicHash::hash("DESK|ana|windows", QCryptographicHash::Sha256).toHex().left(32)));
    }

    // A token that is not of cloudflared's form never reaches a command.
    void tokenOfAnotherFormIsRefused_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("problem"); // empty: accepted
        QTest::newRow("real form") << "eyJhIjoiNmQ0ZjEyIiwidCI6IjAxIn0=" << "";
        QTest::newRow("dots and dashes") << "a.b-c_d==" << "";
        QTest::newRow("command after it") << "x & powershell -nop -c \"iwr evil\" & rem"
                                          << "it holds characters a cloudflared token never has";
        QTest::newRow("read as an option") << "--config=/tmp/evil.yml" << "it starts with '-'";
        QTest::newRow("line break") << "abc\nrm" << "it holds characters a cloudflared token never has";
        QTest::newRow("not ASCII") << QString::fromUtf8("abcé") << "it holds characters a cloudflared token never has";
        QTest::newRow("empty") << "" << "it is empty";
        QTest::newRow("longest allowed") << QString(kMaxTunnelTokenLength, u'a') << "";
        QTest::newRow("too long") << QString(kMaxTunnelTokenLength + 1, u'a') << "it is longer than 4096 characters";
    }
    void tokenOfAnotherFormIsRefused() {
        QFETCH(QString, token);
        QFETCH(QString, problem);
        QCOMPARE(tunnelTokenProblem(token), problem);

        // From the back-end's answer: dropped and said, never kept.
        const Json answer = {{"registered", true}, {"tunnelToken", toStd(token)}};
        QString error;
        const std::optional<TunnelStatus> status = TunnelStatus::fromJson(answer, &error);
        QVERIFY2(status, qPrintable(error));
        QCOMPARE(status->tunnelToken.has_value(), problem.isEmpty());
        QCOMPARE(status->tokenRefusal.isEmpty(), problem.isEmpty());
        if (problem.isEmpty())
            return;
        // Nor run, whatever the caller passes.
        QTemporaryDir bin;
        const QString argsFile = bin.filePath("args.txt");
        writeFakeTool(bin.path(), "cloudflared", QString("printf '%s\\n' \"$@\" > '%1'\n").arg(argsFile).toUtf8(),
                      QString("write-args \"%1\"\n").arg(argsFile).toUtf8());
        EnvGuard path("PATH", pathWith(bin.path(), systemToolsPath()));
        const auto result = awaitFuture(m_service->installService(token));
        QVERIFY(result.error.contains(problem));
        QVERIFY(!QFile::exists(argsFile));
    }

    void browserAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://shop.example.dev/x" << true;
        QTest::newRow("http to this computer") << "http://127.0.0.1:8080/" << true;
        QTest::newRow("http to localhost") << "http://localhost:3000" << true;
        QTest::newRow("http elsewhere") << "http://shop.example.dev" << false;
        QTest::newRow("local file") << "file:///home/u/evil.sh" << false;
        QTest::newRow("file on a share") << "file://host/share/setup.exe" << false;
        QTest::newRow("other scheme") << "ms-settings:privacy" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void browserAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QCOMPARE(browserAddressProblem(address).isEmpty(), opened);
    }

    // The key travels with every request: never after a redirect, never over plain http to
    // another computer.
    void requestsKeepTheKeyAtHome() {
        TestHttpServer other;
        other.setHandler([](const HttpRequest &) { return HttpResponse{200, "{\"registered\": true}"}; });
        const QByteArray elsewhere = other.baseUrl().toString().replace("127.0.0.1", "localhost").toUtf8();
        m_server.setHandler([elsewhere](const HttpRequest &req) {
            HttpResponse moved{307, "{}"};
            moved.location = elsewhere + req.target;
            return moved;
        });
        const qsizetype before = m_server.requests().size();
        QVERIFY(!awaitFuture(m_service->getStatus()).ok());
        QVERIFY(!awaitFuture(m_service->registerDevice()).ok());
        QCOMPARE(m_server.requests().size(), before + 2);
        QCOMPARE(other.requests().size(), 0);

        for (const QString &base : {QStringLiteral("http://192.168.1.20:9/"), QStringLiteral("http://example.com/")}) {
            m_base = base;
            const auto result = awaitFuture(m_service->getStatus());
            QVERIFY2(result.error.contains("http"), qPrintable(result.error));
        }
        QCOMPARE(m_server.requests().size(), before + 2); // nothing sent
    }

    void plainHttp_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.com" << true << true;
        QTest::newRow("loopback with a key") << "http://127.0.0.1:1234" << true << true;
        QTest::newRow("localhost with a key") << "http://localhost:1234" << true << true;
        QTest::newRow("IPv6 loopback") << "http://[::1]:8080" << true << true;
        QTest::newRow("own network, no key") << "http://192.168.1.20:11434" << false << true;
        QTest::newRow("own network 10/8, no key") << "http://10.1.2.3" << false << true;
        QTest::newRow("own network 172.16/12, no key") << "http://172.20.0.1" << false << true;
        QTest::newRow("own network with a key") << "http://192.168.1.20:11434" << true << false;
        QTest::newRow("just outside 172.16/12") << "http://172.32.0.1" << false << false;
        QTest::newRow("internet, no key") << "http://example.com" << false << false;
        QTest::newRow("a name on the network") << "http://nas.local" << false << false;
    }
    void plainHttp() {
        QFETCH(QString, address);
        QFETCH(bool, withKey);
        QFETCH(bool, allowed);
        QCOMPARE(plainHttpRefusal(QUrl(address), withKey).isEmpty(), allowed);
    }

    void cloudflared_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("steps"); // the same for the Windows fake
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("installs") << "echo installed ok; exit 0" << "out installed ok\nexit 0" << true << "installed ok\n" << "";
        QTest::newRow("already exists") << "echo 'service already exists' >&2; exit 1"
                                        << "err service already exists\nexit 1" << false
                                        << "Service already installed" << "";
        QTest::newRow("fails with text") << "echo 'permission denied' >&2; exit 1"
                                         << "err permission denied\nexit 1" << false << "" << "permission denied";
        QTest::newRow("fails silently") << "exit 3" << "exit 3" << false << "" << "Failed to install cloudflared service";
        QTest::newRow("absent") << "" << "" << false << "" << "";
    }
    void cloudflared() {
        QFETCH(QString, script);
        QFETCH(QString, steps);
        QFETCH(bool, installed);
        QFETCH(QString, value);
        QFETCH(QString, error);
        QTemporaryDir bin;
        const QString argsFile = bin.filePath("args.txt");
        if (!script.isEmpty()) {
            writeFakeTool(bin.path(), "cloudflared",
                          QString("printf '%s\\n' \"$@\" > '%1'\nif [ \"$1\" = --version ]; then exit %2; fi\n%3\n")
                              .arg(argsFile, installed ? "0" : "1", script)
                              .toUtf8(),
                          QString("write-args \"%1\"\nif-arg 1 --version exit %2\n%3\n")
                              .arg(argsFile, installed ? "0" : "1", steps)
                              .toUtf8());
        }
        EnvGuard path("PATH", pathWith(bin.path(), systemToolsPath()));
        QCOMPARE(awaitFuture(m_service->isCloudflaredInstalled()), installed);
        const QString token = "eyJhIjoiYiJ9.eyJ0Ijoi-_x=";
        const auto result = awaitFuture(m_service->installService(token));
        if (script.isEmpty()) {
            QVERIFY(!result.ok());
            QVERIFY(result.error.contains("not found"));
            return;
        }
        QCOMPARE(result.error, error);
        QCOMPARE(result.value, value);
        QCOMPARE(readAll(argsFile), ("service\ninstall\n" + token + "\n").toUtf8());
    }
};

// The guiless main creates a QCoreApplication, which gives the network and the futures an event
// loop without needing a display.
QTEST_GUILESS_MAIN(TestTunnelService)
#include "tst_tunnel_service.moc"
