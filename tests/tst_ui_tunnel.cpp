/*
 * Drives the tunnel manager through clicks and key presses against a local HTTP server, then
 * checks the widgets, the clipboard and the requests that arrived. For each test init() builds a
 * database, hub and home screen and stores the server's address as the backend setting; cleanup()
 * takes them down. The server and the secret store outlive a single test, so requests are counted
 * from an index noted in init(). A test sets m_status and m_answer before the step that sends the
 * request, because the handler reads them when it answers. Loads and redraws finish later, so
 * openTunnel() and waitIdle() come before checks on the page.
 */
#include "hub/app_provider.h"
#include "kit/card.h"
#include "kit/label.h"
#include "kit/toast.h"
#include "screens/home/destination.h"
#include "screens/home/home_screen.h"
#include "screens/tunnel/tunnel_client.h"
#include "screens/tunnel/tunnel_screen.h"
#include "settings/memory_secret_store.h"
#include "settings/setting_keys.h"
#include "store/database_service.h"
#include "test_http_server.h"
#include "fake_tool.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace quenra;
using namespace quenra::test;
using namespace quenra::ui;

namespace {

// Two addresses with maxUrls 2, so the list is exactly full. Address 7 has no serviceType while
// address 8 has one, so both forms go through the parser.
const QByteArray kHealthyTwoUrls =
    "{\"registered\": true, \"tunnelStatus\": \"healthy\", \"tunnelId\": \"abcdefgh\", \"tunnelToken\": "
    "\"tok-secret\", \"maxUrls\": 2, \"domain\": \"ex.dev\", \"urls\": ["
    "{\"id\": 7, \"subdomain\": \"api\", \"port\": 8080, \"fullUrl\": \"https://api.ex.dev\"},"
    "{\"id\": 8, \"subdomain\": \"web\", \"port\": 443, \"serviceType\": \"https\", \"fullUrl\": "
    "\"https://web.ex.dev\"}]}";
// Leaves out the token, the id, maxUrls and the list itself, so the page has to fall back on its
// own values for them.
const QByteArray kHealthyEmpty =
    "{\"registered\": true, \"tunnelStatus\": \"healthy\", \"domain\": \"ex.dev\"}";

// The last argument turns parse exceptions off: a malformed body gives a discarded value instead
// of throwing here.
Json bodyOf(const HttpRequest &r) {
    return Json::parse(r.body.constBegin(), r.body.constEnd(), nullptr, false);
}

// A missing label and an empty one both give an empty string. Comparing with non-empty text
// therefore also proves that the label exists; comparing with an empty string would not. root must
// not be null.
QString labelText(QWidget *root, const char *name) {
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// isVisibleTo(root) asks whether the widget would be visible if root were, so it gives a useful
// answer even though most tests never show the window. A missing widget counts as not shown.
bool shown(QWidget *root, const char *name) {
    auto *widget = root->findChild<QWidget *>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(root);
}

} // namespace

// Qt runs init() and cleanup() around each data row as well, so the nine rows of
// createChecksItsInputs get nine new home screens.
class TestUiTunnel : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Folder for the fake cloudflared; init() puts it on PATH.
    std::unique_ptr<QTemporaryDir> m_bin;
    std::unique_ptr<EnvGuard> m_path;
    // The hub holds a raw pointer to the database and the home screen is given one to the hub, so
    // they are built in this order and reset in reverse.
    std::unique_ptr<DatabaseService> m_db;
    std::unique_ptr<AppProvider> m_hub;
    std::unique_ptr<HomeScreen> m_home;
    MemorySecretStore m_secrets;
    TestHttpServer m_server;
    // Answers by path; status answers come from m_status.
    QByteArray m_status = kHealthyEmpty;
    // Answer for any path other than the status one. Register, create and delete share it, so set
    // it before the click that sends the request.
    HttpResponse m_answer{200, "{}"};
    TunnelClient *m_client = nullptr;
    // Index into the server's growing request list where the current test begins. If earlier tests
    // left 5 requests, it is 5 and mid(5) starts at this test's first one.
    qsizetype m_firstRequest = 0;

    // Matches by prefix because status requests carry a query after the path. For the same reason
    // "/api/tunnel/url/" finds both creates and deletes.
    QList<HttpRequest> requestsTo(const QByteArray &prefix) const {
        QList<HttpRequest> found;
        // The server lives across tests: only this test's requests count.
        for (const HttpRequest &r : m_server.requests().mid(m_firstRequest))
            if (r.target.startsWith(prefix))
                found << r;
        return found;
    }

    // The tool file exists either way; its exit code, 0 or 1, decides whether cloudflared counts
    // as installed. Call it before openTunnel(), since the screen looks for the tool while
    // loading.
    void setCloudflared(bool installed) {
        writeFakeTool(m_bin->path(), "cloudflared", QByteArray("exit ") + (installed ? "0" : "1") + "\n",
                      QByteArray("exit ") + (installed ? "0" : "1") + "\n");
    }

    // Shows the tunnel manager and waits for its first load.
    TunnelScreen *openTunnel() {
        m_home->select(int(Destination::premium));
        m_home->setShowTunnel(true);
        TunnelScreen *screen = nullptr;
        // On failure QTRY_VERIFY does a plain return, which doesn't fit a function that returns a
        // pointer. The lambda takes that return, so after a timeout screen is still null and
        // callers must check it.
        [&] { QTRY_VERIFY((screen = m_home->currentScreen()->findChild<TunnelScreen *>())); }();
        if (screen)
            waitIdle(screen);
        return screen;
    }

    // Waits for the redraw as well as the three state flags, because the state can settle before
    // the widgets have been rebuilt. A failure here returns from this helper alone: the test is
    // marked failed, but its next lines still run.
    void waitIdle(TunnelScreen *screen) {
        QTRY_VERIFY(!screen->state().loading && !screen->state().creating && !screen->state().registering &&
                    !screen->redrawPending());
        QVERIFY(screen->findChild<QWidget *>("tunnelPage"));
    }

    // The check returns before the click when the button is missing, so a null button is never
    // clicked. As in waitIdle(), the calling test carries on.
    void clickNamed(QWidget *root, const char *name) {
        auto *button = root->findChild<QAbstractButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_bin = std::make_unique<QTemporaryDir>();
        // Needs m_bin, so it follows its creation. Tests start without cloudflared unless they
        // call this again.
        setCloudflared(false);
        m_path = std::make_unique<EnvGuard>("PATH", pathWith(m_bin->path(), systemToolsPath()));
        m_db = std::make_unique<DatabaseService>();
        QCOMPARE(m_db->init(m_dir->path()), QString());
        // The write is asynchronous. Waiting for it makes sure the address is stored before the
        // hub and the client are built on this database.
        awaitFuture(m_db->setSetting(SettingKeys::backendBaseUrl, m_server.baseUrl().toString()));
        // The same value is expected later as the "key" of status queries and of the register
        // body.
        m_secrets.writeSecret(SecretNames::accountKey, "acct-1", this, [](const QString &) {});
        m_hub = std::make_unique<AppProvider>(m_db.get());
        m_home = std::make_unique<HomeScreen>(m_hub.get());
        m_home->resize(1200, 800);
        m_client = new TunnelClient(m_db.get(), &m_secrets, &m_hub->network, m_home.get());
        m_client->service()->setTimeouts(2000, 2000);
        // The member initialisers run once for the whole test object, so values left by the
        // previous test are reset here.
        m_status = kHealthyEmpty;
        m_answer = HttpResponse{200, "{}"};
        // Taken before this test opens the tunnel page, so its first load is counted.
        m_firstRequest = m_server.requests().size();
        // Installed again for each test because failedLoadShowsTheErrorOverTheWizard replaces it.
        // It reads m_status and m_answer on each request, so a test can change what the next load
        // sees.
        m_server.setHandler([this](const HttpRequest &r) {
            if (r.target.startsWith("/api/tunnel/status"))
                return HttpResponse{200, m_status};
            return m_answer;
        });
    }

    // Reverse of the order in init(): the screen goes before the hub and the hub before the
    // database it points to. m_dir stays until the next init() replaces it, when the database is
    // already gone.
    void cleanup() {
        m_home.reset();
        m_hub.reset();
        m_db.reset();
        m_path.reset();
    }

    void premiumCardOpensManagerThatSurvivesSwitching() {
        m_home->select(int(Destination::premium));
        auto *card = m_home->currentScreen()->findChild<Card *>("cloudflareCard");
        QVERIFY(card);
        QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(m_home->showTunnel());
        QTRY_VERIFY(m_home->currentScreen()->findChild<TunnelScreen *>());

        // Leaving the destination and returning must not reset showTunnel. The manager is checked
        // at once this time, without the wait that the first opening needs.
        m_home->select(int(Destination::dashboard));
        m_home->select(int(Destination::premium));
        QVERIFY(m_home->currentScreen()->findChild<TunnelScreen *>());
        QVERIFY(m_home->currentScreen()->findChild<QAbstractButton *>("backToPremium"));

        clickNamed(m_home->currentScreen(), "backToPremium");
        QVERIFY(!m_home->showTunnel());
        QVERIFY(m_home->currentScreen()->findChild<Card *>("cloudflareCard"));
        QVERIFY(!m_home->currentScreen()->findChild<TunnelScreen *>());
        // The bar inside the card opens the manager too.
        clickNamed(m_home->currentScreen(), "openTunnelManager");
        QVERIFY(m_home->showTunnel());
    }

    // "present" names widgets that must be visible. "absent" names widgets that must not exist at
    // all, so a hidden one would fail the row.
    void pageFollowsTheStatus_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("not registered")
            << QByteArray("{\"registered\": false}") << false << QStringList{"setupWizard", "registerButton"}
            << QStringList{"statusCard", "activationGuide"};
        QTest::newRow("inactive with token")
            << QByteArray(
                   "{\"registered\": true, \"tunnelStatus\": \"inactive\", \"tunnelToken\": \"tok-secret\"}")
            << false
            << QStringList{"statusCard", "downloadButton", "installButton", "refreshStatusButton",
                           "commandBox"}
            << QStringList{"setupWizard", "allSetBox", "urlForm"};
        // Differs from the row above in two ways, no token and the tool found, so it checks their
        // joint effect and not which of them removes which widget.
        QTest::newRow("no token, cloudflared found")
            << QByteArray("{\"registered\": true, \"tunnelStatus\": \"inactive\"}") << true
            << QStringList{"refreshStatusButton"}
            << QStringList{"downloadButton", "installButton", "commandBox", "allSetBox"};
        QTest::newRow("healthy") << kHealthyEmpty << true << QStringList{"allSetBox", "urlForm", "noUrls"}
                                 << QStringList{"refreshStatusButton", "commandBox", "setupWizard"};
    }
    void pageFollowsTheStatus() {
        QFETCH(QByteArray, status);
        QFETCH(bool, installed);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Tool and status must be in place before openTunnel(), whose first load reads both.
        setCloudflared(installed);
        m_status = status;
        TunnelScreen *screen = openTunnel();
        QVERIFY(screen);
        // Compared with a filled optional, so a lookup that has not finished fails even when the
        // expected value is false.
        QCOMPARE(screen->state().cloudflaredInstalled, std::optional<bool>(installed));
        for (const QString &name : present)
            QVERIFY2(shown(screen, name.toLatin1()), qPrintable(name));
        for (const QString &name : absent)
            QVERIFY2(!screen->findChild<QWidget *>(name), qPrintable(name));
        // Every request carries the account key from the credential store.
        const QUrlQuery query(QUrl("http://x" + requestsTo("/api/tunnel/status").first().target));
        QCOMPARE(query.queryItemValue("key"), QString("acct-1"));
    }

    // With no "urls" in the answer and maxUrls 3, the count reads "0 / 3 URLs". The id has exactly
    // eight letters and still gets the ellipsis.
    void statusCardAndConnectionCommand() {
        m_status = "{\"registered\": true, \"tunnelStatus\": \"inactive\", \"tunnelId\": \"abcdefgh\", "
                   "\"tunnelToken\": \"tok-secret\", \"maxUrls\": 3}";
        TunnelScreen *screen = openTunnel();
        QVERIFY(screen);
        QCOMPARE(labelText(screen, "tunnelStatusText"), QString("Tunnel: inactive"));
        QCOMPARE(screen->findChild<Label *>("tunnelStatusText")->color(), QColor(0xFFFF9800));
        QCOMPARE(labelText(screen, "tunnelIdText"), QString("ID: abcdefgh…"));
        QCOMPARE(labelText(screen, "urlCount"), QString("0 / 3 URLs"));
        // The token becomes the last word of the command, and the copy button must put the same
        // full text on the clipboard.
        QCOMPARE(labelText(screen, "commandText"), QString("cloudflared.exe service install tok-secret"));

        clickNamed(screen, "copyCommandButton");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("cloudflared.exe service install tok-secret"));
        // The toast is searched for from the home screen, not from the tunnel screen.
        auto *toast = m_home->findChild<Toast *>();
        QVERIFY(toast);
        QCOMPARE(toast->text(), QString("✓ Command copied to clipboard!"));

        // The token never reaches the data file.
        QDirIterator files(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            QVERIFY(!readAll(files.next()).contains("tok-secret"));
    }

    void failedLoadShowsTheErrorOverTheWizard() {
        // Replaces the whole handler, so any path now fails with 500. With no status to go by, the
        // page must fall back to the setup wizard and show the error as well.
        m_server.setHandler([](const HttpRequest &) { return HttpResponse{500, "{}"}; });
        TunnelScreen *screen = openTunnel();
        QVERIFY(screen);
        QCOMPARE(labelText(screen->findChild<QWidget *>("errorBox"), "boxText"),
                 QString("Failed to get tunnel status"));
        QVERIFY(shown(screen, "setupWizard"));
        clickNamed(screen, "errorClose");
        QTRY_VERIFY(!screen->findChild<QWidget *>("errorBox"));
    }

    void registrationMovesToTheGuide() {
        m_status = "{\"registered\": false}";
        TunnelScreen *screen = openTunnel();
        QVERIFY(screen);
        // Holds just the token and the id. The "inactive" state and the limit of 2 checked below
        // are in neither this answer nor m_status, so they have to come from the program's own
        // defaults.
        m_answer =
            HttpResponse{200, "{\"device\": {\"tunnelToken\": \"tok-secret\", \"tunnelId\": \"id-123\"}}"};
        clickNamed(screen, "registerButton");
        QTRY_VERIFY(screen->state().registered);
        waitIdle(screen);
        QTRY_COMPARE(labelText(screen, "tunnelStatusText"), QString("Tunnel: inactive"));
        QCOMPARE(screen->findChild<Label *>("tunnelStatusText")->color(), QColor(0xFFFF9800));
        QCOMPARE(labelText(screen, "urlCount"), QString("0 / 2 URLs"));
        // Shown because init() left cloudflared as not installed.
        QVERIFY(shown(screen, "installButton"));
        const Json body = bodyOf(requestsTo("/api/tunnel/register").first());
        QCOMPARE(toQString(body["key"].get<std::string>()), QString("acct-1"));
    }

    // When "sent" is true the "error" column is not used. When it is false, an empty error means
    // the click is ignored without a message.
    void createChecksItsInputs_data() {
        QTest::addColumn<QString>("subdomain");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");
        // The port rows sit on both sides of the limits: 0 and 65536 are refused, 1 and 65535 are
        // sent.
        QTest::newRow("port 0") << "app"
                                << "0"
                                << "Invalid port number" << false;
        QTest::newRow("port 65536") << "app"
                                    << "65536"
                                    << "Invalid port number" << false;
        // The whole text must be a number; "80x" must not be read as 80.
        QTest::newRow("not a number") << "app"
                                      << "80x"
                                      << "Invalid port number" << false;
        QTest::newRow("port 1") << "app"
                                << "1"
                                << "" << true;
        QTest::newRow("port 80") << "app"
                                 << " 80 "
                                 << "" << true;
        QTest::newRow("port 65535") << "app"
                                    << "65535"
                                    << "" << true;
        // The subdomain is trimmed and put in lower case, so "  MyApp " is sent as "myapp".
        QTest::newRow("capitals and blanks") << "  MyApp "
                                             << "3000"
                                             << "" << true;
        // Blanks alone count as empty: no request goes out and no error appears, unlike a bad
        // port.
        QTest::newRow("empty subdomain") << "   "
                                         << "80"
                                         << "" << false;
        QTest::newRow("empty port") << "app"
                                    << ""
                                    << "" << false;
    }
    void createChecksItsInputs() {
        QFETCH(QString, subdomain);
        QFETCH(QString, port);
        QFETCH(QString, error);
        QFETCH(bool, sent);
        TunnelScreen *screen = openTunnel();
        QVERIFY(screen);
        screen->findChild<QLineEdit *>("subdomainInput")->setText(subdomain);
        screen->findChild<QLineEdit *>("portInput")->setText(port);
        m_answer = HttpResponse{
            200, "{\"url\": {\"id\": 1, \"subdomain\": \"x\", \"port\": 1, \"fullUrl\": \"u\"}}"};
        clickNamed(screen, "createButton");
        if (sent) {
            // The request leaves after the click returns, so wait for it before reading its body.
            // A status count of 2 further down is the first load from openTunnel() plus the reload
            // after the create.
            QTRY_COMPARE(requestsTo("/api/tunnel/url/create").size(), 1);
            waitIdle(screen);
            const Json body = bodyOf(requestsTo("/api/tunnel/url/create").first());
            QCOMPARE(toQString(body["subdomain"].get<std::string>()), subdomain.trimmed().toLower());
            // Sent as a JSON number, not as text: " 80 " arrives as 80.
            QCOMPARE(body["port"].get<int>(), port.trimmed().toInt());
            QCOMPARE(toQString(body["serviceType"].get<std::string>()), QString("http"));
            // Success reloads the status and empties the inputs.
            QTRY_COMPARE(requestsTo("/api/tunnel/status").size(), 2);
            QCOMPARE(screen->findChild<QLineEdit *>("subdomainInput")->text(), QString());
            QVERIFY(!screen->findChild<QWidget *>("errorBox"));
            return;
        }
        // For ignored input both sides are empty from the start, so this passes at once and proves
        // nothing about requests; the pause below does that.
        QTRY_COMPARE(screen->state().error.value_or(QString()), error);
        // Runs the event loop for 50 ms so that a request sent by mistake has time to arrive
        // before the list is checked.
        QTest::qWait(50);
        QVERIFY(requestsTo("/api/tunnel/url/create").isEmpty());
        if (!error.isEmpty())
            QTRY_COMPARE(labelText(screen->findChild<QWidget *>("errorBox"), "boxText"), error);
        else
            QVERIFY(!screen->findChild<QWidget *>("errorBox"));
    }

    // Enter in either field creates the address, as "Create" does; the reload that follows
    // leaves focus in the field the user typed in, not somewhere else in the window.
    void enterInEitherFieldCreates_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("subdomain") << "subdomainInput";
        QTest::newRow("port") << "portInput";
    }
    void enterInEitherFieldCreates() {
        QFETCH(QString, field);
        TunnelScreen *screen = openTunnel();
        QVERIFY(screen);
        QWidget *window = screen->window();
        // Keyboard focus needs a shown and active window; without one QApplication::focusWidget()
        // would be null.
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        screen->findChild<QLineEdit *>("subdomainInput")->setText("app");
        screen->findChild<QLineEdit *>("portInput")->setText("8080");
        m_answer = HttpResponse{
            200, "{\"url\": {\"id\": 1, \"subdomain\": \"x\", \"port\": 1, \"fullUrl\": \"u\"}}"};
        auto *input = screen->findChild<QLineEdit *>(field);
        input->setFocus(Qt::TabFocusReason);
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(requestsTo("/api/tunnel/url/create").size(), 1);
        QCOMPARE(bodyOf(requestsTo("/api/tunnel/url/create").first())["port"].get<int>(), 8080);
        waitIdle(screen);
        // Compares the object name and not the pointer, so a field rebuilt by the reload still
        // counts. The wait allows focus to return late, and on failure the message names the
        // widget that has it, or "none".
        QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == field,
                     qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() + "/" +
                                                                  QApplication::focusWidget()->metaObject()->className()
                                                            : QString("none")));
    }

    // The server sends "Exception: Failed to create URL"; the part up to the first blank must be
    // gone in the box.
    void refusedCreateShowsTheTextWithoutItsPrefix() {
        TunnelScreen *screen = openTunnel();
        QVERIFY(screen);
        screen->findChild<QLineEdit *>("subdomainInput")->setText("app");
        screen->findChild<QLineEdit *>("portInput")->setText("80");
        m_answer = HttpResponse{400, "{\"error\": \"Exception: Failed to create URL\"}"};
        clickNamed(screen, "createButton");
        // labelText() needs a non-null root, so wait until the box exists before reading from it.
        QTRY_VERIFY(screen->findChild<QWidget *>("errorBox"));
        QCOMPARE(labelText(screen->findChild<QWidget *>("errorBox"), "boxText"),
                 QString("Failed to create URL"));
        // A failed create keeps what the user typed.
        QCOMPARE(screen->findChild<QLineEdit *>("subdomainInput")->text(), QString("app"));
    }

    void fullListHidesTheInputsAndDeletesAfterConfirmation() {
        m_status = kHealthyTwoUrls;
        TunnelScreen *screen = openTunnel();
        QVERIFY(screen);
        QCOMPARE(labelText(screen, "formLine"), QString("Maximum URLs reached. Delete one to add another."));
        // At the limit the input still exists but is hidden, while the create button is not built
        // at all.
        QVERIFY(!screen->findChild<QLineEdit *>("subdomainInput")->isVisibleTo(screen));
        QVERIFY(!screen->findChild<QWidget *>("createButton"));
        QVERIFY(shown(screen, "urlRow7"));
        QVERIFY(shown(screen, "urlRow8"));

        // The search starts at row 8 because the button's name carries no id; from the whole
        // screen it could find another row's button.
        clickNamed(screen->findChild<QWidget *>("urlRow8"), "copyUrl");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("https://web.ex.dev"));

        // Cancel first: nothing is sent.
        QString message;
        // Queued before the click because the confirmation is modal and clickNamed() does not
        // return until it closes. The timer fires inside the dialog's event loop and closes it;
        // without it the test would hang. By then message, captured by reference, is still in
        // scope.
        QTimer::singleShot(0, this, [&message] {
            auto *dialog = qobject_cast<QWidget *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            message = labelText(dialog, "confirmMessage");
            QTest::mouseClick(dialog->findChild<QAbstractButton *>("cancelButton"), Qt::LeftButton);
        });
        clickNamed(screen->findChild<QWidget *>("urlRow8"), "deleteUrl");
        QCOMPARE(message, QString("This will remove https://web.ex.dev\nand its DNS record."));
        QVERIFY(requestsTo("/api/tunnel/url/").isEmpty());

        // Same scheme as above, this time confirming.
        QTimer::singleShot(0, this, [] {
            auto *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QTest::mouseClick(dialog->findChild<QAbstractButton *>("confirmButton"), Qt::LeftButton);
        });
        // Switched before the delete so that the reload after it finds an empty list. The delete
        // itself gets the default "{}" from m_answer.
        m_status = kHealthyEmpty;
        clickNamed(screen->findChild<QWidget *>("urlRow8"), "deleteUrl");
        QTRY_COMPARE(requestsTo("/api/tunnel/url/").size(), 1);
        const HttpRequest del = requestsTo("/api/tunnel/url/").first();
        QCOMPARE(del.method, QByteArray("DELETE"));
        // Exact match: the id of row 8 is the last part of the path, with no query after it.
        QCOMPARE(del.target, QByteArray("/api/tunnel/url/8"));
        waitIdle(screen);
        QTRY_VERIFY(shown(screen, "noUrls"));
        // With the list below its limit again, the hidden inputs must come back.
        QVERIFY(screen->findChild<QLineEdit *>("subdomainInput")->isVisibleTo(screen));
    }
};

QTEST_MAIN(TestUiTunnel)
#include "tst_ui_tunnel.moc"
