// Address checking, the Settings dialog and where it keeps keys, with the in-memory store.

#include "hub_fixture.h"
#include "screens/settings/settings_dialog.h"
#include "settings/address_check.h"
#include "settings/memory_secret_store.h"
#include "settings/setting_keys.h"
#include "store/database_service.h"
#include "test_support.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::ui;

// Qt Test runs init before, and cleanup after, every test function and every data row, so each row
// works on a freshly opened fixture. The dialogs are locals of the test functions and hold the
// fixture's hub as a raw pointer. They are destroyed when the function returns, before cleanup
// closes the fixture, and a dialog kept in a member would break that order.
class TestUiSettings : public QObject {
    Q_OBJECT

private slots:
    // open answers with an error text, and an empty one means success. A failure here makes Qt
    // Test skip the function or row instead of running it on a half-open fixture.
    void init() { QCOMPARE(m_fx.open(), QString()); }
    void cleanup() { m_fx.close(); }

    void checkAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain https") << "https://api.example.com"
                                     << "https://api.example.com" << true;
        QTest::newRow("trailing slash removed") << "https://api.example.com/"
                                                << "https://api.example.com" << true;
        QTest::newRow("path, port, spaces, slashes") << "  http://10.0.0.2:8080/v1// "
                                                     << "http://10.0.0.2:8080/v1" << true;
        QTest::newRow("empty clears") << "   "
                                      << "" << true;
        QTest::newRow("other scheme") << "ftp://files.example.com"
                                      << "" << false;
        QTest::newRow("no scheme") << "example.com"
                                   << "" << false;
        QTest::newRow("no host") << "https://"
                                 << "" << false;
        QTest::newRow("query") << "https://example.com/api?key=1"
                               << "" << false;
        QTest::newRow("fragment") << "https://example.com/#top"
                                  << "" << false;
        QTest::newRow("space inside") << "https://exa mple.com"
                                      << "" << false;
    }
    void checkAddress() {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(bool, ok);
        // The qualifier is needed because this method has the same name as the function under
        // test. Without it the name would find the method itself, which takes no argument.
        const AddressCheck check = quenra::checkAddress(text);
        QCOMPARE(check.ok(), ok);
        QCOMPARE(check.address, address);
        // Verdict and message must agree both ways: a refusal carries a reason, and an accepted
        // text, blank input included, carries none.
        QCOMPARE(check.error.isEmpty(), ok);
    }

    // Runs two saves on one dialog, first a refused one and then a good one, so it also shows that
    // what was typed before the refusal is still there for the second try.
    void savesAddressesAndKeysApart() {
        // The key is in the store before the dialog exists, so the dialog has something to load.
        // The callback ignores the outcome, since the text comparison below would expose a failed
        // write.
        m_fx.secrets->writeSecret(SecretNames::accountKey, QStringLiteral("acct-old"), this,
                                  [](const QString &) {});
        SettingsDialog dialog(m_fx.hub.get());
        dialog.show();
        auto *account = dialog.findChild<QLineEdit *>(QStringLiteral("accountKey"));
        auto *aiKey = dialog.findChild<QLineEdit *>(QStringLiteral("aiApiKey"));
        // The key fields become enabled some time after the dialog is shown. Reading or typing
        // before that could meet a field whose stored key has not arrived yet.
        QTRY_VERIFY(account->isEnabled() && aiKey->isEnabled());
        QCOMPARE(account->text(), QStringLiteral("acct-old"));
        QCOMPARE(account->echoMode(), QLineEdit::Password);
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("accountKeyReveal")), Qt::LeftButton);
        QCOMPARE(account->echoMode(), QLineEdit::Normal);

        // A bad address keeps everything back and says which field is wrong.
        auto *backend = dialog.findChild<QLineEdit *>(QStringLiteral("backendBaseUrl"));
        // This text has no scheme, like the "no scheme" row above. The AI key typed next is fine
        // in itself, so its absence from the store afterwards shows that one bad field holds back
        // the others.
        QTest::keyClicks(backend, QStringLiteral("backend.example.com"));
        QTest::keyClicks(aiKey, QStringLiteral("sk-secret-123"));
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("backendBaseUrlError"))->isVisible());
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("aiBaseUrlError"))->isVisible());
        QVERIFY(!m_fx.db->getSetting(SettingKeys::backendBaseUrl));
        QVERIFY(!m_fx.secrets->stored(SecretNames::aiApiKey));
        QVERIFY(dialog.isVisible());

        // setText replaces the refused text, where more key clicks would have been added to it.
        // The closing slash is there on purpose: the setting read back below must have lost it.
        backend->setText(QStringLiteral("https://backend.example.com/"));
        dialog.findChild<QLineEdit *>(QStringLiteral("aiBaseUrl"))
            ->setText(QStringLiteral("https://ai.example.com"));
        // The spy has to be in place before the click, or a dialog that finishes at once would go
        // uncounted. The wait after the click covers one that finishes later.
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_fx.db->getSetting(SettingKeys::backendBaseUrl),
                 QStringLiteral("https://backend.example.com"));
        QCOMPARE(m_fx.db->getSetting(SettingKeys::aiBaseUrl), QStringLiteral("https://ai.example.com"));
        // This key was typed before the refused save and not touched since. The account key on the
        // next line was loaded but never edited, and saving must leave it as it was.
        QCOMPARE(m_fx.secrets->stored(SecretNames::aiApiKey), QStringLiteral("sk-secret-123"));
        QCOMPARE(m_fx.secrets->stored(SecretNames::accountKey), QStringLiteral("acct-old"));

        // The addresses outlive the run; the keys never reach the data file.
        m_fx.db->flush();
        // The flush comes first so that pending writes are in the bytes read here. Finding the
        // address proves that a plain search works on this file, which gives the two searches for
        // absent keys their meaning.
        const QByteArray file = test::readAll(m_fx.db->dbPath());
        QVERIFY(file.contains("https://backend.example.com"));
        QVERIFY(!file.contains("sk-secret-123"));
        QVERIFY(!file.contains("acct-old"));
        // A second service reads the same folder from disk, so the answer cannot come from values
        // the first one holds in memory.
        DatabaseService reopened;
        QCOMPARE(reopened.openReadOnly(m_fx.dir->path()), QString());
        QCOMPARE(reopened.getSetting(SettingKeys::backendBaseUrl),
                 QStringLiteral("https://backend.example.com"));
    }

    // An address that a request would refuse is refused where it is typed, with the reason.
    void plainHttpSaidWhereItIsSet_data() {
        // The field column serves three lookups: the line edit's object name, the error label's
        // name with "Error" added, and the key of the stored setting. Those names have to stay in
        // step for a row to work.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("aiKey");
        QTest::addColumn<bool>("kept");
        QTest::newRow("AI on the own network, no key") << "aiBaseUrl" << "http://192.168.1.20:11434" << "" << true;
        QTest::newRow("AI on the own network with a key") << "aiBaseUrl" << "http://192.168.1.20:11434" << "sk-1"
                                                          << false;
        QTest::newRow("AI on this computer with a key") << "aiBaseUrl" << "http://127.0.0.1:1234" << "sk-1" << true;
        QTest::newRow("AI over the internet, no key") << "aiBaseUrl" << "http://ai.example.com" << "" << false;
        QTest::newRow("back-end on the own network") << "backendBaseUrl" << "http://10.0.0.2" << "" << false;
        QTest::newRow("back-end on this computer") << "backendBaseUrl" << "http://localhost:8000" << "" << true;
    }
    void plainHttpSaidWhereItIsSet() {
        QFETCH(QString, field);
        QFETCH(QString, address);
        QFETCH(QString, aiKey);
        QFETCH(bool, kept);
        SettingsDialog dialog(m_fx.hub.get());
        dialog.show();
        auto *key = dialog.findChild<QLineEdit *>(QStringLiteral("aiApiKey"));
        QTRY_VERIFY(key->isEnabled());
        // The key is set before saving because the verdict on the AI address depends on it: the
        // same address is kept or refused in the first two rows by this text alone.
        key->setText(aiKey);
        dialog.findChild<QLineEdit *>(field)->setText(address);
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("saveButton")), Qt::LeftButton);
        auto *error = dialog.findChild<QLabel *>(field + "Error");
        QCOMPARE(error->isVisible(), !kept);
        if (!kept)
            QVERIFY2(error->text().contains("http"), qPrintable(error->text()));
        // A kept address may reach the database after the click returns, so the check waits for
        // it. In a refused row the setting has to be absent.
        QTRY_COMPARE(m_fx.db->getSetting(field).has_value(), kept);
    }

    // The days are given as typed text. Zero is a valid choice and differs from an empty field,
    // which is refused. Blanks around " 30 " are tolerated, and 99999 lies above the accepted
    // range.
    void cleaningChoices_data() {
        QTest::addColumn<bool>("toBin");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("kept");
        QTest::newRow("bin off, no active days") << false << QStringLiteral("0") << true;
        QTest::newRow("bin on, a month") << true << QStringLiteral(" 30 ") << true;
        QTest::newRow("no days given") << false << QString() << false;
        QTest::newRow("too many days") << false << QStringLiteral("99999") << false;
    }
    void cleaningChoices() {
        QFETCH(bool, toBin);
        QFETCH(QString, days);
        QFETCH(bool, kept);
        SettingsDialog dialog(m_fx.hub.get());
        dialog.show();
        auto *bin = dialog.findChild<QAbstractButton *>(QStringLiteral("moveToRecycleBin"));
        auto *daysField = dialog.findChild<QLineEdit *>(QStringLiteral("activeProjectDays"));
        // Unset, the bin is on and a week counts as active.
        QVERIFY(bin->isChecked());
        QCOMPARE(daysField->text(), QStringLiteral("7"));
        // The AI key field is waited for as well, although this test never edits it, so that Save
        // is pressed with loading finished.
        QTRY_VERIFY(daysField->isEnabled() &&
                    dialog.findChild<QLineEdit *>(QStringLiteral("aiApiKey"))->isEnabled());

        // The switch starts out on, as checked above, so a click is needed just for the rows that
        // want it off.
        if (!toBin)
            QTest::mouseClick(bin, Qt::LeftButton);
        QCOMPARE(bin->isChecked(), toBin);
        daysField->setText(days);
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("activeProjectDaysError"))->isVisible(), !kept);
        // Both refused rows have also switched the bin off. That valid change must not be stored
        // either, because a save with one bad field writes neither setting.
        if (!kept) {
            QVERIFY(dialog.isVisible());
            QVERIFY(!m_fx.db->getSetting(SettingKeys::moveToRecycleBin));
            QVERIFY(!m_fx.db->getSetting(SettingKeys::activeProjectDays));
            return;
        }
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(m_fx.hub->movesToRecycleBin(), toBin);
        // Trimming gives the number the dialog should have understood: " 30 " becomes 30.
        QCOMPARE(m_fx.hub->activeProjectDays(), days.trimmed().toInt());
    }

    // An emptied key field means removal. The entry has to be gone from the store after saving,
    // not left at its old value.
    void clearingAKeyRemovesIt() {
        m_fx.secrets->writeSecret(SecretNames::aiApiKey, QStringLiteral("sk-old"), this,
                                  [](const QString &) {});
        SettingsDialog dialog(m_fx.hub.get());
        dialog.show();
        auto *aiKey = dialog.findChild<QLineEdit *>(QStringLiteral("aiApiKey"));
        // Waiting for the text itself, not just for the field to be enabled, makes sure there is a
        // loaded key for clear to remove.
        QTRY_COMPARE(aiKey->text(), QStringLiteral("sk-old"));
        aiKey->clear();
        QSignalSpy finished(&dialog, &QDialog::finished);
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!m_fx.secrets->stored(SecretNames::aiApiKey));
    }

    // A key that cannot be stored is handled differently from a bad address: the other settings
    // are still saved, but the dialog stays open and shows the store's message.
    void storeWithoutBackendRefusesKey() {
        SettingsDialog dialog(m_fx.hub.get());
        dialog.show();
        auto *account = dialog.findChild<QLineEdit *>(QStringLiteral("accountKey"));
        QTRY_VERIFY(account->isEnabled());
        // The failure is switched on after the fields have loaded, so it hits the write on Save
        // and not the first read.
        m_fx.secrets->setFailure(QStringLiteral("No keychain service available"));
        QTest::keyClicks(account, QStringLiteral("acct-new"));
        dialog.findChild<QLineEdit *>(QStringLiteral("cloudflaredInstallerUrl"))
            ->setText(QStringLiteral("https://downloads.example.com/cloudflared.msi"));
        // This waits for the key writes to settle instead of for finished, because the dialog is
        // expected to stay open after a failed write.
        QSignalSpy settled(&dialog, &SettingsDialog::secretsSettled);
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(settled.count(), 1);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.statusText().contains(QStringLiteral("No keychain service available")));
        QVERIFY(!m_fx.secrets->stored(SecretNames::accountKey));
        QCOMPARE(m_fx.db->getSetting(SettingKeys::cloudflaredInstallerUrl),
                 QStringLiteral("https://downloads.example.com/cloudflared.msi"));
        m_fx.db->flush();
        // A refused key must not fall back to the data file. The flush before this makes any
        // pending write visible to the search.
        QVERIFY(!test::readAll(m_fx.db->dbPath()).contains("acct-new"));
    }

private:
    // One fixture object serves the whole run and is opened and closed around each row. The tests
    // reach the hub, the database, the secret store and the data folder through it.
    test::HubFixture m_fx;
};

// The application object has to exist before any widget, and the theme is applied before the first
// dialog is built. The exit code is the result of qExec, which is zero when all tests pass.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AppTheme::apply(app);
    TestUiSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_settings.moc"
