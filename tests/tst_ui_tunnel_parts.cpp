/*
 * Builds the activation guide and the URL section straight from a hand-made TunnelScreenState and
 * judges them by what a user could see and press. Both widgets report through callbacks in an
 * Actions struct; here these only count or record, so a check compares the clicks made with the
 * calls received. Child widgets are found by object name, which makes those names part of what the
 * widgets must keep. Each data slot feeds its rows one by one to the test of the same name, and
 * every row builds its own state and widget.
 */
#include "kit/label.h"
#include "screens/tunnel/activation_guide.h"
#include "screens/tunnel/url_section.h"
#include "theme.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

using namespace quenra;
using namespace quenra::ui;

namespace {

// These names serve twice, to find the buttons and as keys of the call counts, so a button wired
// to another one's action gives a mismatch.
const QStringList kGuideButtons{"downloadButton", "installButton", "refreshStatusButton"};

// Everything derives from the id, so two ids never share an address: 7 gives the subdomain app7
// and port 3007.
TunnelUrl address(qint64 id) {
    TunnelUrl url;
    url.id = id;
    url.subdomain = QStringLiteral("app%1").arg(id);
    url.port = 3000 + int(id);
    url.fullUrl = QStringLiteral("https://app%1.ex.dev").arg(id);
    return url;
}

// Searches the whole tree below root and wants the exact text; the caller must check for null.
Label *labelWithText(QWidget *root, const QString &text) {
    for (Label *label : root->findChildren<Label *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// A failed QVERIFY2 returns from this helper only: the missing button is recorded as a failure,
// but the calling test goes on to its next check.
void click(QWidget *root, const QString &name) {
    auto *button = root->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestUiTunnelParts : public QObject {
    Q_OBJECT

private slots:
    void guideFollowsTheState_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("token");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("connected");
        QTest::newRow("inactive, nothing installed") << "inactive" << false << true << kGuideButtons << false;
        // Without a token neither download nor install is expected, only the status refresh.
        QTest::newRow("cloudflared found, no token")
            << "inactive" << true << false << QStringList{"refreshStatusButton"} << false;
        QTest::newRow("failing with a token")
            << "down" << true << true << QStringList{"installButton", "refreshStatusButton"} << false;
        // The connection outweighs the missing program: a healthy tunnel expects no button at all.
        QTest::newRow("healthy, cloudflared not found")
            << "healthy" << false << true << QStringList{} << true;
    }
    void guideFollowsTheState() {
        QFETCH(QString, status);
        QFETCH(bool, installed);
        QFETCH(bool, token);
        QFETCH(QStringList, buttons);
        QFETCH(bool, connected);
        TunnelScreenState state;
        state.registered = true;
        state.tunnelStatus = status;
        state.cloudflaredInstalled = installed;
        if (token)
            state.tunnelToken = QStringLiteral("tok-1");

        QMap<QString, int> calls;
        int sectionsMade = 0;
        ActivationGuide::Actions actions;
        actions.download = [&calls] { ++calls["downloadButton"]; };
        actions.install = [&calls] { ++calls["installButton"]; };
        actions.refresh = [&calls] { ++calls["refreshStatusButton"]; };
        // The section is made without a parent. The search for madeSection below finds it only
        // once the guide has put it into its own tree, which then owns and deletes it.
        actions.makeUrlSection = [&sectionsMade] {
            ++sectionsMade;
            auto *section = new QWidget;
            section->setObjectName(QStringLiteral("madeSection"));
            return section;
        };
        ActivationGuide guide(state, actions);

        // Each button the state calls for is there and runs its own action.
        QMap<QString, int> expected;
        for (const QString &name : kGuideButtons) {
            QCOMPARE(bool(guide.findChild<QAbstractButton *>(name)), buttons.contains(name));
            if (buttons.contains(name)) {
                click(&guide, name);
                expected[name] = 1;
            }
        }
        // Comparing the whole map also catches an action that ran twice or without its button
        // being clicked.
        QCOMPARE(calls, expected);

        // The second step is marked done exactly when the tunnel is connected.
        Label *title = labelWithText(&guide, QStringLiteral("Connect your device"));
        QVERIFY(title);
        QCOMPARE(title->color(), connected ? Palette::positive : Palette::white);
        QCOMPARE(bool(guide.findChild<QWidget *>("allSetBox")), connected);
        QCOMPARE(sectionsMade, connected ? 1 : 0);
        QCOMPARE(bool(guide.findChild<QWidget *>("madeSection")), connected);

        // The command is offered while the tunnel still needs connecting and a token is known.
        const bool offered = !connected && token;
        QCOMPARE(bool(guide.findChild<QWidget *>("commandBox")), offered);
        if (offered) {
            // Several rows copy the same command, so text left by an earlier row would hide a copy
            // button that does nothing.
            QGuiApplication::clipboard()->clear();
            click(&guide, "copyCommandButton");
            QCOMPARE(QGuiApplication::clipboard()->text(), QString("cloudflared.exe service install tok-1"));
        }
    }

    void deleteReportsTheRowsAddress_data() {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<qint64>("clicked");
        QTest::newRow("first of two") << QList<qint64>{7, 8} << qint64(7);
        QTest::newRow("second of two") << QList<qint64>{7, 8} << qint64(8);
        // The ids are out of order on purpose of the check: 9 is neither the middle value nor a
        // position, so only a lookup by id finds the right row.
        QTest::newRow("middle of three") << QList<qint64>{3, 9, 4} << qint64(9);
        QTest::newRow("the only one") << QList<qint64>{5} << qint64(5);
    }
    void deleteReportsTheRowsAddress() {
        QFETCH(QList<qint64>, ids);
        QFETCH(qint64, clicked);
        TunnelScreenState state;
        state.maxUrls = 3;
        for (qint64 id : ids)
            state.urls << address(id);
        // Destroyed after the section, being declared before it. Inputs the section has taken into
        // its form are deleted with it, and the owner deletes those still its own.
        QWidget owner;
        auto *subdomain = new QLineEdit(&owner);
        auto *port = new QLineEdit(&owner);
        QList<TunnelUrl> removed;
        UrlSection::Actions actions;
        actions.remove = [&removed](const TunnelUrl &url) { removed << url; };
        UrlSection section(state, subdomain, port, actions);

        // The click searches inside this row because the name deleteUrl carries no id.
        auto *row = section.findChild<QWidget *>(QStringLiteral("urlRow%1").arg(clicked));
        QVERIFY(row);
        click(row, "deleteUrl");
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().id, clicked);
        QCOMPARE(removed.first().fullUrl, address(clicked).fullUrl);
    }

    void formReportsCreateAndChoice_data() {
        QTest::addColumn<bool>("creating");
        QTest::addColumn<QString>("serviceType");
        QTest::addColumn<int>("creates");
        QTest::addColumn<QString>("picked");
        // The picked type differs from the starting one, since a combo box signals no change when
        // its current index is set again.
        QTest::newRow("idle, http") << false << "http" << 1 << "https";
        QTest::newRow("idle, https") << false << "https" << 1 << "http";
        QTest::newRow("creating") << true << "http" << 0 << "https";
    }
    void formReportsCreateAndChoice() {
        QFETCH(bool, creating);
        QFETCH(QString, serviceType);
        QFETCH(int, creates);
        QFETCH(QString, picked);
        TunnelScreenState state;
        state.creating = creating;
        state.serviceType = serviceType;
        state.urls << address(1);
        QWidget owner;
        auto *subdomain = new QLineEdit(&owner);
        auto *port = new QLineEdit(&owner);
        int created = 0;
        QStringList chosen;
        UrlSection::Actions actions;
        actions.create = [&created] { ++created; };
        actions.chooseServiceType = [&chosen](const QString &type) { chosen << type; };
        UrlSection section(state, subdomain, port, actions);

        // With room for another address the caller's inputs sit in the form.
        QVERIFY(section.isAncestorOf(subdomain));
        QVERIFY(section.isAncestorOf(port));
        // The button has to exist while creating too; the click must then report nothing.
        click(&section, "createButton");
        QCOMPARE(created, creates);
        QCOMPARE(bool(section.findChild<QWidget *>("createButtonSpinner")), creating);

        auto *choice = section.findChild<QComboBox *>("serviceTypeChoice");
        QVERIFY(choice);
        QCOMPARE(choice->currentData().toString(), serviceType);
        // Filling the combo box and selecting the starting type must not be reported as a choice
        // of the user.
        QVERIFY(chosen.isEmpty());
        choice->setCurrentIndex(choice->findData(picked));
        QCOMPARE(chosen, QStringList{picked});
    }
};

QTEST_MAIN(TestUiTunnelParts)
#include "tst_ui_tunnel_parts.moc"
