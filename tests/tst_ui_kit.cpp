// The shared look of every destination: one header, one primary button, one path field, one
// empty state and one clean summary line; and the sidebar, which holds every destination in
// the smallest window without scrolling.

#include "hub_fixture.h"
#include "kit/clean_summary.h"
#include "kit/elided_label.h"
#include "kit/label.h"
#include "kit/empty_state.h"
#include "kit/gradient_button.h"
#include "kit/path_field.h"
#include "kit/screen_header.h"
#include "kit/sidebar_btn.h"
#include "screens/home/destination.h"
#include "screens/home/home_screen.h"
#include "theme.h"
#include "window/dalmora_cleaner_app.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::ui;

namespace {

// The destinations whose screen cleans, with the record type their summary line counts.
struct Cleaning {
    Destination destination;
    const char *type;
};
const Cleaning kCleaning[] = {
    {Destination::fastScan, "fast_scan"},     {Destination::flutter, "flutter"},
    {Destination::laravel, "laravel"},        {Destination::devProjects, "artefacts"},
    {Destination::systemClean, "system"},     {Destination::duplicates, "duplicates"},
    {Destination::largeFiles, "large_file"},  {Destination::gitRepos, "git"},
    {Destination::emulators, "emulator"},
};

QWidget *tooltipShown() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

struct Window {
    DalmoraCleanerApp window;
    HomeScreen *home;
    Window(AppProvider *hub, QSize size) : window(hub), home(new HomeScreen(hub)) {
        window.setContent(home);
        window.setMinimumSize(DalmoraCleanerApp::minimumSizeFor(QRect(QPoint(), size)));
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    void select(Destination d) {
        home->select(int(d));
        QTest::qWait(20);
        QCoreApplication::processEvents();
    }
};

class TestUiKit : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QCOMPARE(m_fx.open(), QString());
        m_profile = std::make_unique<QTemporaryDir>();
        QVERIFY(m_profile->isValid());
        qputenv("USERPROFILE", QDir::toNativeSeparators(m_profile->path()).toUtf8());
    }
    void cleanup() { m_fx.close(); }

    // Every destination draws its header with the one header component, and its filled buttons
    // in the accent, or red for one that stops or deletes: no screen paints a style of its own.
    void oneLookOnEveryDestination_data() {
        QTest::addColumn<int>("destination");
        for (int i = 0; i < destinationCount; ++i)
            QTest::addRow("%s", qPrintable(destinationInfo(Destination(i)).label)) << i;
    }
    void oneLookOnEveryDestination() {
        QFETCH(int, destination);
        Window shown(m_fx.hub.get(), QSize(1280, 720));
        shown.select(Destination(destination));
        QWidget *screen = shown.home->currentScreen();
        const QList<ScreenHeader *> headers = screen->findChildren<ScreenHeader *>();
        QCOMPARE(headers.size(), 1);
        QVERIFY(headers.first()->isVisible());
        for (GradientButton *button : screen->findChildren<GradientButton *>()) {
            if (!button->isEnabled())
                continue;
            const QColor fill = button->fillColor();
            QVERIFY2(fill == Palette::primary || fill == Palette::red,
                     qPrintable(button->objectName() + u' ' + fill.name()));
        }
        // The action a scanning screen is for is the primary one.
        for (const char *name : {"scanButton", "fastScanButton", "analyzeButton"})
            if (auto *scan = screen->findChild<GradientButton *>(QLatin1String(name)))
                QCOMPARE(scan->fillColor(), Palette::primary);
        // Every folder field offers Browse and starts from a folder.
        for (PathField *field : screen->findChildren<PathField *>()) {
            QVERIFY(field->findChild<QWidget *>(QStringLiteral("browseButton"))->isVisible());
            QVERIFY2(!field->text().isEmpty(), qPrintable(field->objectName()));
        }
    }

    // What a user pastes or types is taken as the folder it names, and shown back so.
    void pathFieldTakesWhatUsersType_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("below"); // below the profile; empty for the profile itself
        const QString sep = QDir::separator();
        QTest::newRow("Explorer's Copy as path") << "\"$P" + sep + "My Projects\"" << "My Projects";
        QTest::newRow("%USERPROFILE%") << "%USERPROFILE%" + sep + "src" << "src";
        QTest::newRow("~") << "~" << "";
        QTest::newRow("~ and a folder, trailing separator") << "~" + sep + "src" + sep << "src";
    }
    void pathFieldTakesWhatUsersType() {
        QFETCH(QString, typed);
        QFETCH(QString, below);
        const QString profile = QDir::toNativeSeparators(m_profile->path());
        PathField field{QString(), QString(), QString()};
        field.setText(typed.replace(QStringLiteral("$P"), profile));
        const std::optional<QString> root = field.takeRoot();
        const QString expected = below.isEmpty() ? profile : profile + QDir::separator() + below;
        QVERIFY(root);
        QCOMPARE(*root, expected);
        QCOMPARE(field.text(), expected);
    }

    // A new field starts from the profile, then from the last folder scanned or chosen.
    void pathFieldStartsFromTheLastFolder() {
        const QString profile = QDir::toNativeSeparators(m_profile->path());
        QTemporaryDir chosen;
        const QString other = QDir::toNativeSeparators(chosen.path());
        {
            PathField first{QString(), QString(), QString()};
            QVERIFY(!first.text().isEmpty());
            first.setFolderPicker([&](QWidget *, const QString &, const QString &start) {
                // The picker opens where the field points, its variables expanded.
                return start == profile ? other : QString();
            });
            first.setText(QStringLiteral("%USERPROFILE%"));
            first.browse();
            QCOMPARE(first.text(), other);
        }
        PathField second{QString(), QString(), QString()};
        QCOMPARE(second.text(), other);
        second.setText(profile);
        QVERIFY(second.takeRoot());
        PathField third{QString(), QString(), QString()};
        QCOMPARE(third.text(), profile);
        // A field given a text of its own keeps it.
        PathField own(QStringLiteral("/kept"), QString(), QString());
        QCOMPARE(own.text(), QStringLiteral("/kept"));
    }

    // The error of a root that could not be scanned shows while the field still holds it and
    // goes as soon as the user changes the field, on every screen with a folder field.
    void oldErrorGoesWhenTheFieldChanges_data() {
        QTest::addColumn<int>("destination");
        for (const Destination d : {Destination::flutter, Destination::laravel, Destination::devProjects,
                                    Destination::storage, Destination::duplicates, Destination::largeFiles,
                                    Destination::gitRepos})
            QTest::addRow("%s", qPrintable(destinationInfo(d).label)) << int(d);
    }
    void oldErrorGoesWhenTheFieldChanges() {
        QFETCH(int, destination);
        Window shown(m_fx.hub.get(), QSize(1280, 720));
        shown.select(Destination(destination));
        QWidget *screen = shown.home->currentScreen();
        auto *field = screen->findChild<PathField *>();
        QVERIFY(field);
        const QString missing = QDir::toNativeSeparators(m_profile->filePath(QStringLiteral("no-such-folder")));
        field->setText(missing);
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        const auto problemShown = [screen] {
            for (EmptyState *empty : screen->findChildren<EmptyState *>())
                if (empty->isVisible() && empty->titleLabel()->text() != empty->title())
                    return empty->titleLabel()->text();
            return QString();
        };
        QTRY_VERIFY2(problemShown().contains(QStringLiteral("no-such-folder")), qPrintable(problemShown()));
        field->lineEdit()->end(false);
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(problemShown(), QString());
        // A redraw of the screen does not bring it back.
        m_fx.hub->notify();
        QTest::qWait(60);
        QCOMPARE(problemShown(), QString());
    }

    // After cleans every cleaning screen ends with the one summary line of what they came to.
    void everyCleaningScreenSummarises_data() {
        QTest::addColumn<int>("destination");
        QTest::addColumn<QString>("type");
        for (const Cleaning &c : kCleaning)
            QTest::addRow("%s", qPrintable(destinationInfo(c.destination).label))
                << int(c.destination) << QString::fromLatin1(c.type);
    }
    void everyCleaningScreenSummarises() {
        QFETCH(int, destination);
        QFETCH(QString, type);
        Window shown(m_fx.hub.get(), QSize(1280, 720));
        shown.select(Destination(destination));
        QWidget *screen = shown.home->currentScreen();
        const QList<CleanSummary *> lines = screen->findChildren<CleanSummary *>();
        QCOMPARE(lines.size(), 1);
        QVERIFY(!lines.first()->isVisible()); // nothing cleaned yet
        if (Destination(destination) == Destination::fastScan) {
            // Fast Scan counts its findings' own outcomes.
            FastScanItem done;
            done.name = done.path = QStringLiteral("a");
            done.isCleaned = true;
            done.freedBytes = 2048;
            FastScanItem failed = done;
            failed.name = failed.path = QStringLiteral("b");
            failed.isCleaned = false;
            failed.freedBytes = 0;
            m_fx.hub->fastScanItems = {done, failed};
        } else {
            m_fx.hub->tallyClean(type, 2048, true);
            m_fx.hub->tallyClean(type, 0, false);
        }
        m_fx.hub->notify();
        QTRY_VERIFY(lines.first()->isVisible());
        QCOMPARE(lines.first()->text(), QStringLiteral("Freed 2.0 KB from 1 item · 1 failed"));
    }

    // The tally a summary shows starts again with the next scan of its feature.
    void aScanStartsTheSummaryAgain() {
        AppProvider &hub = *m_fx.hub;
        hub.tallyClean(QStringLiteral("git"), 100, true);
        QVERIFY(!hub.cleanTally(QStringLiteral("git")).isEmpty());
        hub.startGitScan(m_profile->path());
        QVERIFY(hub.cleanTally(QStringLiteral("git")).isEmpty());
        QTRY_COMPARE(hub.gitScanState, ScanState::done);
    }

    // A control that hides itself or goes disabled after its action (Scan becoming Stop, Clean
    // Selected once nothing is selected) leaves focus in the screen: Qt would pass it on along
    // the chain, to the sidebar's Settings gear, whose ring looks like a second destination.
    void focusStaysInTheScreen_data() {
        QTest::addColumn<int>("destination");
        QTest::addColumn<bool>("disable"); // else hide
        for (int i = 0; i < destinationCount; ++i) {
            QTest::addRow("%s, hidden", qPrintable(destinationInfo(Destination(i)).label)) << i << false;
            QTest::addRow("%s, disabled", qPrintable(destinationInfo(Destination(i)).label)) << i << true;
        }
    }
    void focusStaysInTheScreen() {
        QFETCH(int, destination);
        QFETCH(bool, disable);
        Window shown(m_fx.hub.get(), QSize(960, 640));
        QApplication::setActiveWindow(&shown.window);
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        shown.select(Destination(destination));
        QWidget *screen = shown.home->currentScreen();
        // The screen's last stop in the chain: after it Qt would go on into the sidebar.
        QWidget *last = nullptr;
        for (QWidget *w : screen->findChildren<QWidget *>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                last = w;
        if (!last)
            QSKIP("no control on this screen");
        for (QWidget *w = screen->nextInFocusChain(); w != screen; w = w->nextInFocusChain())
            if (screen->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                last = w;
        last->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), last);
        if (disable)
            last->setEnabled(false);
        else
            last->hide();
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(!now || screen->isAncestorOf(now),
                 qPrintable(QStringLiteral("focus went to ") + (now ? now->objectName() : QString())));
        // Tab still moves on from there as the user means it: into the sidebar if it is next.
        if (now) {
            QTest::keyClick(now, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != now);
        }
    }

    // A paragraph in a right-to-left script is drawn from the right edge, one in English from
    // the left, in a window laid out left to right: where the ink is, not which flag is set.
    void paragraphsFollowTheirScript_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromRight");
        QTest::addColumn<bool>("elided"); // the one-line label of a finding, else a paragraph
        const QString arabic = QString::fromUtf8("هذا المجلد آمن للحذف");
        const QString mixed = QString::fromUtf8("ذاكرة Gradle المؤقتة");
        const QString hebrew = QString::fromUtf8("תיקייה זמנית");
        for (const bool elided : {false, true}) {
            const char *kind = elided ? "one line" : "paragraph";
            QTest::addRow("English, %s", kind) << QStringLiteral("Safe to delete") << false << elided;
            QTest::addRow("Arabic, %s", kind) << arabic << true << elided;
            QTest::addRow("Arabic with a Latin name, %s", kind) << mixed << true << elided;
            QTest::addRow("Hebrew, %s", kind) << hebrew << true << elided;
        }
    }
    void paragraphsFollowTheirScript() {
        QFETCH(QString, text);
        QFETCH(bool, fromRight);
        QFETCH(bool, elided);
        QWidget holder;
        holder.setLayoutDirection(Qt::LeftToRight);
        QWidget *shown = nullptr;
        if (elided) {
            shown = new ElidedLabel(text, 13, 400, Palette::textMedium, 1, &holder);
        } else {
            auto *label = new Label(QString(), 13, 400, Palette::textMedium, &holder);
            label->setWordWrap(true);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse); // as the AI answer is shown
            label->setAlignment(Qt::AlignTop);
            label->setParagraph(text);
            shown = label;
        }
        shown->setGeometry(0, 0, 600, 40);
        holder.resize(600, 40);
        const QImage image = shown->grab().toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY2(right > left, "nothing drawn");
        const int width = image.width();
        if (fromRight)
            QVERIFY2(right > width - 30 && left > width / 3, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
        else
            QVERIFY2(left < 30 && right < width * 2 / 3, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
    }

    // In the smallest window every destination shows without scrolling, and no label that a
    // pointer raises covers another button of the column.
    void sidebarHoldsEveryDestination_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("960x640") << QSize(960, 640);
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1400x900") << QSize(1400, 900);
    }
    void sidebarHoldsEveryDestination() {
        QFETCH(QSize, size);
        Window shown(m_fx.hub.get(), size);
        QCoreApplication::processEvents();
        auto *scroll = shown.window.findChild<QScrollArea *>(QStringLiteral("sidebarScroll"));
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        QList<QWidget *> column;
        for (int i = 0; i < destinationCount; ++i)
            column << shown.home->sidebarButton(i);
        column << shown.window.findChild<QWidget *>(QStringLiteral("settingsButton"))
               << shown.window.findChild<QWidget *>(QStringLiteral("infoButton"));
        for (QWidget *button : column) {
            const bool inColumn = scroll->isAncestorOf(button);
            const QRect at = inColumn ? QRect(button->mapTo(scroll->viewport(), QPoint()), button->size()) : QRect();
            QVERIFY2(button->isVisible() && (!inColumn || scroll->viewport()->rect().contains(at)),
                     qPrintable(button->objectName()));
            QVERIFY2(button->width() >= 28, qPrintable(QString::number(button->width())));
        }
        for (int i = 0; i < destinationCount; ++i) {
            SidebarBtn *button = shown.home->sidebarButton(i);
            QHelpEvent help(QEvent::ToolTip, button->rect().center(), button->mapToGlobal(button->rect().center()));
            QApplication::sendEvent(button, &help);
            QTRY_VERIFY(tooltipShown());
            const QRect tip = tooltipShown()->geometry();
            for (QWidget *other : column) {
                const QRect place(other->mapToGlobal(QPoint()), other->size());
                QVERIFY2(!tip.intersects(place), qPrintable(button->toolTip() + QStringLiteral(" covers ") + other->objectName()));
            }
        }
    }

private:
    test::HubFixture m_fx;
    std::unique_ptr<QTemporaryDir> m_profile;
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    AppTheme::apply(app);
    TestUiKit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_kit.moc"
