/*
 * Drives the Fast Scan page with simulated mouse clicks and checks three things against each
 * other: what the page shows, what the hub holds and what the database records. A test builds its
 * own Setup, writes files below the fixture's folders, scans through the page's button and then
 * reads the cards. The files must be on disk before the scan starts, because findings and sizes
 * come from what is there at that moment. The page follows the hub a little later, so checks after
 * a scan or clean mostly poll with the QTRY_ macros.
 */
#include "fast_scan_fixture.h"
#include "hub/app_provider.h"
#include "kit/badge.h"
#include "kit/elided_label.h"
#include "kit/empty_state.h"
#include "kit/filter_chip.h"
#include "kit/label.h"
#include "kit/outline_button.h"
#include "screens/fastscan/fast_scan_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace quenra;
using namespace quenra::test;
using namespace quenra::ui;

// Qt Test runs the private slots as test cases and feeds a slot from the one of the same name
// ending in _data. Setup is a local object in the tests, so selections, findings and history do
// not carry over from one to the next.
class TestUiFastScan : public QObject {
    Q_OBJECT

    struct Setup {
        // The order of these members matters: they are destroyed from last to first, so the screen
        // goes before the hub it points to, the hub before the database, and the database before
        // the fixture whose folder holds its files.
        ProfileFixture f;
        DatabaseService db;
        std::unique_ptr<AppProvider> hub;
        std::unique_ptr<FastScanScreen> screen;
        // The window has to be shown here because shown() and cards() rely on isVisible(), which
        // is false for children of a window that is not shown.
        Setup() {
            db.init(f.roaming + "/DalmoraCleaner");
            hub = std::make_unique<AppProvider>(&db);
            screen = std::make_unique<FastScanScreen>(hub.get());
            screen->resize(1100, 700);
            screen->show();
        }
        // Gives null when no descendant has both this name and this type. Most callers use the
        // result directly, so a renamed widget ends the test with a crash and not with a failed
        // check.
        template <class T = QWidget> T *find(const QString &name) const {
            return screen->findChild<T *>(name);
        }
        // A missing widget and a hidden one both give false, and so does a widget whose parent is
        // hidden. A check for !shown() therefore also passes when the name no longer exists.
        bool shown(const QString &name) const {
            QWidget *w = find(name);
            return w && w->isVisible();
        }
        // Hidden cards are left out, which is how a filter shows up in the count. The screen owns
        // the cards, so the pointers last only as long as it keeps them.
        QList<QWidget *> cards() const {
            QList<QWidget *> out;
            for (QWidget *w : screen->findChildren<QWidget *>(QStringLiteral("findingCard")))
                if (w->isVisible())
                    out << w;
            return out;
        }
        QString subtitle() const { return find<Label>(QStringLiteral("pageSubtitle"))->text(); }
        void scan() {
            QTest::mouseClick(find(QStringLiteral("fastScanButton")), Qt::LeftButton);
            // A timeout here returns from scan() alone: the test is marked as failed but the
            // caller carries on with its next line.
            QTRY_VERIFY_WITH_TIMEOUT(hub->fastScanState == ScanState::done, 20000);
            // The hub can be done before the page has redrawn; these 20 ms run the event loop so
            // that the page can catch up.
            QTest::qWait(20);
        }
    };

private slots:
    void beforeTheFirstScan() {
        Setup s;
        QCOMPARE(s.subtitle(), QStringLiteral("Quick scan of known cache & junk locations"));
        QVERIFY(s.shown(QStringLiteral("emptyState")));
        QVERIFY(!s.shown(QStringLiteral("chip_all")));
        for (const char *name : {"fastScanButton", "aiSuggestButton", "communityButton"})
            QVERIFY2(s.shown(QString::fromUtf8(name)), name);
        for (const char *name : {"stopButton", "selectAllSafeButton", "deselectAllButton",
                                 "cleanSelectedButton", "selectedPill", "aiBox", "scanProgress"})
            QVERIFY2(!s.shown(QString::fromUtf8(name)), name);
    }

    // An empty page tells a scan that found nothing from one that never ran.
    void emptyPageAfterAScanThatFoundNothing() {
        Setup s;
        // Fetched once and read again after the scan, so the same widget must change its texts
        // rather than be replaced.
        auto *empty = s.find<EmptyState>(QStringLiteral("emptyState"));
        QCOMPARE(empty->title(), QStringLiteral("Press Fast Scan to begin"));
        s.scan();
        QVERIFY(s.cards().isEmpty());
        QVERIFY(s.shown(QStringLiteral("emptyState")));
        QCOMPARE(empty->title(), QStringLiteral("Nothing to clean in the known locations"));
        QCOMPARE(empty->subtitle(), QStringLiteral("Every location Fast Scan knows is empty or absent here"));
    }

    void listsFiltersAndCounts() {
        Setup s;
        // Two blocks and three on disk, whatever their lengths say.
        writeFile(s.f.local + "/Pub/Cache/a", 5000);
        writeFile(s.f.profile + "/.gradle/caches/b", 10000);
        // 5000 bytes take two blocks of 4096 (8192) and 10000 take three (12288), together 20480
        // bytes or 20.0 KB. Checking this first separates a disk with another block size from a
        // page that adds up wrongly, as the texts below hold only for these sizes.
        QCOMPARE(bytesOnDisk(s.f.local + "/Pub/Cache/a") + bytesOnDisk(s.f.profile + "/.gradle/caches/b"),
                 qint64(20480));
        s.scan();
        QTRY_COMPARE(s.cards().size(), 2);
        QCOMPARE(s.subtitle(), QString::fromUtf8("2 items found • 20.0 KB total"));
        QVERIFY(s.shown(QStringLiteral("selectAllSafeButton")) &&
                s.shown(QStringLiteral("deselectAllButton")));
        QVERIFY(s.find<FilterChip>(QStringLiteral("chip_all"))->isChecked());

        // One of the two findings is in this category, so the filter must leave one card while the
        // subtitle goes on counting both.
        QTest::mouseClick(s.find(QStringLiteral("chip_android")), Qt::LeftButton);
        QTRY_COMPARE(s.cards().size(), 1);
        QVERIFY(s.find<FilterChip>(QStringLiteral("chip_android"))->isChecked());
        QCOMPARE(s.subtitle(), QString::fromUtf8("2 items found • 20.0 KB total")); // all findings
        const Badge *category = s.cards().first()->findChild<Badge *>(QStringLiteral("categoryTag"));
        QCOMPARE(category->text(), QStringLiteral("ANDROID"));
        // The number reads as alpha, red, green, blue. This QColor constructor ignores the alpha
        // byte and makes an opaque colour.
        QCOMPARE(category->textColor(), QColor(0xFF4CAF50));

        s.scan(); // a new scan clears the filter
        QTRY_VERIFY(s.find<FilterChip>(QStringLiteral("chip_all"))->isChecked());
        QTRY_COMPARE(s.cards().size(), 2);
    }

    // A folder name from disk with a line break and a terminal escape is shown escaped.
    void namesShownWithControlsEscaped() {
#ifdef Q_OS_WIN
        QSKIP("Windows names cannot hold control characters");
#endif
        Setup s;
        // The hex escape ends at the bracket, which is no hex digit, so the folder name holds one
        // escape byte, then "[31m", a line break and "forged".
        writeFile(s.f.local + "/Google/AndroidStudio\x1b[31m\nforged/c", 100);
        s.scan();
        QTRY_COMPARE(s.cards().size(), 1);
        QStringList texts;
        // The card's texts may sit in either label type, so both are gathered. A label found in
        // both passes would only be listed twice, which changes nothing in the checks below.
        for (const ElidedLabel *label : s.cards().first()->findChildren<ElidedLabel *>())
            texts << label->text();
        for (const QLabel *label : s.cards().first()->findChildren<QLabel *>())
            texts << label->text();
        // The doubled backslashes stand for single ones on screen: the card shows the four
        // characters \x1b and the two characters \n in place of the control characters.
        QVERIFY2(texts.contains("Android Studio Cache (AndroidStudio\\x1b[31m\\nforged)"), qPrintable(texts.join(" | ")));
        for (const QString &text : texts)
            QVERIFY2(!text.contains(u'\x1b') && !text.contains(u'\n'), qPrintable(text));
    }

    void selectConfirmAndClean() {
        Setup s;
        writeFile(s.f.local + "/Pub/Cache/a", 5000);
        writeFile(s.f.profile + "/.gradle/caches/b", 9000);
        QCOMPARE(bytesOnDisk(s.f.local + "/Pub/Cache/a"), qint64(8192)); // two blocks
        // 9000 bytes do not fit in two blocks (8192), so they take three. With the 8192 above that
        // makes 20480 bytes, the 20.0 KB expected in the pill and the question.
        QCOMPARE(bytesOnDisk(s.f.profile + "/.gradle/caches/b"), qint64(12288));
        s.scan();
        QTRY_COMPARE(s.cards().size(), 2);
        QTest::mouseClick(s.find(QStringLiteral("selectAllSafeButton")), Qt::LeftButton);
        QTRY_VERIFY(s.shown(QStringLiteral("selectedPill")));
        QCOMPARE(s.find<Badge>(QStringLiteral("selectedPill"))->text(),
                 QString::fromUtf8("2 selected • 20.0 KB"));
        QVERIFY(s.shown(QStringLiteral("cleanSelectedButton")));

        QString message;
        // Must be called before the click that opens the question. That click returns only once
        // the dialog is closed, so the answer has to be queued beforehand and runs inside the
        // dialog's own event loop. The text is stored in message for checks after the click.
        const auto confirmNext = [&message] {
            QTimer::singleShot(0, [&message] {
                QWidget *dialog = QApplication::activeModalWidget();
                QVERIFY(dialog && dialog->objectName() == QLatin1String("confirmDialog"));
                // Read before the button is pressed, since the click closes the dialog.
                message = dialog->findChild<QLabel *>(QStringLiteral("confirmMessage"))->text();
                QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("confirmButton")), Qt::LeftButton);
            });
        };
        confirmNext();
        QTest::mouseClick(s.find(QStringLiteral("cleanSelectedButton")), Qt::LeftButton);
        // Each folder that will be emptied is named with its size, largest first as listed.
        QCOMPARE(message,
                 QString::fromUtf8("Clean 2 selected items (20.0 KB)?\n\nThis will delete cache and temporary "
                                   "files. Most are safe to remove.\n\nFolders to empty:\n") +
                     QDir::toNativeSeparators(s.f.profile + "/.gradle/caches") + QString::fromUtf8(" — 12.0 KB\n") +
                     QDir::toNativeSeparators(s.f.local + "/Pub/Cache") + QString::fromUtf8(" — 8.0 KB"));
        for (QWidget *card : s.cards())
            QTRY_VERIFY_WITH_TIMEOUT(card->findChild<QWidget *>(QStringLiteral("cleanedMark"))->isVisible(), 20000);
        QVERIFY(!s.cards().first()->findChild<QWidget *>(QStringLiteral("findingSize"))->isVisible());
        // One history row for each of the two folders cleaned.
        QCOMPARE(s.db.getCleanHistory().size(), 2);

        // Cleaned findings hold nothing: neither "Select All Safe" nor their check boxes take
        // them again, so there is nothing to ask about.
        QTest::mouseClick(s.find(QStringLiteral("selectAllSafeButton")), Qt::LeftButton);
        QVERIFY(!s.shown(QStringLiteral("selectedPill")));
        QVERIFY(!s.shown(QStringLiteral("cleanSelectedButton")));
        for (QWidget *card : s.cards()) {
            auto *check = card->findChild<QCheckBox *>(QStringLiteral("findingCheck"));
            QVERIFY(!check->isEnabled());
            // A click on the card is tried as well as the disabled box, because the card itself
            // could pass the click on to the selection.
            QTest::mouseClick(card, Qt::LeftButton);
            QVERIFY(!check->isChecked());
        }
        // The hub's own flags are checked too: a cleared check box alone would not show that the
        // finding is really unselected.
        for (const FastScanItem &item : s.hub->fastScanItems)
            QVERIFY(!item.isSelected);

        // Filled again and measured above 0 (a clean elsewhere measures what overlaps it): the
        // finding can be chosen and cleaned again, and shows its size instead of the mark.
        writeFile(s.f.local + "/Pub/Cache/again", 100);
        // The recorded path lies inside Pub/Cache, which makes the hub measure that finding again.
        // The call also adds a history row of its own, counted at the end of this test.
        s.hub->_recordClean(QStringLiteral("elsewhere"), QStringLiteral("system"), 1, s.f.local + "/Pub/Cache/x");
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(s.hub->fastScanItems.cbegin(), s.hub->fastScanItems.cend(),
                                             [](const FastScanItem &i) { return i.sizeBytes > 0; }),
                                 20000);
        QTest::mouseClick(s.find(QStringLiteral("selectAllSafeButton")), Qt::LeftButton);
        // The new 100 byte file takes one block, 4.0 KB. The Gradle folder is still empty, so
        // "Select All Safe" takes only one finding.
        QTRY_COMPARE(s.find<Badge>(QStringLiteral("selectedPill"))->text(),
                     QString::fromUtf8("1 selected • 4.0 KB"));
        confirmNext();
        QTest::mouseClick(s.find(QStringLiteral("cleanSelectedButton")), Qt::LeftButton);
        QVERIFY(message.startsWith(QStringLiteral("Clean 1 selected item (4.0 KB)?")));
        QVERIFY(message.endsWith(QDir::toNativeSeparators(s.f.local + "/Pub/Cache") + QString::fromUtf8(" — 4.0 KB")));
        // Two rows from the first clean, one from _recordClean and one from this clean make four.
        QTRY_COMPARE_WITH_TIMEOUT(s.db.getCleanHistory().size(), 4, 20000);
    }

    // What a finding shows after its clean: done and out of the selection, or the reason it is
    // not, still chosen for another try. Only freed bytes are recorded.
    void cleanOutcomes_data() {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("subtitle");
        // A cleaned finding stays in the list, so the count is still 1 while its size drops to 0
        // B.
        QTest::newRow("all deleted") << false << QString::fromUtf8("1 item found • 0 B total");
        QTest::newRow("every deletion failed") << true << QString::fromUtf8("1 item found • 8.0 KB total");
    }
    void cleanOutcomes() {
        QFETCH(bool, locked);
        QFETCH(QString, subtitle);
        Setup s;
        const QString file = s.f.local + "/Pub/Cache/a";
        writeFile(file, 5000);
        QCOMPARE(bytesOnDisk(file), qint64(8192)); // two blocks
        // lock() is tried only for the row that needs it. Where the file cannot be made
        // undeletable, that row is skipped with the reason and the other one still runs.
        if (locked && !s.f.lock(file))
            QSKIP(UndeletableFile::whyNot());
        s.scan();
        QTRY_COMPARE(s.cards().size(), 1);
        // This pointer is used until the end of the test, so it needs a page that updates the card
        // in place during a clean.
        QWidget *card = s.cards().first();
        QTest::mouseClick(card->findChild<QCheckBox *>(QStringLiteral("findingCheck")), Qt::LeftButton);
        // Queued before the click below for the same reason as in selectConfirmAndClean: the click
        // does not return while the question is open.
        QTimer::singleShot(0, [] {
            QWidget *dialog = QApplication::activeModalWidget();
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("confirmButton")), Qt::LeftButton);
        });
        QTest::mouseClick(s.find(QStringLiteral("cleanSelectedButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s.hub->fastScanItems.first().isCleaning, 20000);
        QTRY_COMPARE(s.subtitle(), subtitle);

        // The page redraws after the hub's change arrives, and a failed clean leaves the subtitle
        // as it was: wait for the card itself.
        auto *failure = card->findChild<ElidedLabel *>(QStringLiteral("findingFailure"));
        QTRY_COMPARE(card->findChild<QWidget *>(QStringLiteral("cleanedMark"))->isVisible(), !locked);
        QTRY_COMPARE(failure->isVisible(), locked);
        QCOMPARE(card->findChild<QCheckBox *>(QStringLiteral("findingCheck"))->isChecked(), locked);
        QCOMPARE(s.shown(QStringLiteral("selectedPill")), locked);
        QCOMPARE(s.shown(QStringLiteral("cleanSelectedButton")), locked);
        QCOMPARE(s.db.getCleanHistory().size(), locked ? 0 : 1);
        if (locked) {
            // Only the path and the colon are compared; the wording after them is left open.
            QVERIFY2(failure->text().startsWith(QDir::toNativeSeparators(file) + QStringLiteral(": ")),
                     qPrintable(failure->text()));
            QCOMPARE(s.find<Badge>(QStringLiteral("selectedPill"))->text(),
                     QString::fromUtf8("1 selected • 8.0 KB"));
        }
    }

    void ignoredLocationsAreNoted_data() {
        QTest::addColumn<QStringList>("shared");
        QTest::addColumn<QString>("note"); // empty: not shown
        QTest::newRow("none") << QStringList{"%USERPROFILE%/.cache/tool"} << "";
        QTest::newRow("one") << QStringList{"relative_dir", "%USERPROFILE%/.cache/tool"}
                             << "1 suggested location was ignored";
        // An absolute path outside the profile, the current folder and a path that climbs out of
        // the profile through ".." are all turned down, which also brings in the plural wording.
        QTest::newRow("three") << QStringList{"/etc", ".", "%USERPROFILE%/../x"}
                               << "3 suggested locations were ignored";
    }
    void ignoredLocationsAreNoted() {
        QFETCH(QStringList, shared);
        QFETCH(QString, note);
        Setup s;
        writeFile(s.f.profile + "/.cache/tool/a", 100);
        // The suggestions must be stored before the scan, which decides what to take and what to
        // ignore.
        s.db.setCommunityPaths(shared);
        s.scan();
        QTRY_COMPARE(s.shown(QStringLiteral("ignoredNote")), !note.isEmpty());
        if (!note.isEmpty())
            QCOMPARE(s.find<Label>(QStringLiteral("ignoredNote"))->text(), note);
    }

    // No endpoint or key is set in this Setup, so the page's AI box and the details window must
    // both show the same hint and not an answer.
    void aiNotConfigured() {
        Setup s;
        writeFile(s.f.local + "/Pub/Cache/a", 2048);
        s.scan();
        QTRY_COMPARE(s.cards().size(), 1);
        QTest::mouseClick(s.find(QStringLiteral("aiSuggestButton")), Qt::LeftButton);
        QTRY_VERIFY(s.shown(QStringLiteral("aiBox")));
        QCOMPARE(s.find<Label>(QStringLiteral("aiMessage"))->text(),
                 QStringLiteral("AI is not configured. Add an endpoint and key in Settings."));

        QTest::mouseClick(s.cards().first()->findChild<QAbstractButton *>(QStringLiteral("detailsButton")),
                          Qt::LeftButton);
        QWidget *dialog = nullptr;
        // The lookup is repeated on each poll, and dialog keeps the result of the last one, so it
        // is set once the window exists.
        QTRY_VERIFY((dialog = s.screen->findChild<QWidget *>(QStringLiteral("fastScanDetails"))) != nullptr);
        Label *info = dialog->findChild<Label *>(QStringLiteral("folderInfo"));
        QTRY_VERIFY(info->isVisible());
        QCOMPARE(info->text(), QStringLiteral("AI is not configured. Add an endpoint and key in Settings."));
        // English is laid out from the left, Arabic from the right.
        QCOMPARE(info->alignment() & (Qt::AlignLeft | Qt::AlignRight), Qt::AlignLeft);
        QCOMPARE(info->layoutDirection(), Qt::LeftToRight);
    }

    void busyAiReadsThinking() {
        Setup s;
        // The flag is set by hand and announced with notify(), so the busy look is tested without
        // any AI request.
        s.hub->aiBusy = true;
        s.hub->notify();
        QTRY_VERIFY(!s.find(QStringLiteral("aiSuggestButton"))->isEnabled());
        QCOMPARE(s.find<OutlineButton>(QStringLiteral("aiSuggestButton"))->text(),
                 QStringLiteral("AI Thinking..."));
    }
};

// Makes the main function with a QApplication, which widgets need. The moc include below it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestUiFastScan)
#include "tst_ui_fast_scan.moc"
