// The History screen over a store with records on two days, offscreen.

#include "fs/format_bytes.h"
#include "hub_fixture.h"
#include "test_support.h"
#include "kit/label.h"
#include "kit/badge.h"
#include "kit/empty_state.h"
#include "kit/section_title.h"
#include "screens/history/history_day_delegate.h"
#include "screens/history/history_day_model.h"
#include "screens/history/history_screen.h"
#include "settings/memory_secret_store.h"
#include "store/database_service.h"
#include "theme.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace quenra;
using namespace quenra::ui;

namespace {

// Binary megabyte as a qint64, so products such as 300 * MB are computed in 64 bits. The expected
// texts depend on the same unit: 10 * MB plus 20 * MB must read as "30.0 MB".
constexpr qint64 MB = 1 << 20;

// A record of files the Recycle Bin holds: its entry is a real file, so Restore is offered.
CleanRecord binRecord(const QString &name, const QString &entry, qint64 bytes, const QDateTime &when) {
    // The entry file has to exist before a screen reads the record. Callers pass a path inside a
    // QTemporaryDir that they keep alive longer than the screen.
    test::writeFile(entry, QByteArray("kept by the bin"));
    // The freed size is 0 on purpose: the bytes go to bytesInBin alone, so a binned file of 300 MB
    // adds nothing to the freed totals.
    CleanRecord r = test::makeRecord(name, QStringLiteral("large_file"), 0, when);
    // One pair of original path and bin entry. The "/p/" path is only text here; no file is
    // created there.
    r.inBin = {{QStringLiteral("/p/") + name, entry}};
    r.bytesInBin = bytes;
    return r;
}

// Where widget lies in the screen's own coordinates, wherever it scrolled to.
QRect placeOf(const QWidget *widget, const QWidget *screen) {
    // mapTo needs screen to be an ancestor of widget. Rectangles made here share one coordinate
    // system, so they can be compared even when the widgets sit in different containers or lie
    // outside the visible part of the page.
    return QRect(widget->mapTo(screen, QPoint(0, 0)), widget->size());
}

// Reads a label by its object name. A label that isn't found yields "<missing name>" instead of a
// null dereference, so the failing comparison says which name was looked for.
QString text(const QWidget *screen, const char *name) {
    const auto *label = screen->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

} // namespace

// Each test fills an empty store with records, builds a HistoryScreen on the fixture's hub, and
// reads the result back through object names and the day model. Records added before the screen is
// built are there from the start; later changes need hub->notify() and usually a turn of the event
// loop, hence the QTRY macros.
class TestUiHistory : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so no record leaks from one case to the
    // next. An empty string from open() means success; anything else fails the case before its
    // body runs and prints the text.
    void init() { QCOMPARE(m_fx.open(), QString()); }
    // Runs after the test body has returned, even after a failed check. By then the local screen
    // is destroyed, so it never outlives the hub it points to.
    void cleanup() { m_fx.close(); }

    // With no records the sums fall back to "0 B", but the best day has no zero form: it shows a
    // dash and its own caption.
    void emptyHistory() {
        HistoryScreen screen(m_fx.hub.get());
        screen.resize(1100, 640);
        screen.show();
        QCOMPARE(text(&screen, "historySubtitle"), QStringLiteral("0 days • 0 B total freed"));
        QCOMPARE(text(&screen, "todayValue"), QStringLiteral("0 B"));
        QCOMPARE(text(&screen, "todayCaption"), QStringLiteral("0 items cleaned"));
        QCOMPARE(text(&screen, "lifetimeValue"), QStringLiteral("0 B"));
        QCOMPARE(text(&screen, "lifetimeCaption"), QStringLiteral("0 active days"));
        QCOMPARE(text(&screen, "bestDayValue"), QStringLiteral("—"));
        QCOMPARE(text(&screen, "bestDayCaption"), QStringLiteral("No history yet"));
        // isVisible() is false for every child of a window that was never shown, so this check
        // means something only because show() ran above.
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("todaySection"))->isVisible());
        // Being the current page is what counts: the cast gives null if the stack shows a page of
        // another type, and the next check stops before empty is used.
        auto *stack = screen.findChild<QStackedWidget *>();
        auto *empty = qobject_cast<EmptyState *>(stack->currentWidget());
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("No cleaning history yet"));
        QCOMPARE(empty->subtitle(), QStringLiteral("Start cleaning to build your history!"));
    }

    // Follows one set of numbers through header, cards, strip and day list: 10 + 20 MB today and
    // 300 MB yesterday make 330 MB over 2 days. A live clean of 5 MB then lifts today to 35 MB and
    // the total to 335 MB, while the day count stays at 2.
    void figuresOfTwoDaysAndALiveClean() {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime yesterday = now.addDays(-1);
        // Today has more records, yesterday the larger sum: the best day is yesterday.
        m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("temp files"), QStringLiteral("system"),
                                                 10 * MB, now.addSecs(-60)));
        m_fx.db->addCleanRecord(
            test::makeRecord(QStringLiteral("app build"), QStringLiteral("flutter"), 20 * MB, now));
        m_fx.db->addCleanRecord(
            test::makeRecord(QStringLiteral("movie.mkv"), QStringLiteral("large_file"), 300 * MB, yesterday));

        HistoryScreen screen(m_fx.hub.get());
        screen.resize(1100, 640);
        screen.show();
        QCOMPARE(text(&screen, "historySubtitle"), QStringLiteral("2 days • 330.0 MB total freed"));
        QCOMPARE(text(&screen, "todayValue"), QStringLiteral("30.0 MB"));
        QCOMPARE(text(&screen, "todayCaption"), QStringLiteral("2 items cleaned"));
        QCOMPARE(text(&screen, "lifetimeValue"), QStringLiteral("330.0 MB"));
        QCOMPARE(text(&screen, "lifetimeCaption"), QStringLiteral("2 active days"));
        QCOMPARE(text(&screen, "bestDayValue"), QStringLiteral("300.0 MB"));
        QCOMPARE(text(&screen, "bestDayCaption"), QStringLiteral("Record cleanup"));

        // Today's strip: newest first, type in upper case in the type's colour.
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("todaySection"))->isVisible());
        // findChildren lists siblings in child order, so first() is the leading card. "app build"
        // is stamped a minute later than "temp files" and must lead.
        auto cards = screen.findChildren<QWidget *>(QStringLiteral("todayItemCard"));
        QCOMPARE(cards.size(), 2);
        const Badge *first = cards.first()->findChild<Badge *>();
        QCOMPARE(first->text(), QStringLiteral("Flutter"));
        QCOMPARE(first->textColor(), Palette::primary);

        // Day rows: newest day first, each holding its own records.
        HistoryDayModel *days = screen.dayModel();
        QCOMPARE(days->rowCount(), 2);
        QCOMPARE(days->day(days->index(0, 0)).date.date(), now.date());
        QCOMPARE(days->rowCount(days->index(0, 0)), 2);
        QCOMPARE(days->day(days->index(1, 0)).date.date(), yesterday.date());
        QCOMPARE(days->record(days->index(0, 0, days->index(1, 0))).itemName, QStringLiteral("movie.mkv"));

        // A day row opens on a click and stays open when a clean arrives.
        QTreeView *view = screen.dayView();
        const QModelIndex yesterdayRow = days->index(1, 0);
        // visualRect() is in viewport coordinates, so the click must go to the viewport and not to
        // the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(yesterdayRow).center());
        QVERIFY(view->isExpanded(yesterdayRow));

        // The clean goes through the hub this time, not straight into the store, and notify() then
        // tells the screen to look again.
        m_fx.hub->_recordClean(QStringLiteral("pub cache"), QStringLiteral("fast_scan"), 5 * MB,
                               QStringLiteral("/c"));
        m_fx.hub->notify();
        // The screen may refresh on a later turn of the event loop, so this first check polls.
        // Once it passes, the refresh has happened and the rest can compare directly.
        QTRY_COMPARE(text(&screen, "todayValue"), QStringLiteral("35.0 MB"));
        QCOMPARE(text(&screen, "todayCaption"), QStringLiteral("3 items cleaned"));
        QCOMPARE(text(&screen, "historySubtitle"), QStringLiteral("2 days • 335.0 MB total freed"));
        // The cards are searched for again because a refresh may replace them, which would leave
        // the old pointers dangling. A count of 3 also shows that no stale card stayed behind.
        cards = screen.findChildren<QWidget *>(QStringLiteral("todayItemCard"));
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards.first()->findChild<Badge *>()->text(), QStringLiteral("Fast Scan"));
        QCOMPARE(days->rowCount(days->index(0, 0)), 3);
        QCOMPARE(days->day(days->index(0, 0)).totalFreed, 35 * MB);
        // The index is fetched anew, since a plain QModelIndex must not be kept across model
        // changes. A QTreeView forgets its open rows on a model reset, so an open day has to be
        // opened again after such a refresh.
        QVERIFY(view->isExpanded(days->index(1, 0)));
        QVERIFY(!view->isExpanded(days->index(0, 0)));
    }

    // Notifications from other features' scans, which change no record, leave the list as it
    // is; a record added to the store shows at the next notification.
    void dayListByKeyboard() {
        const QDateTime now = QDateTime::currentDateTime();
        m_fx.db->addCleanRecord(
            test::makeRecord(QStringLiteral("temp files"), QStringLiteral("system"), MB, now));
        // Two days back leaves a gap at yesterday. Days without records get no row, so this one is
        // row 1, right after today.
        m_fx.db->addCleanRecord(
            test::makeRecord(QStringLiteral("movie.mkv"), QStringLiteral("large_file"), MB, now.addDays(-2)));
        HistoryScreen screen(m_fx.hub.get());
        screen.resize(1100, 640);
        screen.show();
        // Only the active window can hold keyboard focus; without this, hasFocus() below might
        // never become true.
        QApplication::setActiveWindow(&screen);
        QTreeView *view = screen.dayView();
        HistoryDayModel *days = screen.dayModel();
        // A click opens a day without taking focus; Tab reaches the list and its first day.
        QVERIFY(!(view->focusPolicy() & Qt::ClickFocus));
        // Focus arrives with the Tab reason, as from a real Tab press, and must make the first day
        // current without any arrow key.
        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(view->currentIndex(), days->index(0, 0));
        // Return and Space both toggle the current day: the first press opens it, the second
        // closes it again.
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(view->isExpanded(days->index(0, 0)));
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(!view->isExpanded(days->index(0, 0)));
        // Down moves to the next day, Enter opens that one only.
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex(), days->index(1, 0));
        // Key_Enter is the keypad key, a different code from Key_Return, so both have to be
        // handled.
        QTest::keyClick(view, Qt::Key_Enter);
        QVERIFY(view->isExpanded(days->index(1, 0)));
        QVERIFY(!view->isExpanded(days->index(0, 0)));
    }

    void redrawsOnlyWhenTheHistoryChanged() {
        m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("old logs"), QStringLiteral("system"), MB,
                                                 QDateTime::currentDateTime().addDays(-3)));
        HistoryScreen screen(m_fx.hub.get());
        screen.resize(1100, 640);
        screen.show();
        // The save of the record above comes back as a new revision: the screen catches up once.
        m_fx.db->flush();
        // Waiting runs the event loop, so results queued by the save reach the screen before the
        // next step.
        QTest::qWait(20);
        m_fx.hub->notify();
        QTest::qWait(20);
        // The spy starts only after the catch-up, so the reset that belongs to the first record
        // isn't counted.
        QSignalSpy resets(screen.dayModel(), &QAbstractItemModel::modelReset);
        for (int i = 0; i < 5; ++i)
            m_fx.hub->notify();
        // Gives any deferred refresh time to run; checking at once could pass merely because
        // nothing had been processed yet.
        QTest::qWait(50);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(screen.dayModel()->rowCount(), 1);

        m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("apk"), QStringLiteral("flutter"), 2 * MB,
                                                 QDateTime::currentDateTime()));
        m_fx.hub->notify();
        QTRY_COMPARE(screen.dayModel()->rowCount(), 2);
        // The spy was never cleared, so 1 covers the five idle notifications as well as the real
        // change. One new record costs exactly one reset.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(text(&screen, "todayCaption"), QStringLiteral("1 item cleaned"));
    }

    // Duplicates and large files share the neutral text colour, while the other types listed have
    // a colour of their own. The string literals are stored as QString, which is what QFETCH reads
    // back.
    void neutralTypeColour_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("color");
        QTest::newRow("duplicates") << "duplicates" << Palette::textSmall;
        QTest::newRow("large_file") << "large_file" << Palette::textSmall;
        QTest::newRow("git") << "git" << Palette::orange;
        QTest::newRow("laravel") << "laravel" << Palette::red;
        QTest::newRow("emulator") << "emulator" << Palette::blue;
        QTest::newRow("system") << "system" << Palette::junk;
    }
    void neutralTypeColour() {
        QFETCH(QString, type);
        QFETCH(QColor, color);
        m_fx.db->addCleanRecord(
            test::makeRecord(QStringLiteral("x"), type, MB, QDateTime::currentDateTime()));
        // The screen is never shown and no event runs before the search, so the cards must already
        // exist when the constructor returns.
        HistoryScreen screen(m_fx.hub.get());
        const auto cards = screen.findChildren<QWidget *>(QStringLiteral("todayItemCard"));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first()->findChild<Badge *>()->textColor(), color);
    }

    // Every section takes its own height in one scrolling column: none is drawn over another,
    // none is squeezed below what it needs, and only the page scrolls (not the day list).
    void sectionsStackWithoutOverlap_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("openToday");
        QTest::newRow("960x640") << QSize(960, 640) << false;
        QTest::newRow("960x640, today open") << QSize(960, 640) << true;
        QTest::newRow("1400x900") << QSize(1400, 900) << false;
        QTest::newRow("1400x900, today open") << QSize(1400, 900) << true;
    }
    void sectionsStackWithoutOverlap() {
        QFETCH(QSize, size);
        QFETCH(bool, openToday);
        // Declared before the screen, so the directory and the bin entry in it are removed only
        // after the screen is gone.
        QTemporaryDir bin;
        const QDateTime now = QDateTime::currentDateTime();
        // Four recent records plus one for each of the 12 days before today give 13 day rows, more
        // than fit on the page even at 1400x900.
        for (int i = 0; i < 4; ++i)
            m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("cache %1").arg(i), QStringLiteral("fast_scan"),
                                                     MB, now.addSecs(-60 * i)));
        for (int d = 1; d <= 12; ++d)
            m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("old %1").arg(d), QStringLiteral("system"), MB,
                                                     now.addDays(-d)));
        m_fx.db->addCleanRecord(binRecord(QStringLiteral("movie.mkv"), bin.filePath("movie.mkv"), 300 * MB, now));
        HistoryScreen screen(m_fx.hub.get());
        screen.resize(size);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Opening today adds its record rows to the list, which must then grow and not start
        // scrolling. The wait below lets the layouts settle before anything is measured.
        if (openToday)
            screen.dayView()->setExpanded(screen.dayModel()->index(0, 0), true);
        QTest::qWait(30);

        QWidget *daysTitle = nullptr;
        // This heading is recognised by its title text, so rewording "History by Day" on the
        // screen breaks the test here.
        for (SectionTitle *title : screen.findChildren<SectionTitle *>())
            if (title->title() == QStringLiteral("History by Day"))
                daysTitle = title;
        QVERIFY(daysTitle);
        // Listed from top to bottom as they must appear. The loop compares neighbours only, which
        // is enough: if each section ends above the next, no two of them can overlap. Index 1, the
        // bin section, is used again below.
        const QList<QWidget *> sections{screen.findChild<QWidget *>(QStringLiteral("todaySection")),
                                        screen.findChild<QWidget *>(QStringLiteral("recycleBinSection")),
                                        daysTitle, screen.dayView()};
        for (int i = 0; i < sections.size(); ++i) {
            QVERIFY(sections[i]);
            QVERIFY2(sections[i]->isVisible(), qPrintable(sections[i]->objectName()));
            QVERIFY2(sections[i]->height() >= sections[i]->minimumSizeHint().height(),
                     qPrintable(sections[i]->objectName()));
            if (i > 0) {
                const QRect above = placeOf(sections[i - 1], &screen);
                const QRect here = placeOf(sections[i], &screen);
                // QRect::bottom() is top + height - 1. A section at 0 with height 100 ends at 99,
                // so one starting at 100 touches it and still passes, while one starting at 99
                // fails.
                QVERIFY2(!above.intersects(here) && above.bottom() < here.top(),
                         qPrintable(QStringLiteral("%1 %2 meets %3 %4")
                                        .arg(sections[i - 1]->objectName())
                                        .arg(QString::number(above.bottom()))
                                        .arg(sections[i]->objectName())
                                        .arg(QString::number(here.top()))));
            }
        }
        // The bin's row and its Restore lie inside their section.
        auto *restore = screen.findChild<QWidget *>(QStringLiteral("restoreButton"));
        QVERIFY(restore && restore->isVisible());
        // Restore may be nested deep inside the section; mapping both to the screen makes their
        // rectangles comparable.
        QVERIFY(placeOf(sections[1], &screen).contains(placeOf(restore, &screen)));
        // Every day row is laid out inside the list; the list itself never scrolls.
        QTreeView *view = screen.dayView();
        // A maximum of 0 means the viewport is as tall as all its rows, so the list has nothing to
        // scroll.
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        const QModelIndex lastDay = screen.dayModel()->index(screen.dayModel()->rowCount() - 1, 0);
        QVERIFY(view->viewport()->rect().contains(view->visualRect(lastDay)));
        // The page scrolls down to the last day.
        auto *page = screen.findChild<QScrollArea *>(QStringLiteral("historyScroll"));
        QVERIFY(page);
        // A range above 0 shows that the extra height went to the page's scroll area.
        QVERIFY(page->verticalScrollBar()->maximum() > 0);
    }

    // Types in words, as the destinations are named, on today's cards.
    void typeBadgesInWords_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("words");
        QTest::newRow("fast_scan") << "fast_scan" << "Fast Scan";
        QTest::newRow("flutter") << "flutter" << "Flutter";
        QTest::newRow("system") << "system" << "System Clean";
        QTest::newRow("large_file") << "large_file" << "Large Files";
        QTest::newRow("duplicates") << "duplicates" << "Duplicates";
        QTest::newRow("git") << "git" << "Git Repos";
        QTest::newRow("laravel") << "laravel" << "Laravel";
        QTest::newRow("emulator") << "emulator" << "Emulators";
        QTest::newRow("artefacts") << "artefacts" << "Dev Projects";
        QTest::newRow("vdisk") << "vdisk" << "WSL & Docker";
        // A type without a name of its own is split at the underscore and capitalised, so it still
        // reads as words. That rule alone would turn "system" into "System", so "System Clean"
        // needs its own entry.
        QTest::newRow("a newer type") << "cloud_sync" << "Cloud Sync";
    }
    void typeBadgesInWords() {
        QFETCH(QString, type);
        QFETCH(QString, words);
        m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("x"), type, MB, QDateTime::currentDateTime()));
        HistoryScreen screen(m_fx.hub.get());
        const auto cards = screen.findChildren<QWidget *>(QStringLiteral("todayItemCard"));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first()->findChild<Badge *>()->text(), words);
        QCOMPARE(recordTypeName(type), words); // the day rows' badges draw the same words
    }

    // Times, captions and badges drawn on the day cards reach 4.5:1 on the card.
    void smallTextsAreReadable() {
        // The delegate paints its texts itself, so there is no label to find for them; its colours
        // are checked directly.
        QVERIFY(Palette::contrastRatio(HistoryDayDelegate::captionColor(), Palette::surface) >= 4.5);
        QVERIFY(Palette::contrastRatio(HistoryDayDelegate::badgeColor(), Palette::surface) >= 4.5);
        m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("x"), QStringLiteral("git"), MB,
                                                 QDateTime::currentDateTime()));
        HistoryScreen screen(m_fx.hub.get());
        screen.resize(960, 640);
        screen.show();
        for (const QLabel *label : screen.findChildren<QLabel *>()) {
            // Plain QLabels have no shownColor() and are skipped, as are hidden or empty labels,
            // which show no text to read.
            const auto *l = qobject_cast<const Label *>(label);
            if (!l || !l->isVisible() || l->text().isEmpty())
                continue;
            QVERIFY2(Palette::contrastRatio(l->shownColor(), Palette::surface) >= 4.5, qPrintable(l->text()));
        }
    }

    // What went to the Recycle Bin is counted apart: never as "0 B" freed, never in the freed
    // totals, beside them on the cards, the header and today's row.
    void recycleBinCountsApart() {
        QTemporaryDir bin;
        const QDateTime now = QDateTime::currentDateTime();
        m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("temp"), QStringLiteral("system"), 2 * MB, now));
        m_fx.db->addCleanRecord(binRecord(QStringLiteral("movie.mkv"), bin.filePath("movie.mkv"), 300 * MB, now));
        HistoryScreen screen(m_fx.hub.get());
        screen.resize(960, 640);
        screen.show();
        QCOMPARE(text(&screen, "todayValue"), QStringLiteral("2.0 MB"));
        QCOMPARE(text(&screen, "todayInBin"), QStringLiteral("300.0 MB in the Recycle Bin"));
        QCOMPARE(text(&screen, "lifetimeValue"), QStringLiteral("2.0 MB"));
        QCOMPARE(text(&screen, "lifetimeInBin"), QStringLiteral("300.0 MB in the Recycle Bin"));
        QCOMPARE(text(&screen, "historySubtitle"),
                 QStringLiteral("1 day • 2.0 MB total freed · 300.0 MB in the Recycle Bin"));
        // Sorting makes the check independent of card order, as both records carry the same time.
        // The binned file's card shows its bin size in place of a freed size.
        QStringList bytes;
        for (const QLabel *label : screen.findChildren<QLabel *>(QStringLiteral("todayItemBytes")))
            bytes << label->text();
        bytes.sort();
        QCOMPARE(bytes, (QStringList{"2.0 MB", "300.0 MB in the Recycle Bin"}));
        const DaySummary today = screen.dayModel()->days().first();
        // The binned file counts as an item of the day although it adds nothing to totalFreed.
        QCOMPARE(today.count, 2);
        QCOMPARE(today.totalFreed, 2 * MB);
        QCOMPARE(today.totalInBin, 300 * MB);
        // Nothing in the bin: the lines are gone.
        for (const CleanRecord &r : m_fx.db->getCleanHistory())
            if (!r.inBin.isEmpty())
                m_fx.db->markRestored(r.id, now);
        // markRestored() changes the store only; the screen learns of it through this
        // notification.
        m_fx.hub->notify();
        // The label is hidden, not deleted: findChild must still find it, or the call on its
        // result would crash.
        QTRY_VERIFY(!screen.findChild<QLabel *>(QStringLiteral("todayInBin"))->isVisible());
    }

private:
    // One fixture serves the whole class; init() and cleanup() open and close it around each case.
    test::HubFixture m_fx;
};

// The QApplication must exist before any widget, and the theme is applied before the first screen
// is built. qExec returns the number of failed tests, so the exit code is 0 only when all pass.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AppTheme::apply(app);
    TestUiHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_history.moc"
