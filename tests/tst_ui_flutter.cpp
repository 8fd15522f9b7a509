/*
 * Tests the projects page, the storage page and two dashboard sections against a real hub and
 * database, with a scripted "flutter" command standing in for the tool. init() builds a fresh
 * temporary folder, database, hub and command path before a test and cleanup() takes them down
 * after it. Tests either scan real files through the page or the hub, or fill the hub's lists by
 * hand and call notify(). The screens redraw some time after the hub changes, so results are
 * polled, and short fixed waits are used where something must not happen.
 */
#include "flutter_fixture.h"

#include "fs/format_bytes.h"
#include "hub/app_provider.h"
#include "kit/confirm_dialog.h"
#include "kit/elided_label.h"
#include "kit/empty_state.h"
#include "kit/fill_bar.h"
#include "kit/gradient_button.h"
#include "kit/label.h"
#include "kit/outline_button.h"
#include "kit/path_field.h"
#include "kit/small_button.h"
#include "kit/toast.h"
#include "screens/dashboard/largest_projects_section.h"
#include "screens/projects/project_card.h"
#include "screens/projects/projects_screen.h"
#include "screens/projects/status_bar.h"
#include "screens/storage/storage_bar_widget.h"
#include "screens/storage/storage_screen.h"
#include "screens/dashboard/top_hotspots_section.h"
#include "theme.h"
#include "ui_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::test;
using namespace quenra::ui;

namespace {

constexpr int kWait = 30000; // an upper bound for a loaded machine, not a speed check

// Finds a descendant by type and object name and gives null when there is none, which most callers
// here do not check.
template <class T> T *child(QWidget *parent, const char *name) {
    return parent->findChild<T *>(QLatin1String(name));
}

// Keeps the order of the list it is given, so comparing the result also checks the order of the
// cards.
QStringList cardNames(const QList<ProjectCard *> &cards) {
    QStringList out;
    for (const ProjectCard *c : cards)
        out << c->project().name;
    return out;
}

// Returns the first match or null. The project names in a test's tree must differ for this to pick
// the right card.
ProjectCard *cardNamed(const QList<ProjectCard *> &cards, const QString &name) {
    for (ProjectCard *c : cards)
        if (c->project().name == name)
            return c;
    return nullptr;
}

// Presses "Clean All" and returns the question it asks (the dialog stays open).
ConfirmDialog *openCleanAll(ProjectsScreen &screen) {
    // Unlike the question on the Fast Scan page, this one does not hold up the click: the call
    // returns while the dialog is open, so the test can inspect it and answer step by step.
    QTest::mouseClick(child<OutlineButton>(&screen, "cleanAllButton"), Qt::LeftButton);
    return screen.findChild<ConfirmDialog *>(QStringLiteral("cleanAllDialog"));
}

// The dialog gives the same object name to a whole group of labels, one per project, so this
// collects the group's texts.
QStringList labelsNamed(QWidget *dialog, const char *name) {
    QStringList out;
    for (auto *label : dialog->findChildren<ElidedLabel *>(QLatin1String(name)))
        out << label->text();
    return out;
}

} // namespace

// Screens are local variables in the tests, so they are gone before cleanup() destroys the hub
// they point to. A screen kept as a member would break that order.
class TestUiFlutter : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    // The hub keeps working with this database through a plain pointer, so it must outlive the
    // hub.
    std::unique_ptr<DatabaseService> m_db;
    std::unique_ptr<AppProvider> m_hub;
    std::unique_ptr<PathPrefix> m_path;

    // Valid only between init() and cleanup(); outside them m_tmp is null, and the _data functions
    // run at such a time.
    QString base() const { return m_tmp->path(); }

    // The project tree plus a project whose clean fails, scanned through the screen's field.
    // Nothing in it was edited lately, but the file editedToday (below the tree) when given.
    void scanTree(ProjectsScreen &screen, const QString &typed, const QString &editedToday = {}) {
        // A failed wait at the end of this helper leaves only the helper, so callers must check
        // QTest::currentTestFailed() before they touch the cards.
        makeProjectTree(base());
        writeFile(base() + QStringLiteral("/tree/bad/pubspec.yaml"), kFlutterPubspec);
        writeFile(base() + QStringLiteral("/tree/bad/build/x"), 2); // one block: less than any other build
        // The order counts: ageing comes after the files above are written, and editedToday is
        // written after the ageing. Otherwise the new file would be made 30 days old too and its
        // project would not be active.
        age(base() + QStringLiteral("/tree"), 30);
        if (!editedToday.isEmpty())
            writeFile(base() + QStringLiteral("/tree/") + editedToday, 10);
        screen.resize(1100, 700);
        screen.show();
        child<PathField>(&screen, "projectPathField")->setText(typed);
        QTest::mouseClick(child<GradientButton>(&screen, "scanButton"), Qt::LeftButton);
        // Waits for the cards as well as the hub, as the page adds them after the results arrive.
        // The five are app, example, Zeta, nobuild and the bad project added above.
        QTRY_VERIFY_WITH_TIMEOUT(m_hub->projectScanState == ScanState::done && screen.cards().size() == 5,
                                 kWait);
    }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<DatabaseService>();
        // An empty string means the database opened; otherwise the text is shown in the failed
        // comparison.
        QCOMPARE(m_db->init(base() + QStringLiteral("/data")), QString());
        m_hub = std::make_unique<AppProvider>(m_db.get());
        // Fails in folders named bad*, otherwise removes build/ like the real tool.
        writeFakeTool(base() + QStringLiteral("/bin"), QStringLiteral("flutter"),
                      "case \"$(basename \"$PWD\")\" in bad*) echo broke >&2; exit 1;; esac\nrm -rf build\n",
                      "if-name bad err broke\nif-name bad exit 1\ndelete-tree build\n");
        // Set up after the command has been written to this folder, and kept as a member so that
        // the changed path lasts for the whole test.
        m_path = std::make_unique<PathPrefix>(base() + QStringLiteral("/bin"));
    }
    void cleanup() {
        // Taken down from the user to the used: the hub before the database it points to, and the
        // temporary folder last because the database files lie in it.
        m_path.reset();
        m_hub.reset();
        m_db.reset();
        m_tmp.reset();
    }

    // Before a scan, the ready state; after one, what happened: a root that is no folder shows
    // only its reason (never a green "Scan complete" above it), an empty folder "0 projects".
    void projectsScreenBeforeAndAfterAnEmptyScan_data() {
        QTest::addColumn<QString>("typed"); // $T: the temporary folder
        QTest::addColumn<QString>("problem"); // empty for a scan that ran
        // A field holding only spaces counts as blank and is not looked up as a folder name.
        QTest::newRow("blank field") << QStringLiteral("   ") << QStringLiteral("Type or choose a folder");
        QTest::newRow("no such folder") << QStringLiteral("$T/nowhere") << QStringLiteral("Folder not found: $T/nowhere");
        QTest::newRow("an empty folder") << QStringLiteral("$T/empty") << QString();
    }
    void projectsScreenBeforeAndAfterAnEmptyScan() {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        // Qt Test calls the _data function before init(), when there is no temporary folder yet.
        // The rows therefore carry $T, and the real path is filled in here.
        typed.replace(QStringLiteral("$T"), base());
        problem.replace(QStringLiteral("$T"), base());
        makeDir(base() + QStringLiteral("/empty"));
        ProjectsScreen screen(m_hub.get(), nullptr);
        screen.resize(1100, 700);
        screen.show();
        auto *status = child<StatusBar>(&screen, "statusBar");
        QVERIFY(child<EmptyState>(&screen, "readyState")->isVisible());
        QVERIFY(!status->isVisible());
        QVERIFY(!child<OutlineButton>(&screen, "cleanAllButton")->isVisible());

        child<PathField>(&screen, "projectPathField")->setText(typed);
        QTest::mouseClick(child<GradientButton>(&screen, "scanButton"), Qt::LeftButton);
        auto *none = child<EmptyState>(&screen, "noneState");
        QTRY_VERIFY_WITH_TIMEOUT(none->isVisible() && m_hub->projectScanState == ScanState::done, kWait);
        // The first label inside the empty state is its title. value(0) gives null for an empty
        // list, so the check below fails cleanly where an index would assert.
        const auto *title = none->findChildren<Label *>().value(0);
        QVERIFY(title);
        if (!problem.isEmpty()) {
            QVERIFY(!status->isVisible());
            // The page shows the path with the platform's separators, so they are turned back into
            // slashes to match the row.
            QCOMPARE(QDir::fromNativeSeparators(title->text()), problem);
            return;
        }
        QVERIFY(status->isVisible());
        QCOMPARE(title->text(), QStringLiteral("No Flutter projects found"));
        QCOMPARE(status->stateText(), QStringLiteral("Scan complete"));
        QCOMPARE(status->countText(), QStringLiteral("0 projects found"));
        QCOMPARE(status->reclaimableText(), QString());
    }

    // Hundreds of projects: cards for the largest first, more as the list is scrolled to its
    // end, each card in display order; a new scan starts again from the first batch.
    void manyProjectsGetCardsAsTheListScrolls() {
        ProjectsScreen screen(m_hub.get(), nullptr);
        screen.resize(1100, 700);
        screen.show();
        // Set explicitly because the first and last card checked below depend on the order by
        // size.
        m_hub->sortBySize = true;
        // Sizes run from 1000 for app0 to 150000 for app149, so by size app149 comes first and
        // app0 last. No folders are needed, as the projects go straight into the hub.
        for (int i = 0; i < 150; ++i)
            m_hub->projects.append({QStringLiteral("app%1").arg(i), QStringLiteral("/p/app%1").arg(i),
                                    qint64(i + 1) * 1000, QDateTime::currentDateTime()});
        m_hub->projectScanState = ScanState::done;
        m_hub->notify();
        QTRY_VERIFY(!screen.cards().isEmpty());
        // Only a first batch of cards may exist before any scrolling.
        QVERIFY(screen.cards().size() < 150);
        auto *bar = screen.findChild<QScrollArea *>()->verticalScrollBar();
        // Each turn lets the page add cards and stretch the scroll range, then jumps to the new
        // end. The limit of 20 turns makes a list that stops growing fail at the count below and
        // not loop forever.
        for (int turn = 0; turn < 20 && screen.cards().size() < 150; ++turn) {
            QCoreApplication::processEvents();
            bar->setValue(bar->maximum());
        }
        const QList<ProjectCard *> cards = screen.cards();
        QCOMPARE(cards.size(), 150);
        QCOMPARE(cards.first()->project().name, QStringLiteral("app149"));
        QCOMPARE(cards.last()->project().name, QStringLiteral("app0"));

        // Emptying the list must drop all 150 cards, so the single project added next has to end
        // up as the only card.
        m_hub->projects.clear();
        m_hub->notify();
        QTRY_VERIFY(screen.cards().isEmpty());
        m_hub->projects.append(
            {QStringLiteral("one"), QStringLiteral("/p/one"), 5, QDateTime::currentDateTime()});
        m_hub->notify();
        QTRY_COMPARE(screen.cards().size(), 1);
    }

    void projectsScreenListsSortsAndCleans() {
        ProjectsScreen screen(m_hub.get(), nullptr);
        scanTree(screen, base() + QStringLiteral("/tree"));
        // Stops here when the helper failed, since the cards looked up below might be null.
        if (QTest::currentTestFailed())
            return;
        // Largest build first: bad has one block and nobuild has none, so they come last.
        QTRY_COMPARE(cardNames(screen.cards()),
                     QStringList({QStringLiteral("app"), QStringLiteral("example"), QStringLiteral("Zeta"),
                                  QStringLiteral("bad"), QStringLiteral("nobuild")}));
        auto *status = child<StatusBar>(&screen, "statusBar");
        QCOMPARE(status->countText(), QStringLiteral("5 projects found"));
        // Compared through formatBytes because the total depends on the files the fixture writes.
        QCOMPARE(status->reclaimableText(),
                 formatBytes(m_hub->totalReclaimable()) + QStringLiteral(" reclaimable"));

        auto *sort = child<OutlineButton>(&screen, "sortButton");
        QVERIFY(sort->isVisible());
        QCOMPARE(sort->text(), QStringLiteral("Sort: Size"));
        QTest::mouseClick(sort, Qt::LeftButton);
        QTRY_COMPARE(sort->text(), QStringLiteral("Sort: Name"));
        // The order goes by character code, where capitals come before small letters, so Zeta
        // stands ahead of app.
        QTRY_COMPARE(cardNames(screen.cards()),
                     QStringList({QStringLiteral("Zeta"), QStringLiteral("app"), QStringLiteral("bad"),
                                  QStringLiteral("example"), QStringLiteral("nobuild")}));

        // Nothing to clean: green dot, green "0 B" pill, disabled "Clean".
        ProjectCard *nobuild = cardNamed(screen.cards(), QStringLiteral("nobuild"));
        QCOMPARE(nobuild->status(), ProjectStatus::nothingToClean);
        QCOMPARE(nobuild->pillText(), QStringLiteral("0 B"));
        QCOMPARE(nobuild->dotColor(), Palette::completed);
        QVERIFY(!child<SmallButton>(nobuild, "cleanButton")->isEnabled());

        // Clean one from its card.
        ProjectCard *app = cardNamed(screen.cards(), QStringLiteral("app"));
        QCOMPARE(app->dotColor(), Palette::reclaimable);
        QTest::mouseClick(child<SmallButton>(app, "cleanButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(app->status(), ProjectStatus::cleaned, kWait);
        QTRY_COMPARE(app->pillText(), QStringLiteral("Cleaned"));
        QCOMPARE(app->dotColor(), Palette::completed);
        QVERIFY(child<QWidget>(app, "doneMark")->isVisible());

        // Clean All asks, then the rest with build output end cleaned or failed.
        ConfirmDialog *ask = openCleanAll(screen);
        QVERIFY(ask);
        QTest::mouseClick(child<QWidget>(ask, "confirmButton"), Qt::LeftButton);
        // The four are app, cleaned above, and example, Zeta and bad from this run: a failed clean
        // gets an entry too, while nobuild has nothing to clean. key(true) gives an empty string
        // when no project is marked as being cleaned, so the second half means that all work has
        // ended.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_hub->cleanedProjects.size() == 4 && m_hub->cleaningProjects.key(true).isEmpty(), kWait);
        ProjectCard *bad = cardNamed(screen.cards(), QStringLiteral("bad"));
        // The page redraws after the hub has finished, so the card's state is polled.
        QTRY_COMPARE(bad->status(), ProjectStatus::failed);
        QCOMPARE(bad->dotColor(), Palette::junk);
        QVERIFY(child<SmallButton>(bad, "cleanButton")->isEnabled()); // a retry is one tap
        QTRY_COMPARE(cardNamed(screen.cards(), QStringLiteral("Zeta"))->pillText(),
                     QStringLiteral("Cleaned"));
        // What stays is bad's build: one block.
        QCOMPARE(bytesOnDisk(base() + QStringLiteral("/tree/bad/build")), qint64(4096));
        QTRY_COMPARE(status->reclaimableText(), QStringLiteral("4.0 KB reclaimable"));

        // A click on the path copies it.
        ElidedLabel *path = child<ElidedLabel>(app, "projectPath");
        QTest::mouseClick(path, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), app->project().path);
    }

    // A clean shrinks a project but leaves its card where the pointer is, in a list sorted by size.
    void aCleanKeepsTheCardsInPlace() {
        ProjectsScreen screen(m_hub.get(), nullptr);
        scanTree(screen, base() + QStringLiteral("/tree"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(cardNames(screen.cards()).size(), 5);
        // The order before the clean is kept for the comparison at the end; the first name in it
        // is the largest project.
        const QStringList before = cardNames(screen.cards());
        ProjectCard *largest = cardNamed(screen.cards(), before.first());
        QTest::mouseClick(child<SmallButton>(largest, "cleanButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(largest->pillText(), QStringLiteral("Cleaned"), kWait);
        // The hub's own order moved it down (where it lands among projects now as small is theirs to say).
        QVERIFY(m_hub->sortedProjects().first().path != largest->project().path);
        // The hub has already sorted the cleaned project further down, and the page must still
        // show the old order.
        QCOMPARE(cardNames(screen.cards()), before);
    }

    // Clean All asks first: the projects it will clean with their sizes, and apart the active
    // ones with a box to clean them too, unticked; its tooltip says what "active" means.
    void cleanAllAsksAndPassesActiveBy_data() {
        QTest::addColumn<bool>("tick");
        // The number counts projects attempted, not projects that succeeded, so bad is among the 3
        // and among the 4.
        QTest::addColumn<int>("cleaned");
        QTest::newRow("active left alone") << false << 3;
        QTest::newRow("active ticked too") << true << 4;
    }
    void cleanAllAsksAndPassesActiveBy() {
        QFETCH(bool, tick);
        QFETCH(int, cleaned);
        ProjectsScreen screen(m_hub.get(), nullptr);
        // The file belongs to Zeta and is written after the tree is aged, which makes Zeta the
        // only project with a recent change.
        scanTree(screen, base() + QStringLiteral("/tree"), QStringLiteral("Deep/a/b/Zeta/lib/main.dart"));
        if (QTest::currentTestFailed())
            return;
        // The cards made before the scan ended may still be waiting for the last redraw.
        const auto marked = [&screen] {
            // Collects the names of the cards that show the active badge. It is a function so that
            // the check below can ask again until the last redraw is in.
            QStringList names;
            for (ProjectCard *card : screen.cards())
                if (child<QWidget>(card, "activeBadge")->isVisible())
                    names << card->project().name;
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(marked(), QStringList{QStringLiteral("Zeta")}, kWait);
        ProjectCard *zeta = cardNamed(screen.cards(), QStringLiteral("Zeta"));
        QCOMPARE(child<QWidget>(zeta, "activeBadge")->toolTip(),
                 QStringLiteral("Changed in the last 7 days: Clean All leaves it alone; its own Clean still cleans it"));

        ConfirmDialog *ask = openCleanAll(screen);
        QVERIFY(ask);
        QVERIFY(m_hub->cleaningProjects.key(true).isEmpty()); // nothing before the answer
        // Sorted because the order in the dialog is not what is tested here. bad is planned like
        // the others, as its failure is not known in advance, and nobuild is missing because it
        // has no build output.
        QStringList planned = labelsNamed(ask, "plannedProject");
        planned.sort();
        QCOMPARE(planned, (QStringList{"app", "bad", "example"}));
        QCOMPARE(labelsNamed(ask, "activeProject"), QStringList{"Zeta"});
        // nobuild is inactive too but adds 0 bytes, so this sum matches the three projects named
        // in the message.
        qint64 inactiveBytes = 0;
        for (const FlutterProject &p : m_hub->projects)
            if (!p.active)
                inactiveBytes += p.buildSize;
        QCOMPARE(child<Label>(ask, "confirmMessage")->text(),
                 QStringLiteral("This will run flutter clean in 3 projects (%1 of build output).")
                     .arg(formatBytes(inactiveBytes)));
        auto *also = child<QCheckBox>(ask, "alsoActive");
        QVERIFY(also && !also->isChecked());
        QCOMPARE(also->text(), QStringLiteral("also clean the 1 active project"));
        also->setChecked(tick);
        QTest::mouseClick(child<QWidget>(ask, "confirmButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_hub->cleanedProjects.size() == cleaned && m_hub->cleaningProjects.key(true).isEmpty(), kWait);
        // The wait above ends as soon as the expected number is reached. Another 100 ms give a
        // clean that should not happen, such as Zeta's in the unticked row, time to show up in the
        // count.
        QTest::qWait(100);
        QCOMPARE(m_hub->cleanedProjects.size(), cleaned);
        QCOMPARE(m_hub->cleanedProjects.contains(zeta->project().path), tick);
        if (!tick) {
            auto *toast = screen.findChild<Toast *>();
            // A missing toast is compared as an empty text, so the test reports a difference where
            // it would otherwise crash.
            QCOMPARE(toast ? toast->text() : QString(), QStringLiteral("1 active project skipped"));
            QCOMPARE(zeta->status(), ProjectStatus::hasBuildOutput);
            QVERIFY(child<SmallButton>(zeta, "cleanButton")->isEnabled()); // its own Clean still cleans it
        }
    }

    // When every project with build output is active, Clean All says so and cleans nothing
    // unless the box is ticked; a cancelled question cleans nothing at all.
    void cleanAllWhenEveryProjectIsActive() {
        ProjectsScreen screen(m_hub.get(), nullptr);
        scanTree(screen, base() + QStringLiteral("/tree"));
        if (QTest::currentTestFailed())
            return;
        // The flags are set in the hub directly, with no files touched, and notify() tells the
        // page about them.
        for (FlutterProject &p : m_hub->projects)
            p.active = true;
        m_hub->notify();
        ConfirmDialog *ask = openCleanAll(screen);
        QVERIFY(ask);
        QVERIFY(labelsNamed(ask, "plannedProject").isEmpty());
        // All five projects are flagged, but nobuild has no build output and is not listed.
        QCOMPARE(labelsNamed(ask, "activeProject").size(), 4);
        const QString message = child<Label>(ask, "confirmMessage")->text();
        QVERIFY2(message.startsWith(QStringLiteral("Every project with build output is active")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("reclaimable")), qPrintable(message));
        auto *confirm = child<QWidget>(ask, "confirmButton");
        // With no project planned and the box unticked there is nothing to confirm. The button
        // must follow the box both ways, which the steps below check.
        QVERIFY(!confirm->isEnabled());
        auto *also = child<QCheckBox>(ask, "alsoActive");
        QCOMPARE(also->text(), QStringLiteral("also clean the 4 active projects"));
        also->setChecked(true);
        QVERIFY(confirm->isEnabled());
        also->setChecked(false);
        QVERIFY(!confirm->isEnabled());
        ask->reject();
        // Gives a clean that was wrongly started time to appear before the hub is checked for
        // none.
        QTest::qWait(100);
        QVERIFY(m_hub->cleanedProjects.isEmpty() && m_hub->cleaningProjects.key(true).isEmpty());
    }

    // After a clean from its card, a project stays where it was (the next Clean button does not
    // slide under the pointer) until the next sort, and a failed one says why on the card and on
    // its dot.
    void cardOutcomes_data() {
        QTest::addColumn<QString>("project");
        // The status travels as an int, so the enum need not be registered with Qt's meta type
        // system to serve as a test column.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("movesOnSort");
        QTest::newRow("cleaned keeps its place")
            << "example" << int(ProjectStatus::cleaned) << QString() << true;
        // A failed clean leaves the size at one block, so a new sort by size gives the same order.
        // The row above differs: example drops to 0 and falls behind bad.
        QTest::newRow("failed says why") << "bad" << int(ProjectStatus::failed) << "broke" << false;
    }
    void cardOutcomes() {
        QFETCH(QString, project);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(bool, movesOnSort);
        ProjectsScreen screen(m_hub.get(), nullptr);
        scanTree(screen, base() + QStringLiteral("/tree"));
        if (QTest::currentTestFailed())
            return;
        const QStringList before{"app", "example", "Zeta", "bad", "nobuild"};
        QTRY_COMPARE(cardNames(screen.cards()), before);

        ProjectCard *card = cardNamed(screen.cards(), project);
        QTest::mouseClick(child<SmallButton>(card, "cleanButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(int(card->status()), status, kWait);
        // Lets late redraws run, so a card that moves only after the clean is done would still be
        // caught.
        QTest::qWait(20);
        QCOMPARE(cardNames(screen.cards()), before);
        auto *failure = child<ElidedLabel>(card, "cleanFailure");
        QCOMPARE(failure->isVisible(), !reason.isEmpty());
        QCOMPARE(failure->text(), reason);
        // The dot's tooltip carries the same reason as the label and is empty after a clean that
        // worked.
        QCOMPARE(child<QWidget>(card, "statusDot")->toolTip(), reason);

        // Two clicks, to Name and back to Size, make the page sort again and end in the order it
        // began with, now using the sizes left after the clean.
        auto *sort = child<OutlineButton>(&screen, "sortButton");
        QTest::mouseClick(sort, Qt::LeftButton);
        QTRY_COMPARE(sort->text(), QStringLiteral("Sort: Name"));
        QTest::mouseClick(sort, Qt::LeftButton);
        QTRY_COMPARE(sort->text(), QStringLiteral("Sort: Size"));
        // A sort lays the list out anew, by the sizes as they are now.
        QStringList sorted;
        for (const FlutterProject &p : m_hub->sortedProjects())
            sorted << p.name;
        QTRY_COMPARE(cardNames(screen.cards()), sorted);
        QCOMPARE(sorted != before, movesOnSort);
    }

    void storageScreenShowsBars() {
        makeHotspotTree(base());
        StorageScreen screen(m_hub.get(), nullptr);
        screen.resize(1100, 700);
        screen.show();
        QVERIFY(child<EmptyState>(&screen, "storageEmpty")->isVisible());
        QVERIFY(!child<Label>(&screen, "storageInfo")->isVisible());

        child<PathField>(&screen, "storagePathField")->setText(base() + QStringLiteral("/hot"));
        auto *analyze = child<GradientButton>(&screen, "analyzeButton");
        auto *stop = child<GradientButton>(&screen, "stopButton");
        QCOMPARE(analyze->text(), QStringLiteral("Analyze"));
        QVERIFY(stop->isHidden());
        QTest::mouseClick(analyze, Qt::LeftButton);
        // The state changes within the click itself, so it is checked without waiting.
        QCOMPARE(m_hub->storageScanState, ScanState::scanning);
        // Brings the page up to date at once; waiting for a later redraw could miss the short time
        // in which Stop is shown.
        redrawNow(&screen);
        // While measuring, Stop stands where Analyze was.
        QVERIFY(analyze->isHidden());
        QVERIFY(!stop->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(screen.rows().size(), 60, kWait);
        QTRY_VERIFY(!analyze->isHidden());
        QVERIFY(stop->isHidden());
        QCOMPARE(child<Label>(&screen, "storageInfo")->text(),
                 QStringLiteral("60 directories found • tap name to copy path"));

        // Each row's share is of the analysed folder, all of whose entries count.
        const QList<StorageBarWidget *> rows = screen.rows();
        const qint64 whole = m_hub->storageWhole.size;
        // All 75 entries are counted although 60 rows are shown; the other 15 are the ones named
        // in the line under the list.
        QCOMPARE(m_hub->storageWhole.entryCount, 75);
        QVERIFY(whole > rows.first()->item().size);
        QCOMPARE(child<Label>(rows.first(), "itemPercent")->text(),
                 StorageBarWidget::percentText(double(rows.first()->item().size) / double(whole)));
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i)->item().path, m_hub->storageItems.at(i).path);
            // Row colours repeat after ten, so row 10 has the colour of row 0.
            QCOMPARE(rows.at(i)->bar()->color(), StorageBarWidget::barColor(i % 10));
        }
        QCOMPARE(StorageBarWidget::barColor(13), QColor(0xFFEF5350));
        // The bar grows to the same share.
        FillBar *last = rows.last()->bar();
        QCOMPARE(last->fraction(), double(rows.last()->item().size) / double(whole));
        // fraction() is the share the bar is heading for and shown() is what it has reached, so
        // only the second needs a wait.
        QTRY_COMPARE_WITH_TIMEOUT(last->shown(), last->fraction(), kWait);
        // Takes the first three words only; the rest of the line is not compared.
        QCOMPARE(child<Label>(&screen, "listLeftOut")->text().section(u' ', 0, 2),
                 QStringLiteral("15 smaller items"));

        QTest::mouseClick(child<ElidedLabel>(rows.at(3), "itemName"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), rows.at(3)->item().path);
    }

    // A stop keeps what was measured and says it is partial; the next analysis is whole again.
    void storageStopIsPartial() {
        makeHotspotTree(base());
        StorageScreen screen(m_hub.get(), nullptr);
        screen.show();
        m_hub->startStorageScan(base() + QStringLiteral("/hot"));
        // The scan was started on the hub and not with the page's button, so the page must redraw
        // first for Stop to be there to click.
        redrawNow(&screen);
        QTest::mouseClick(child<GradientButton>(&screen, "stopButton"), Qt::LeftButton);
        QCOMPARE(m_hub->storageScanState, ScanState::done);
        // A scan ends in the state done whether it finished or was stopped. scanStopped() is what
        // tells the two apart, and the page's wording depends on it.
        QVERIFY(m_hub->scanStopped(m_hub->storageScanState));
        redrawNow(&screen);
        QVERIFY(child<Label>(&screen, "storageInfo")->text().startsWith(QStringLiteral("Stopped — partial results")));
        QVERIFY(!child<GradientButton>(&screen, "analyzeButton")->isHidden());

        m_hub->startStorageScan(base() + QStringLiteral("/hot"));
        // Waits for the full 60 items of the second run before the wording is checked; the stopped
        // mark must be gone by then.
        QTRY_COMPARE_WITH_TIMEOUT(m_hub->storageItems.size(), 60, kWait);
        redrawNow(&screen);
        QVERIFY(!m_hub->scanStopped(m_hub->storageScanState));
        QCOMPARE(child<Label>(&screen, "storageInfo")->text(),
                 QStringLiteral("60 directories found • tap name to copy path"));
    }

    // Rows are laid out a few at a time; a result that replaces one still being laid out must
    // leave exactly its own rows, in its order.
    void storageRowsFollowTheNewestResult() {
        StorageScreen screen(m_hub.get(), nullptr);
        screen.resize(1100, 700);
        screen.show();
        // Builds made-up items whose sizes fall from 1000 by one each, so they are already in the
        // order of largest first. The prefix tells the old result from the new.
        const auto items = [](const QString &prefix, int count) {
            QList<StorageItem> out;
            for (int i = 0; i < count; ++i)
                out.append(
                    {prefix + QString::number(i), "/x/" + prefix + QString::number(i), 1000 - i, true, {}});
            return out;
        };
        m_hub->storageScanState = ScanState::done;
        m_hub->storageItems = items("old", 40);
        m_hub->notify();
        redrawNow(&screen);
        QVERIFY(screen.rows().size() < 40); // the rest comes on later turns
        // Replaces the list while rows of the first one are still due. The new list is shorter, so
        // a leftover old row would show in the count.
        m_hub->storageItems = items("new", 13);
        m_hub->notify();
        redrawNow(&screen);
        QTRY_COMPARE(screen.rows().size(), 13);
        QTest::qWait(50); // nothing of the old result may still arrive
        const QList<StorageBarWidget *> rows = screen.rows();
        QCOMPARE(rows.size(), 13);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i)->item(), m_hub->storageItems.at(i));
    }

    void percentText_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("maxSize");
        QTest::addColumn<QString>("text");
        QTest::newRow("largest") << qint64(500) << qint64(500) << "100.0%";
        QTest::newRow("third") << qint64(1) << qint64(3) << "33.3%";
        // Without a guard, 0 divided by 0 would not give a number; the share must come out as 0.
        QTest::newRow("all empty") << qint64(0) << qint64(0) << "0.0%";
        // 1 of 100000 is 0.001 percent, which one decimal rounds to 0.0%.
        QTest::newRow("tiny share") << qint64(1) << qint64(100000) << "0.0%";
    }
    void percentText() {
        QFETCH(qint64, size);
        QFETCH(qint64, maxSize);
        QFETCH(QString, text);
        QCOMPARE(StorageBarWidget::percentText(StorageBarWidget::fraction(size, maxSize)), text);
    }

    void dashboardSectionsFollowTheHub() {
        QWidget dashboard;
        // The dashboard owns both sections as their parent, and being a local variable it takes
        // them with it at the end of the test.
        auto *projects = new LargestProjectsSection(m_hub.get(), &dashboard);
        auto *hotspots = new TopHotspotsSection(m_hub.get(), &dashboard);
        dashboard.show();
        QVERIFY(projects->isHidden());
        QVERIFY(hotspots->isHidden());

        const QString tree = base() + QStringLiteral("/tree");
        // Seven projects for five places, with builds of 1 to 7 blocks: p0 has 100 bytes and one
        // block, p6 has 24676 bytes and seven. No two builds are equal, so the order is certain
        // and p0 and p1 drop out.
        for (int i = 0; i < 7; ++i) {
            writeFile(tree + QStringLiteral("/p%1/pubspec.yaml").arg(i), kFlutterPubspec);
            writeFile(tree + QStringLiteral("/p%1/build/out").arg(i), 4096 * i + 100); // i + 1 blocks
        }
        // Both scans run over the same tree at the same time, and the wait below needs both to be
        // done.
        m_hub->startProjectScan(tree);
        m_hub->startStorageScan(tree);
        QTRY_VERIFY_WITH_TIMEOUT(m_hub->projectScanState == ScanState::done &&
                                     m_hub->storageScanState == ScanState::done &&
                                     projects->cards().size() == 5 && hotspots->rows().size() == 5,
                                 kWait);
        QVERIFY(!projects->isHidden());
        QVERIFY(!hotspots->isHidden());
        // Five cards may come from a redraw during the scans; the one after both ended follows.
        QTRY_COMPARE_WITH_TIMEOUT(
            cardNames(projects->cards()),
            QStringList({QStringLiteral("p6"), QStringLiteral("p5"), QStringLiteral("p4"),
                         QStringLiteral("p3"), QStringLiteral("p2")}),
            kWait);
        const auto shownPaths = [hotspots] {
            QStringList paths;
            for (const auto *row : hotspots->rows())
                paths << row->item().path;
            return paths;
        };
        // The section must show the first five of the hub's items in the hub's own order; the
        // second condition keeps the loop inside a shorter list.
        const auto hubPaths = [this] {
            QStringList paths;
            for (int i = 0; i < 5 && i < m_hub->storageItems.size(); ++i)
                paths << m_hub->storageItems.at(i).path;
            return paths;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownPaths(), hubPaths(), kWait);
        // Shares here are measured against the largest row, not the whole folder as on the storage
        // page. p6 holds only part of this tree, so against the whole it could not reach 100%.
        QCOMPARE(child<Label>(hotspots->rows().first(), "itemPercent")->text(), QStringLiteral("100.0%"));
    }
};

QTEST_MAIN(TestUiFlutter)
#include "tst_ui_flutter.moc"
