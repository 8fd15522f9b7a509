// The History screen over a store with records on two days, offscreen.

#include "fs/format_bytes.h"
#include "hub_fixture.h"
#include "kit/badge.h"
#include "kit/empty_state.h"
#include "screens/history/history_day_model.h"
#include "screens/history/history_screen.h"
#include "settings/memory_secret_store.h"
#include "store/database_service.h"
#include "theme.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace quenra;
using namespace quenra::ui;

namespace {

// The constant is 1048576 and typed qint64, so a product such as 300 * MB is computed in 64 bits.
constexpr qint64 MB = 1 << 20;

// Looks a label up by object name anywhere below the screen. When there is none, the returned text
// names the missing label, so the comparison fails with a readable message instead of a null
// dereference.
QString text(const QWidget *screen, const char *name) {
    const auto *label = screen->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

} // namespace

// Each test fills the store first, then builds a local screen over the hub and reads its labels by
// object name. Later changes go into the store and become visible through notify(). Qt Test calls
// init() and cleanup() around every test function and data row, and the local screen is gone
// before cleanup() closes the fixture it points into.
class TestUiHistory : public QObject {
    Q_OBJECT

private slots:
    // An empty string means the fixture opened. With any other text the comparison fails, and Qt
    // Test then skips the body of that test.
    void init() { QCOMPARE(m_fx.open(), QString()); }
    void cleanup() { m_fx.close(); }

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
        // isVisible() is also false for children of a window that was never shown, so this check
        // means something only because of show() above.
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("todaySection"))->isVisible());
        auto *stack = screen.findChild<QStackedWidget *>();
        auto *empty = qobject_cast<EmptyState *>(stack->currentWidget());
        // The cast gives null when the stack shows some other page, so this must hold before the
        // title is read.
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("No cleaning history yet"));
        QCOMPARE(empty->subtitle(), QStringLiteral("Start cleaning to build your history!"));
    }

    void figuresOfTwoDaysAndALiveClean() {
        // One timestamp serves all records and the later date checks, so the expected days come
        // from the same clock reading.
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
        // 10 + 20 + 300 MB on two dates give 330 MB over 2 days. Today's share is 10 + 20 = 30 MB,
        // and the best day is the 300 MB one.
        QCOMPARE(text(&screen, "historySubtitle"), QStringLiteral("2 days • 330.0 MB total freed"));
        QCOMPARE(text(&screen, "todayValue"), QStringLiteral("30.0 MB"));
        QCOMPARE(text(&screen, "todayCaption"), QStringLiteral("2 items cleaned"));
        QCOMPARE(text(&screen, "lifetimeValue"), QStringLiteral("330.0 MB"));
        QCOMPARE(text(&screen, "lifetimeCaption"), QStringLiteral("2 active days"));
        QCOMPARE(text(&screen, "bestDayValue"), QStringLiteral("300.0 MB"));
        QCOMPARE(text(&screen, "bestDayCaption"), QStringLiteral("Record cleanup"));

        // Today's strip: newest first, type in upper case in the type's colour.
        QVERIFY(screen.findChild<QWidget *>(QStringLiteral("todaySection"))->isVisible());
        auto cards = screen.findChildren<QWidget *>(QStringLiteral("todayItemCard"));
        QCOMPARE(cards.size(), 2);
        // The flutter record is stamped now and the system one 60 seconds earlier, so the flutter
        // card has to come first.
        const Badge *first = cards.first()->findChild<Badge *>();
        QCOMPARE(first->text(), QStringLiteral("FLUTTER"));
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
        // visualRect() is in viewport coordinates, so the click goes to the viewport rather than
        // to the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(yesterdayRow).center());
        QVERIFY(view->isExpanded(yesterdayRow));

        m_fx.hub->_recordClean(QStringLiteral("pub cache"), QStringLiteral("fast_scan"), 5 * MB,
                               QStringLiteral("/c"));
        m_fx.hub->notify();
        // The labels may follow the notification only after the event loop has run, so this
        // comparison retries. Today grows from 30 to 35 MB and the total from 330 to 335 MB, while
        // the day count stays at 2.
        QTRY_COMPARE(text(&screen, "todayValue"), QStringLiteral("35.0 MB"));
        QCOMPARE(text(&screen, "todayCaption"), QStringLiteral("3 items cleaned"));
        QCOMPARE(text(&screen, "historySubtitle"), QStringLiteral("2 days • 335.0 MB total freed"));
        // The cards are looked up again because the refresh may have replaced those in the earlier
        // list, which holds plain pointers.
        cards = screen.findChildren<QWidget *>(QStringLiteral("todayItemCard"));
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards.first()->findChild<Badge *>()->text(), QStringLiteral("FAST_SCAN"));
        QCOMPARE(days->rowCount(days->index(0, 0)), 3);
        QCOMPARE(days->day(days->index(0, 0)).totalFreed, 35 * MB);
        // The index is asked for anew, since a plain QModelIndex must not be kept across a model
        // change.
        QVERIFY(view->isExpanded(days->index(1, 0)));
        QVERIFY(!view->isExpanded(days->index(0, 0)));
    }

    // Notifications from other features' scans, which change no record, leave the list as it
    // is; a record added to the store shows at the next notification.
    void dayListByKeyboard() {
        const QDateTime now = QDateTime::currentDateTime();
        m_fx.db->addCleanRecord(
            test::makeRecord(QStringLiteral("temp files"), QStringLiteral("system"), MB, now));
        m_fx.db->addCleanRecord(
            test::makeRecord(QStringLiteral("movie.mkv"), QStringLiteral("large_file"), MB, now.addDays(-2)));
        HistoryScreen screen(m_fx.hub.get());
        screen.resize(1100, 640);
        screen.show();
        // Qt gives keyboard focus only to a widget in the active window, so without this the wait
        // for hasFocus() could fail.
        QApplication::setActiveWindow(&screen);
        QTreeView *view = screen.dayView();
        HistoryDayModel *days = screen.dayModel();
        // A click opens a day without taking focus; Tab reaches the list and its first day.
        QVERIFY(!(view->focusPolicy() & Qt::ClickFocus));
        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view->hasFocus());
        QCOMPARE(view->currentIndex(), days->index(0, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(view->isExpanded(days->index(0, 0)));
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(!view->isExpanded(days->index(0, 0)));
        // Down moves to the next day, Enter opens that one only.
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex(), days->index(1, 0));
        // Key_Enter is the keypad key and has a different code from the Key_Return used above, so
        // both are covered.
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
        QTest::qWait(20);
        m_fx.hub->notify();
        QTest::qWait(20);
        // The spy starts only after the pending save has been taken in, otherwise that catch-up
        // reset would be counted below.
        QSignalSpy resets(screen.dayModel(), &QAbstractItemModel::modelReset);
        for (int i = 0; i < 5; ++i)
            m_fx.hub->notify();
        // Proving that nothing happens needs a fixed wait: a retrying comparison with 0 would pass
        // at once, before any delayed redraw could run.
        QTest::qWait(50);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(screen.dayModel()->rowCount(), 1);

        m_fx.db->addCleanRecord(test::makeRecord(QStringLiteral("apk"), QStringLiteral("flutter"), 2 * MB,
                                                 QDateTime::currentDateTime()));
        m_fx.hub->notify();
        QTRY_COMPARE(screen.dayModel()->rowCount(), 2);
        // The spy was not cleared, so this is the total for all six notifications: none from the
        // first five, one from the new record.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(text(&screen, "todayCaption"), QStringLiteral("1 item cleaned"));
    }

    // Each row runs the test once with a newly opened fixture. The column names and types must
    // match the QFETCH lines.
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
        HistoryScreen screen(m_fx.hub.get());
        // The screen is never shown here. findChildren() also returns hidden widgets, so the cards
        // only need to exist once the constructor is done.
        const auto cards = screen.findChildren<QWidget *>(QStringLiteral("todayItemCard"));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first()->findChild<Badge *>()->textColor(), color);
    }

private:
    // The object is shared by all tests, yet each expects only its own records, so every open()
    // has to start with an empty store.
    test::HubFixture m_fx;
};

// The theme is applied to the application before any test creates a widget, which is why main is
// written out. qExec() returns the number of failures, so the exit code is 0 only when everything
// passed.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AppTheme::apply(app);
    TestUiHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_history.moc"
