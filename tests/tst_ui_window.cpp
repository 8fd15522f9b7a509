#include "hub/app_provider.h"
#include "theme.h"
#include "window/custom_title_bar.h"
#include "window/dalmora_cleaner_app.h"
#include "window/title_bar_button.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::ui;

class TestUiWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    DatabaseService m_db;

private slots:
    void initTestCase() {
        AppTheme::apply(*qApp);
        QCOMPARE(m_db.init(m_tmp.path()), QString());
    }

    void windowOptions() {
        AppProvider hub(&m_db);
        DalmoraCleanerApp window(&hub);
        window.showMaximized();
        window.prepareAndShow();
        QVERIFY(!window.isMaximized());
        QCOMPARE(window.geometry(), DalmoraCleanerApp::initialGeometry(window.screen()->availableGeometry()));
        QCOMPARE(window.windowTitle(), QString("Quenra"));
        QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window.minimumSize(), QSize(960, 640));
        window.resize(500, 300);
        QCOMPARE(window.size(), QSize(960, 640));
        QCOMPARE(window.titleBar()->height(), 38);
        auto *label = window.findChild<QLabel *>("titleBarLabel");
        QVERIFY(label);
        QCOMPARE(label->text(), QString("Quenra v0.3"));
        QVERIFY(window.findChild<QLabel *>("titleBarIcon")); // the bundled icon loaded
    }

    void initialGeometryFitsTheWorkArea_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("1080p") << QRect(0, 0, 1920, 1040) << QRect(320, 160, 1280, 720);
        QTest::newRow("second screen") << QRect(1920, 0, 1920, 1050) << QRect(2240, 165, 1280, 720);
        QTest::newRow("taskbar on the left") << QRect(48, 0, 1872, 1080) << QRect(344, 180, 1280, 720);
        // 1920 x 1080 at 150 %: the screen is 1280 x 720, the taskbar takes 32 of it.
        QTest::newRow("1080p at 150 %") << QRect(0, 0, 1280, 688) << QRect(0, 0, 1280, 688);
        QTest::newRow("taskbar on top, tight") << QRect(0, 40, 1280, 680) << QRect(0, 40, 1280, 680);
        QTest::newRow("narrow only") << QRect(0, 0, 1100, 1000) << QRect(0, 140, 1100, 720);
        // Smaller than the minimum: the title bar stays reachable at the area's top left.
        QTest::newRow("1366 x 768 at 125 %") << QRect(0, 0, 1093, 590) << QRect(0, 0, 1093, 640);
        QTest::newRow("below the minimum") << QRect(100, 50, 800, 600) << QRect(100, 50, 960, 640);
    }

    void initialGeometryFitsTheWorkArea() {
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(DalmoraCleanerApp::initialGeometry(area), expected);
    }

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

    void closeButtonClosesTheWindow() {
        AppProvider hub(&m_db);
        DalmoraCleanerApp window(&hub);
        window.prepareAndShow();
        QVERIFY(window.isVisible());
        QTest::mouseClick(window.findChild<TitleBarButton *>("closeButton"), Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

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
