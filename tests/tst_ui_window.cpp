/*
 * Checks the main window's starting geometry, maximising and restoring through the button and the
 * title bar, closing, hovering and, on Windows, how native frame messages are answered. Tests that
 * need the window build their own hub and window over one database opened in initTestCase, with
 * the hub declared first so that it outlives the window. State changes that arrive through events
 * are awaited. The geometry and frame tests run from data rows and call static functions, so they
 * build no main window.
 */
#include "hub/app_provider.h"
#include "test_support.h"
#include "theme.h"
#include "window/custom_title_bar.h"
#include "window/dalmora_cleaner_app.h"
#include "window/snap_frame.h"
#include "window/title_bar_button.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace quenra;
using namespace quenra::ui;

class TestUiWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Declared after m_tmp and so destroyed before the directory that holds its files is removed.
    DatabaseService m_db;

private slots:
    void initTestCase() {
        AppTheme::apply(*qApp);
        QCOMPARE(m_db.init(m_tmp.path()), QString());
    }

    void windowOptions() {
        AppProvider hub(&m_db);
        DalmoraCleanerApp window(&hub);
        // The window is maximised beforehand so that prepareAndShow has a state to undo: it must
        // end up in the normal state at the computed geometry.
        window.showMaximized();
        window.prepareAndShow();
        QVERIFY(!window.isMaximized());
        QCOMPARE(window.geometry(), DalmoraCleanerApp::initialGeometry(window.screen()->availableGeometry()));
        QCOMPARE(window.windowTitle(), QString("Quenra"));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        // The test screen may be smaller than the usual minimum; the window fits it all the same.
        const QRect area = window.screen()->availableGeometry();
        QCOMPARE(window.minimumSize(), DalmoraCleanerApp::minimumSizeFor(area));
        // Lying inside the work area is required only from 800 x 540 upwards; on a smaller area
        // the window keeps that size and reaches beyond it.
        QVERIFY(area.width() < 800 || area.height() < 540 || area.contains(window.geometry()));
        // 500 x 300 is below even the smallest minimum, so the resize must stop at the minimum.
        window.resize(500, 300);
        QCOMPARE(window.size(), window.minimumSize());
        QCOMPARE(window.titleBar()->height(), 38);
        auto *label = window.findChild<QLabel *>("titleBarLabel");
        QVERIFY(label);
        QCOMPARE(label->text(), QString("Quenra v0.3"));
        QVERIFY(window.findChild<QLabel *>("titleBarIcon")); // the bundled icon loaded
    }

    // The window wants 1280 x 720, gives way to the area in width and height separately, and is
    // centred in the room left over. The minimum is the area's size held between 800 x 540 and 960
    // x 640.
    void initialGeometryFitsTheWorkArea_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<QSize>("minimum");
        const QSize usual(960, 640);
        // x = (1920 - 1280) / 2 = 320 and y = (1040 - 720) / 2 = 160.
        QTest::newRow("1080p") << QRect(0, 0, 1920, 1040) << QRect(320, 160, 1280, 720) << usual;
        // The area's own origin is added: x = 1920 + 320 = 2240, y = (1050 - 720) / 2 = 165.
        QTest::newRow("second screen") << QRect(1920, 0, 1920, 1050) << QRect(2240, 165, 1280, 720) << usual;
        QTest::newRow("taskbar on the left") << QRect(48, 0, 1872, 1080) << QRect(344, 180, 1280, 720) << usual;
        // 1920 x 1080 at 150 %: the screen is 1280 x 720, the taskbar takes 32 of it.
        QTest::newRow("1080p at 150 %") << QRect(0, 0, 1280, 688) << QRect(0, 0, 1280, 688) << usual;
        QTest::newRow("taskbar on top, tight") << QRect(0, 40, 1280, 680) << QRect(0, 40, 1280, 680) << usual;
        // The width alone is short: it shrinks to 1100 at x = 0, while the height keeps 720 and is
        // centred at (1000 - 720) / 2 = 140.
        QTest::newRow("narrow only") << QRect(0, 0, 1100, 1000) << QRect(0, 140, 1100, 720) << usual;
        // Smaller than the usual minimum: the minimum shrinks to the area, so the window and
        // its close button stay on the screen.
        QTest::newRow("1366 x 768 at 125 %") << QRect(0, 0, 1093, 590) << QRect(0, 0, 1093, 590) << QSize(960, 590);
        QTest::newRow("1400 x 900 at 150 %") << QRect(0, 0, 933, 568) << QRect(0, 0, 933, 568) << QSize(933, 568);
        QTest::newRow("taskbar on top, small") << QRect(100, 50, 800, 600) << QRect(100, 50, 800, 600) << QSize(800, 600);
        // Below the smallest minimum: the title bar stays reachable at the area's top left.
        QTest::newRow("below the smallest") << QRect(0, 30, 640, 450) << QRect(0, 30, 800, 540) << QSize(800, 540);
    }

    void initialGeometryFitsTheWorkArea() {
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QFETCH(QSize, minimum);
        QCOMPARE(DalmoraCleanerApp::initialGeometry(area), expected);
        QCOMPARE(DalmoraCleanerApp::minimumSizeFor(area), minimum);
    }

    // The window is first maximised from outside the button, so the glyph must follow the window's
    // state and not the button's own clicks. After that the same button has to restore and
    // maximise again.
    void maximiseGlyphFollowsTheWindowState() {
        AppProvider hub(&m_db);
        DalmoraCleanerApp window(&hub);
        window.prepareAndShow();
        auto *button = window.findChild<TitleBarButton *>("maximizeButton");
        QVERIFY(button);
        QCOMPARE(button->icon(), QString("crop_square"));
        window.showMaximized(); // as a shortcut of the window system would
        QTRY_VERIFY(window.titleBar()->isMaximized());
        QCOMPARE(button->icon(), QString("filter_none"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!window.isMaximized());
        QCOMPARE(button->icon(), QString("crop_square"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(window.isMaximized());
    }

    void doubleClickOnTheBarMaximisesAndRestores_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("empty stretch") << QString("titleBar");
        QTest::newRow("title label") << QString("titleBarLabel");
        QTest::newRow("app icon") << QString("titleBarIcon");
    }

    void doubleClickOnTheBarMaximisesAndRestores() {
        QFETCH(QString, target);
        AppProvider hub(&m_db);
        DalmoraCleanerApp window(&hub);
        window.prepareAndShow();
        auto *widget = window.findChild<QWidget *>(target);
        QVERIFY(widget);
        // The bar's middle is its empty stretch.
        const QPoint at = widget->rect().center();
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
        QTRY_VERIFY(window.isMaximized());
        QTRY_COMPARE(window.findChild<TitleBarButton *>("maximizeButton")->icon(), QString("filter_none"));
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
        QTRY_VERIFY(!window.isMaximized());
    }

    // A maximised frameless window as large as the screen is reported full screen too (wine's
    // desktop has no taskbar); a double click restores it all the same.
    void doubleClickRestoresAWindowAlsoReportedFullScreen() {
        AppProvider hub(&m_db);
        DalmoraCleanerApp window(&hub);
        window.prepareAndShow();
        // Both state bits are set at once. isMaximized looks at its own bit alone, so restoring
        // has to clear the full screen bit too, which the last check covers.
        window.setWindowState(Qt::WindowMaximized | Qt::WindowFullScreen);
        QTRY_VERIFY(window.isMaximized());
        QWidget *bar = window.findChild<QWidget *>(QStringLiteral("titleBar"));
        QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->rect().center());
        QTRY_VERIFY(!window.isMaximized());
        QVERIFY(!window.isFullScreen());
    }

#ifdef Q_OS_WIN
    // Windows snaps only windows with a resizable frame. The frame then gets no room: the
    // window stays all client area, and a maximised one covers the work area, not beyond it.
    void snapFrameGivesTheFrameNoRoom_data() {
        QTest::addColumn<QByteArray>("eventType");
        QTest::addColumn<uint>("message");
        QTest::addColumn<bool>("withRects"); // the question that carries the window's rectangles
        QTest::addColumn<bool>("thickFrame");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("handled");
        const QByteArray win = "windows_generic_MSG";
        const uint calc = WM_NCCALCSIZE;
        // The message is answered only when four things hold together: the generic event type,
        // WM_NCCALCSIZE, a true wParam and a resizable frame. The four refusing rows break one of
        // them each; maximised changes the resulting rectangle, not whether the message is
        // handled.
        QTest::newRow("restored") << win << calc << true << true << false << true;
        QTest::newRow("maximised") << win << calc << true << true << true << true;
        QTest::newRow("no resizable frame") << win << calc << true << false << false << false;
        QTest::newRow("question without rectangles") << win << calc << false << true << false << false;
        QTest::newRow("another message") << win << uint(WM_NCHITTEST) << true << true << false << false;
        QTest::newRow("another kind of event")
            << QByteArray("windows_dispatcher_MSG") << calc << true << true << false << false;
    }
    void snapFrameGivesTheFrameNoRoom() {
        QFETCH(QByteArray, eventType);
        QFETCH(uint, message);
        QFETCH(bool, withRects);
        QFETCH(bool, thickFrame);
        QFETCH(bool, maximised);
        QFETCH(bool, handled);
        const DWORD style = WS_POPUP | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | (thickFrame ? WS_THICKFRAME : 0);
        // A window of the message queue alone where none can be shown (wine without a display).
        HWND hwnd =
            CreateWindowExW(0, L"STATIC", L"", style, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
        if (!hwnd && !maximised)
            hwnd = CreateWindowExW(0, L"STATIC", L"", style, 100, 100, 400, 300, HWND_MESSAGE, nullptr,
                                   nullptr, nullptr);
        if (!hwnd && test::underWine())
            QSKIP("wine: makes no window that can be maximised without an X display");
        QVERIFY(hwnd);
        const auto destroy = qScopeGuard([hwnd] { DestroyWindow(hwnd); });
        if (maximised) {
            ShowWindow(hwnd, SW_MAXIMIZE);
            QVERIFY(IsZoomed(hwnd));
        }
        // The rectangle of the window as created: 100 + 400 = 500 and 100 + 300 = 400. If it comes
        // back unchanged, the client area is the whole window.
        RECT expected{100, 100, 500, 400};
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = expected;
        MSG msg{};
        msg.hwnd = hwnd;
        msg.message = message;
        msg.wParam = withRects;
        msg.lParam = reinterpret_cast<LPARAM>(&params);
        // Starts away from 0, so a handler that claims the message but sets no result is noticed.
        qintptr result = -1;
        QCOMPARE(SnapFrame::handle(eventType, &msg, &result), handled);
        if (handled) {
            QCOMPARE(result, qintptr(0)); // no part of the window is frame
            if (maximised) {
                // Windows places a maximised window with a resizable frame slightly beyond the
                // screen edge, so the answer must be the monitor's work area instead.
                // GetMonitorInfoW fails unless cbSize is set first.
                MONITORINFO monitor{};
                monitor.cbSize = sizeof(monitor);
                QVERIFY(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor));
                expected = monitor.rcWork;
            }
        }
        // For messages that are not handled, this comparison shows that the rectangle was left
        // alone.
        const RECT &got = params.rgrc[0];
        QCOMPARE(QRect(QPoint(got.left, got.top), QPoint(got.right, got.bottom)),
                 QRect(QPoint(expected.left, expected.top), QPoint(expected.right, expected.bottom)));
    }
#endif

    // The window is on the stack, so closing must hide it and not delete it. Its visibility is
    // read right after the click, without waiting.
    void closeButtonClosesTheWindow() {
        AppProvider hub(&m_db);
        DalmoraCleanerApp window(&hub);
        window.prepareAndShow();
        QVERIFY(window.isVisible());
        QTest::mouseClick(window.findChild<TitleBarButton *>("closeButton"), Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

    // The events are sent straight to the button, so the real pointer's position plays no part,
    // and hovering must flip before sendEvent returns.
    void hoverFadesTheButton() {
        AppProvider hub(&m_db);
        DalmoraCleanerApp window(&hub);
        window.prepareAndShow();
        auto *button = window.findChild<TitleBarButton *>("minimizeButton");
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button, &enter);
        QVERIFY(button->hovering());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QVERIFY(!button->hovering());
    }
};

QTEST_MAIN(TestUiWindow)
#include "tst_ui_window.moc"
