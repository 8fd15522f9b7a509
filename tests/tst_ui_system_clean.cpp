/*
 * Drives the system clean screen from end to end: lays files in a temporary tree, lets the screen
 * measure and clean them, then checks both what the widgets say and what is left on disk. Fixture,
 * database and hub are made anew for each test and taken down in reverse. Files have to be laid
 * before the screen is shown, because its first showing starts the measuring and later screens on
 * the same hub reuse the figures. Widgets are found by object name, results are read from the hub
 * that test and screen share, and work that ends later is awaited with the QTRY macros.
 */
#include "hub/app_provider.h"
#include "kit/badge.h"
#include "kit/confirm_dialog.h"
#include "kit/elided_label.h"
#include "kit/filled_button.h"
#include "kit/label.h"
#include "kit/tab_strip.h"
#include "screens/system/system_clean_screen.h"
#include "screens/system/system_target_card.h"
#include "system_fixture.h"
#include "test_support.h"
#include "theme.h"
#include "undeletable_file.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;
using namespace quenra::ui;

namespace {

// isVisibleTo() asks whether a card would show if the screen did, so this works on a screen not
// yet shown. It takes a non-const widget, hence the cast. The ids come in child order, so callers
// sort them before comparing.
QStringList visibleCards(const SystemCleanScreen &screen) {
    QStringList ids;
    for (SystemTargetCard *card : screen.findChildren<SystemTargetCard *>()) {
        if (card->isVisibleTo(const_cast<SystemCleanScreen *>(&screen)))
            ids << card->targetId();
    }
    return ids;
}

// A category without a summary box gives an empty string, so a wrong name fails the comparison
// instead of crashing on a null pointer.
QString summary(const SystemCleanScreen &screen, const char *category) {
    auto *box = screen.findChild<QWidget *>(QString("summary_") + category);
    return box ? box->findChild<Label *>("summaryValue")->text() : QString();
}

// The open confirmation, if any.
ConfirmDialog *openDialog(QWidget *screen) {
    // A dialog that was closed may still be a child of the screen, so being a child is not enough
    // to count as open.
    for (ConfirmDialog *dialog : screen->findChildren<ConfirmDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestUiSystemClean : public QObject {
    Q_OBJECT

    std::unique_ptr<SystemFixture> m_fixture;
    // QTemporaryDir removes its folder when destroyed, so it has to outlive the database opened
    // inside it.
    std::unique_ptr<QTemporaryDir> m_dataDir;
    std::unique_ptr<DatabaseService> m_db;
    // Gets a bare pointer from m_db, so the database must live at least as long as the hub.
    std::unique_ptr<AppProvider> m_hub;

    // Valid between init() and cleanup(); outside them the pointer is null.
    SystemFixture &f() { return *m_fixture; }

    // A shown screen whose first measurement has finished.
    std::unique_ptr<SystemCleanScreen> measuredScreen() {
        auto screen = std::make_unique<SystemCleanScreen>(m_hub.get());
        screen->resize(1100, 700);
        screen->show();
        // Both halves are needed: before the first frame the list is still empty and nothing is
        // scanning, so waiting for the flag alone could end before the measuring began. After 20
        // seconds the caller gets null, which is why tests check the pointer first.
        if (!QTest::qWaitFor([&] { return m_hub->systemTargets.size() == 19 && !m_hub->systemScanning; },
                             20000))
            return nullptr;
        // Lets events already queued reach the cards before a test reads their texts.
        QCoreApplication::processEvents();
        return screen;
    }

private slots:
    void initTestCase() { AppTheme::apply(*qApp); }

    void init() {
        m_fixture = std::make_unique<SystemFixture>();
        m_dataDir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<DatabaseService>();
        // An empty string means the database opened. On failure QCOMPARE returns from init() here,
        // and Qt Test then does not run the test function, so no test meets a null hub.
        QCOMPARE(m_db->init(m_dataDir->path()), QString());
        m_hub = std::make_unique<AppProvider>(m_db.get());
        f().fakePowershell();
    }

    // The order matters: the hub goes before the database it was given, and the database before
    // the folder it was opened in. Resetting a null pointer does nothing, so this also works after
    // an init() that stopped halfway.
    void cleanup() {
        m_hub.reset();
        m_db.reset();
        m_dataDir.reset();
        m_fixture.reset();
    }

    void firstShowingBuildsAndMeasures() {
        // Two blocks and three on disk.
        writeFile(f().temp + "/a.tmp", 5000);
        writeFile(f().local + "/Mozilla/Firefox/Profiles/p/cache2/x", 9000);
        // 5000 bytes take two blocks of 4096 (8192) and 9000 take three (12288). With another
        // block size the test stops here, at the cause, rather than later at a summary text.
        QCOMPARE(bytesOnDisk(f().temp), qint64(8192));
        QCOMPARE(bytesOnDisk(f().local + "/Mozilla/Firefox/Profiles/p/cache2"), qint64(12288));
        SystemCleanScreen screen(m_hub.get());
        QVERIFY(m_hub->systemTargets.isEmpty()); // nothing before the first frame
        // The screen is not shown yet, so isVisible() would be false whatever the label's own
        // state.
        QVERIFY(screen.findChild<QWidget *>("noItems")->isVisibleTo(&screen));
        screen.show();
        QTRY_VERIFY(!m_hub->systemTargets.isEmpty());
        QTRY_VERIFY(!m_hub->systemScanning);
        // Waits for the text too, since the labels may be redrawn a little after the hub's flag
        // drops. 8192 / 1024 gives 8.0 KB.
        QTRY_COMPARE(summary(screen, "system"), QString("8.0 KB"));
        QCOMPARE(summary(screen, "browser"), QString("12.0 KB"));
        QCOMPARE(summary(screen, "flutter"), QString("0 B"));
        QVERIFY(!screen.findChild<QWidget *>("scanLabel")->isVisible());
        QCOMPARE(visibleCards(screen).size(), 19);

        // Opening the screen again neither rebuilds nor measures.
        writeFile(f().temp + "/b.tmp", 4096);
        SystemCleanScreen again(m_hub.get());
        again.show();
        // Gives a measurement time to start, if one were going to. The new 4096-byte file would
        // raise the figure from 8.0 to 12.0 KB, so the old text below shows that the first result
        // was reused.
        QTest::qWait(50);
        QVERIFY(!m_hub->systemScanning);
        QCOMPARE(summary(again, "system"), QString("8.0 KB"));
    }

    void tabsShowTheirCategory_data() {
        // The object name of the tab's button; the other column holds the ids of the cards that
        // must remain.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("browser") << "tab_browser"
                                 << QStringList{"chrome_cache", "edge_cache", "firefox_cache"};
        QTest::newRow("flutter") << "tab_flutter"
                                 << QStringList{"pub_cache_hosted", "pub_cache_git", "flutter_engine_cache",
                                                "dart_tool_cache"};
    }

    void tabsShowTheirCategory() {
        QFETCH(QString, tab);
        QFETCH(QStringList, expected);
        auto screen = measuredScreen();
        QVERIFY(screen);
        QTest::mouseClick(screen->findChild<QAbstractButton *>(tab), Qt::LeftButton);
        QStringList shown = visibleCards(*screen);
        // Both lists are sorted because the test is about which cards show, not about the order in
        // which the children are found.
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);
        // Going back to the first tab must bring back the cards that the filter hid.
        QTest::mouseClick(screen->findChild<QAbstractButton *>("tab_all"), Qt::LeftButton);
        QCOMPARE(visibleCards(*screen).size(), 19);
    }

    void cardShowsBadgesAndButtonState() {
        writeFile(f().local + "/pip/Cache/x", 10);
        QCOMPARE(bytesOnDisk(f().local + "/pip/Cache"), qint64(4096)); // a block, not 10 bytes
        auto screen = measuredScreen();
        QVERIFY(screen);
        SystemTargetCard *sysTemp = screen->card("win_sys_temp");
        auto *admin = sysTemp->findChild<Badge *>("adminTag");
        QVERIFY(admin);
        QCOMPARE(admin->toolTip(), QString("May require administrator rights"));
        // A target that needs no rights has no tag at all, rather than a hidden one, so looking it
        // up gives null.
        QVERIFY(!screen->card("pip_cache")->findChild<Badge *>("adminTag"));
        auto *safety = screen->card("idea_cache")->findChild<Badge *>("safetyBadge");
        QCOMPARE(safety->text(), QString("RISKY"));
        QCOMPARE(safety->toolTip(), m_hub->systemTarget("idea_cache")->safetyNote);
        QCOMPARE(screen->card("recycle")->findChild<Badge *>("safetyBadge")->text(), QString("CAUTION"));

        // Something to clean, nothing to clean, and the Recycle Bin that is always offered.
        QVERIFY(screen->card("pip_cache")->findChild<FilledButton *>("cleanButton")->isEnabled());
        // Nothing was written to the npm cache, so there is nothing to clean and the button is
        // disabled.
        QVERIFY(!screen->card("npm_cache")->findChild<FilledButton *>("cleanButton")->isEnabled());
        QVERIFY(screen->card("recycle")->findChild<FilledButton *>("cleanButton")->isEnabled());
        // The bin's pill reads 0 B while its button is enabled, so the size alone does not decide
        // the button's state.
        QCOMPARE(screen->card("recycle")->findChild<Badge *>("sizePill")->text(), QString("0 B"));
        QCOMPARE(screen->card("pip_cache")->findChild<Badge *>("sizePill")->text(), QString("4.0 KB"));
    }

    // Three steps on one screen, each relying on the state the last one left: a cancelled clean, a
    // partial one and a failed one.
    void confirmedCleanShowsTheOutcome() {
        // Two blocks that go and one that stays.
        writeFile(f().temp + "/a.tmp", 5000);
        writeFile(f().temp + "/locked.tmp", 50);
        QCOMPARE(bytesOnDisk(f().temp + "/a.tmp"), qint64(8192));
        QCOMPARE(bytesOnDisk(f().temp + "/locked.tmp"), qint64(4096));
        // Kept as a local because the file has to stay undeletable until the test ends. Where that
        // cannot be arranged the test is skipped, as a partial clean could not be brought about.
        UndeletableFile locked(f().temp + "/locked.tmp");
        if (!locked.ok())
            QSKIP(UndeletableFile::whyNot());
        writeFile(f().roaming + "/npm-cache/held", 70);
        // This is the one file in the npm cache, so its clean deletes 0 items and counts as
        // failed, while the temp folder loses one file of two and counts as cleaned.
        UndeletableFile held(f().roaming + "/npm-cache/held");
        auto screen = measuredScreen();
        QVERIFY(screen);

        // Cancel changes nothing.
        QTest::mouseClick(screen->card("win_temp")->findChild<FilledButton *>("cleanButton"), Qt::LeftButton);
        ConfirmDialog *dialog = openDialog(screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<Label *>("dialogTitle")->text(), QString("Clean \"Windows Temp\"?"));
        // 8192 bytes of a.tmp and 4096 of locked.tmp make the 12.0 KB. The folders follow one to a
        // line, with the platform's separators.
        QCOMPARE(dialog->findChild<Label *>("confirmMessage")->text(),
                 // The folders themselves, not the description.
                 QString("This will permanently delete 12.0 KB of files from:\n") +
                     QDir::toNativeSeparators(m_hub->systemTarget("win_temp")->paths.join(u'\n')));
        QTest::mouseClick(dialog->findChild<QAbstractButton *>("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!openDialog(screen.get()));
        // isCleaned has three states: empty while no clean has run, true when something was
        // deleted, false when nothing could be.
        QVERIFY(!m_hub->systemTarget("win_temp")->isCleaned.has_value());

        // A partial clean succeeds in part; the rest stays reclaimable and is offered again.
        QTest::mouseClick(screen->card("win_temp")->findChild<FilledButton *>("cleanButton"), Qt::LeftButton);
        // The cancelled dialog was awaited until it was gone, so the one found here belongs to the
        // second click.
        QTest::mouseClick(openDialog(screen.get())->findChild<QAbstractButton *>("confirmButton"),
                          Qt::LeftButton);
        QTRY_COMPARE(m_hub->systemTarget("win_temp")->isCleaned, std::optional<bool>(true));
        // What is left is the single block of locked.tmp.
        QTRY_COMPARE(screen->card("win_temp")->findChild<Badge *>("sizePill")->text(),
                     QString("Partly cleaned \u2014 4.0 KB left"));
        QVERIFY(!screen->card("win_temp")->findChild<QWidget *>("doneMark")->isVisible());
        // Down from 12.0 KB to the block that stayed. The npm cache's block is not part of this
        // category, or the figure would be 8.0 KB.
        QCOMPARE(summary(*screen, "system"), QString("4.0 KB"));

        // A failed clean shows its failure text below the description, and may be tried again.
        QTest::mouseClick(screen->card("npm_cache")->findChild<FilledButton *>("cleanButton"),
                          Qt::LeftButton);
        QTest::mouseClick(openDialog(screen.get())->findChild<QAbstractButton *>("confirmButton"),
                          Qt::LeftButton);
        QTRY_COMPARE(m_hub->systemTarget("npm_cache")->isCleaned, std::optional<bool>(false));
        SystemTargetCard *npm = screen->card("npm_cache");
        auto *failure = npm->findChild<ElidedLabel *>("targetFailure");
        QTRY_VERIFY(failure->isVisible());
        QVERIFY(failure->text().startsWith("Deleted 0 items.\n"));
        // text() holds the whole message while visibleLines() holds what fits, which settles once
        // the card is laid out. value() gives an empty string for a line that is not there yet, so
        // the retries cannot run off the list.
        QTRY_COMPARE(failure->visibleLines().value(0), QString("Deleted 0 items."));
        QVERIFY(failure->visibleLines().value(1).startsWith(QDir::toNativeSeparators(f().roaming)));
        QTRY_COMPARE(npm->border(), Palette::red); // after its 300 ms change
        auto *description = npm->findChild<ElidedLabel *>("targetDescription");
        QTRY_VERIFY2(failure->geometry().top() >= description->geometry().bottom(),
                     "the failure text sits under the description");
        // The card has to be tall enough for the message, since a child widget is clipped at its
        // parent's edge.
        QVERIFY(failure->geometry().bottom() <= npm->height());
        QVERIFY(npm->findChild<FilledButton *>("cleanButton")->isEnabled());
    }

    // After a clean the card tells what happened to the target's folders: all of it, part of it
    // (with what stayed and why, and Clean again), a folder reached through a link emptied where
    // it lies, and links inside left alone and not counted.
    void cleanOutcomes_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("pill");
        // Compared by its beginning, so what follows the first line in the partial row is free to
        // vary.
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offeredAgain");
        QTest::addColumn<QStringList>("kept"); // below the fixture's folder, still there after
#ifdef _WIN32
        // Windows' prefetch folder is a fixed place outside the fixture; its temp folder is not.
        QTest::newRow("partly cleaned") << "win_temp"
                                        << "Partly cleaned \u2014 4.0 KB left"
                                        << "Deleted 1 items.\n"
                                        << true << QStringList{"profile/AppData/Local/Temp/locked.pf"};
#else
        QTest::newRow("partly cleaned") << "win_prefetch"
                                        << "Partly cleaned \u2014 4.0 KB left"
                                        << "Deleted 1 items.\n"
                                        << true << QStringList{"windows/Prefetch/locked.pf"};
#endif
        // The wheel behind the link is deleted, but both the link and the folder it leads to have
        // to remain.
        QTest::newRow("target folder is a link")
            << "pip_cache"
            << "Cleaned"
            << "Deleted 1 items successfully." << false
            << QStringList{"drive2/pip", "profile/AppData/Local/pip/Cache"};
        // The cache holds the file x and a link, yet 1 item is reported: the link is neither
        // followed, deleted nor counted.
        QTest::newRow("link inside stays") << "gradle_cache"
                                           << "Cleaned"
                                           << "Deleted 1 items successfully." << false
                                           << QStringList{"outside/keep", "profile/.gradle/caches/outside"};
    }
    void cleanOutcomes() {
        QFETCH(QString, target);
        QFETCH(QString, pill);
        QFETCH(QString, message);
        QFETCH(bool, offeredAgain);
        QFETCH(QStringList, kept);
        const QString root = f().tmp.path();
        // Takes either id, because the row for a partial clean names a different target on each
        // platform.
        const bool partly = target == "win_prefetch" || target == "win_temp";
        // The link rows also get the Prefetch folder here; its files are laid for them too but
        // play no part in their checks.
        const QString partlyFolder = target == "win_temp" ? f().temp : f().windows + "/Prefetch";
        writeFile(partlyFolder + "/a.pf", 300);
        writeFile(partlyFolder + "/locked.pf", 50);
        QCOMPARE(bytesOnDisk(partlyFolder + "/locked.pf"), qint64(4096)); // what stays: one block
        UndeletableFile locked(partlyFolder + "/locked.pf");
        // Just the partial row depends on the locked file, so the other rows run even where a file
        // cannot be held.
        if (partly && !locked.ok())
            QSKIP(UndeletableFile::whyNot());
        // The rows about links need real ones (QFile::link makes a shortcut file on Windows).
        const bool links = canMakeLinks();
        if (!partly && !links)
            QSKIP(whyNoLinks());
        writeFile(root + "/drive2/pip/wheel.whl", 400);
        // Makes the parent alone: the link below is created at pip/Cache, so nothing may exist
        // there yet.
        makeDir(f().local + "/pip");
        writeFile(f().profile + "/.gradle/caches/x", 100);
        writeFile(root + "/outside/keep", 70);
        if (links) {
            QVERIFY(makeLink(root + "/drive2/pip", f().local + "/pip/Cache"));
            QVERIFY(makeLink(root + "/outside", f().profile + "/.gradle/caches/outside"));
        }
        auto screen = measuredScreen();
        QVERIFY(screen);
        SystemTargetCard *card = screen->card(target);
        QVERIFY(card->findChild<FilledButton *>("cleanButton")->isEnabled());

        QTest::mouseClick(card->findChild<FilledButton *>("cleanButton"), Qt::LeftButton);
        QTest::mouseClick(openDialog(screen.get())->findChild<QAbstractButton *>("confirmButton"),
                          Qt::LeftButton);
        // Waits for an outcome of either kind, so a wrong one shows up in the pill or message
        // below rather than as a timeout.
        QTRY_VERIFY(m_hub->systemTarget(target)->isCleaned.has_value());
        QTRY_COMPARE(card->findChild<Badge *>("sizePill")->text(), pill);
        QVERIFY2(m_hub->systemTarget(target)->resultMessage->startsWith(message),
                 qPrintable(*m_hub->systemTarget(target)->resultMessage));
        auto *failure = card->findChild<ElidedLabel *>("targetFailure");
        // The failure text and the button go together, and the done mark is their opposite: a
        // finished card shows the mark alone.
        QCOMPARE(failure->isVisible(), offeredAgain);
        QCOMPARE(card->findChild<FilledButton *>("cleanButton")->isVisible(), offeredAgain);
        QCOMPARE(card->findChild<QWidget *>("doneMark")->isVisible(), !offeredAgain);
        if (offeredAgain) {
            QVERIFY(failure->text().contains(QDir::toNativeSeparators(partlyFolder + "/locked.pf")));
            QVERIFY(card->findChild<FilledButton *>("cleanButton")->isEnabled());
            // A target cleaned in part stays a candidate for "Clean All" as well as on its own
            // card.
            QVERIFY(m_hub->cleanAllCandidates().contains(target));
        }
        // exists() follows links, so a kept link passes only if the link and the place it leads to
        // are both still there.
        for (const QString &path : kept)
            QVERIFY2(QFileInfo(root + "/" + path).exists(), qPrintable(path));
        // Bites for the pip row alone, where the file behind the link must be gone; with another
        // target the second half is already true.
        QVERIFY(!QFileInfo::exists(root + "/drive2/pip/wheel.whl") || target != "pip_cache");
        // Cleaning must not replace the link with a plain folder. Where no links can be made, none
        // was laid and both sides are false.
        QCOMPARE(QFileInfo(f().local + "/pip/Cache").isSymLink(), links);
    }

    // "Clean All" lists what it would clean, each with size, badge and a check box; RISKY ones
    // start unticked, the total follows the ticks, and only ticked targets are cleaned.
    void cleanAllListsAndCleansTheTicked() {
        // Two blocks and three on disk.
        writeFile(f().profile + "/.dart_tool/x", 5000);
        writeFile(f().local + "/JetBrains/IdeaIC/options/settings.xml", 9000);
        QCOMPARE(bytesOnDisk(f().profile + "/.dart_tool"), qint64(8192));
        QCOMPARE(bytesOnDisk(f().local + "/JetBrains/IdeaIC"), qint64(12288));
        auto screen = measuredScreen();
        QVERIFY(screen);
        // 8192 + 12288: the reclaimable total counts the RISKY target too, although the dialog
        // leaves it unticked.
        QCOMPARE(m_hub->totalSystemReclaimable(), qint64(20480));
        QTest::mouseClick(screen->findChild<QAbstractButton *>("cleanAllButton"), Qt::LeftButton);
        ConfirmDialog *dialog = openDialog(screen.get());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<Label *>("dialogTitle")->text(), QString("Clean Everything?"));
        auto *dart = dialog->findChild<QCheckBox *>("pick_dart_tool_cache");
        auto *idea = dialog->findChild<QCheckBox *>("pick_idea_cache");
        QVERIFY(dart && idea);
        // The empty Recycle Bin is not listed here, even though its own card always offers a
        // clean.
        QCOMPARE(dialog->findChildren<QCheckBox *>().size(), 2);
        QVERIFY(dart->isChecked());
        QVERIFY(!idea->isChecked());
        // Reads the label afresh on each call, since the total changes with the ticks.
        const auto text = [&] { return dialog->findChild<Label *>("confirmMessage")->text(); };
        QVERIFY2(text().contains("(8.0 KB)"), qPrintable(text()));
        idea->setChecked(true);
        // 8.0 KB for the Dart cache and 12.0 KB for the IDE's; unticking it below takes it out of
        // the clean again.
        QVERIFY2(text().contains("(20.0 KB)"), qPrintable(text()));
        idea->setChecked(false);
        QStringList badges;
        for (Badge *badge : dialog->findChildren<Badge *>())
            badges << badge->text();
        badges.sort();
        QCOMPARE(badges, (QStringList{"RISKY", "SAFE"}));

        QTest::mouseClick(dialog->findChild<QAbstractButton *>("confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(m_hub->systemTarget("dart_tool_cache")->isCleaned, std::optional<bool>(true));
        QTRY_COMPARE(summary(*screen, "flutter"), QString("0 B"));
        // An unticked target must look as if no clean had run, so the result is empty rather than
        // false, and its file is still there.
        QVERIFY(!m_hub->systemTarget("idea_cache")->isCleaned.has_value());
        QVERIFY(QFileInfo::exists(f().local + "/JetBrains/IdeaIC/options/settings.xml"));
    }
};

// Creates the QApplication that initTestCase() styles. The .moc include below is needed because a
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestUiSystemClean)
#include "tst_ui_system_clean.moc"
