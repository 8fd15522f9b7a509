/*
 * Drives the Git and Laravel screens, and in one case the Projects screen, as a user would, then
 * checks the labels, badges, buttons and files on disk. Apart from the card list test, each test
 * builds its own hub first and a screen on top of it, so the screen is destroyed before the hub it
 * points to. State reaches a screen in one of two ways: a real scan of a temporary folder, or
 * values written straight into the hub followed by a notification. Widgets are found by object
 * name, so those names are part of what the tests hold fixed. Redraws and background work finish
 * later than the call that starts them, which is why many checks wait with the QTRY macros instead
 * of comparing at once.
 */
#include "fake_tool.h"
#include "flutter_fixture.h"
#include "git_laravel_fixtures.h"
#include "test_support.h"
#include "undeletable_file.h"

#include "fs/format_bytes.h"
#include "glyph.h"
#include "kit/badge.h"
#include "kit/card_list.h"
#include "kit/confirm_dialog.h"
#include "kit/elided_label.h"
#include "kit/empty_state.h"
#include "kit/expandable_card.h"
#include "kit/label.h"
#include "kit/path_field.h"
#include "laravel/laravel_clean_item.h"
#include "screens/git/git_cleanup_screen.h"
#include "screens/projects/projects_screen.h"
#include "screens/laravel/laravel_screen.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra;
using namespace quenra::test;
using namespace quenra::ui;

namespace {

// Searches the whole subtree, not just direct children, and gives the first match of that type and
// name. The result is null when nothing matches, so a test that dereferences it directly relies on
// the widget existing.
template <class W = QWidget> W *child(const QWidget *root, const char *name) {
    return root->findChild<W *>(QString::fromLatin1(name));
}

template <class W = QWidget> QList<W *> findAll(const QWidget *root, const char *name) {
    return root->findChildren<W *>(QString::fromLatin1(name));
}

// Works only for widgets that are a Label; for a Badge or an ElidedLabel the lookup finds nothing
// unless that class derives from Label, so those are read through child with their own type. A
// missing label means a null dereference, not a failed check.
QString text(const QWidget *root, const char *name) {
    return child<Label>(root, name)->text();
}

// Reads the widget's own hidden flag, not isVisible, so it works on screens that were never shown
// and on widgets inside a closed card. A widget whose parent alone is hidden still counts as
// shown. Null counts as not shown, so a negated check also passes when the widget does not exist.
bool shown(const QWidget *w) {
    return w && !w->isHidden();
}

// The path is only a label here: the tests that use this helper set outcomes by hand and never
// start git on it. Fields left alone keep their defaults, which is what the never-run cases depend
// on.
GitRepo repo(const QString &name, qint64 size) {
    GitRepo r;
    r.name = name;
    r.path = "/work/" + name;
    r.sizeBytes = size;
    return r;
}

// The hub changed outside a user action: notify and let the screen redraw.
void settle(AppProvider &hub) {
    // Writing a hub field from a test announces nothing by itself, so this must follow such a
    // write before the widgets are read.
    hub.notify();
    QCoreApplication::processEvents();
}

// A Flutter project, a Laravel project and a repository under root; the folder of the one
// feature ("flutter", "laravel", "git") whose figure a test follows: its build, vendor or .git.
QString featureFolder(const QString &root, const QString &feature) {
    // All three projects are made whatever the feature, so a scan also has to pass by the two that
    // are not its own. The callers then write files into the returned folder to give it a known
    // size.
    writeFile(root + "/app/pubspec.yaml", kFlutterPubspec);
    writeLaravelProject(root + "/shop", kLaravelComposer);
    makeDir(root + "/repo/.git");
    return root + (feature == u"flutter" ? "/app/build" : feature == u"laravel" ? "/shop/vendor" : "/repo/.git");
}

// The four rows of a card, in table order.
QList<QWidget *> rowsOf(QWidget *card) {
    // The tests index the result by position: 0 is vendor, 1 node_modules, 2
    // storage/framework/cache and 3 bootstrap/cache. Changing the table order shifts those indexes
    // in several tests.
    return findAll(card, "folderRow");
}

} // namespace

// Qt Test runs the private slots one by one. A slot whose name ends in _data fills a table first,
// and the slot without the suffix then runs once for each row, reading its values with QFETCH by
// column name, so names and types must agree between the two.
class TestUiGitLaravel : public QObject {
    Q_OBJECT

private slots:
    // A long list makes its cards a batch at a time as the user scrolls towards the end, and
    // every item gets its card by the time the end is reached; a reset starts over.
    void cardListGrowsAsItIsScrolled() {
        CardList list;
        list.resize(400, 300);
        list.show();
        // Counts calls to the factory and numbers the card names. Comparing it with the list's own
        // count shows that no card was built twice, and the name of card 99 shows that cards keep
        // item order.
        int made = 0;
        const auto make = [&made](QWidget *parent) {
            auto *card = new QWidget(parent);
            card->setFixedHeight(60);
            card->setObjectName(QStringLiteral("card%1").arg(made++));
            return card;
        };
        QSignalSpy grew(&list, &CardList::grew);
        // The flag is false to keep existing cards and true to start over. The first call may make
        // no more than one batch, and the rest of that batch may come later through the event
        // loop, hence the waiting check that follows.
        list.sync(100, false, make);
        QVERIFY(list.count() > 0 && list.count() <= CardList::kBatch);
        QTRY_VERIFY(list.count() >= CardList::kBatch);
        QVERIFY(list.count() < 100);
        // The cap of 50 turns keeps a list that stops growing from hanging the test; it then fails
        // at the count of 100 below. Each turn has to read the maximum afresh, since new cards
        // lengthen the scroll range.
        for (int turn = 0; turn < 50 && list.count() < 100; ++turn) {
            QTest::qWait(5); // lays the column out and makes the cards due: the scroll range follows
            list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        }
        QCOMPARE(list.count(), 100);
        QCOMPARE(made, 100);
        QVERIFY(grew.size() >= 1);
        QCOMPARE(list.cardAt(99)->objectName(), QStringLiteral("card99"));
        // More items in the list while its end is in view: they get cards at the next sync.
        list.sync(103, false, make);
        QTRY_COMPARE(list.count(), 103);
        // The reset throws the old cards away and builds new ones even though the list shrinks.
        // The factory total shows it: 100 cards, then 3 more for the sync to 103, then 3 after the
        // reset, which makes 106.
        list.sync(3, true, make);
        QCOMPARE(list.count(), 3);
        QCOMPARE(made, 106);
    }

    // Qt Test calls this slot by its name before the other tests, wherever it stands in the class,
    // so the theme's resources are loaded before a screen is built.
    void initTestCase() { AppTheme::initResources(); }

    // A fresh hub has neither repositories nor a finished scan, so the screen must invite the user
    // to scan rather than report that nothing was found. That second message is reserved for a
    // completed scan, which the next test covers.
    void gitBeforeAnyScan() {
        HubUnderTest t;
        GitCleanupScreen screen(&t.hub);
        QCOMPARE(text(&screen, "statusLine"), QString("Find git repos and compress with git gc"));
        QVERIFY(!shown(child(&screen, "savedBadge")));
        QVERIFY(!shown(child(&screen, "gcAllButton")));
        QVERIFY(shown(child(&screen, "scanButton")) && !shown(child(&screen, "stopButton")));
        QCOMPARE(child<EmptyState>(&screen, "emptyState")->title(),
                 QString("Enter a folder path and click Scan."));
        QCOMPARE(child<PathField>(&screen, "pathField")->lineEdit()->placeholderText(),
                 QString("Root folder to scan\u2026"));
    }

    void gitScanThatFindsNothing() {
        HubUnderTest t;
        QTemporaryDir root;
        GitCleanupScreen screen(&t.hub);
        child<PathField>(&screen, "pathField")->setText(root.path());
        QTest::mouseClick(child(&screen, "scanButton"), Qt::LeftButton);
        // The hub's state turns to done before the screen has necessarily redrawn, so the text of
        // the empty state gets a wait of its own. Once it has changed, the remaining labels can be
        // compared directly.
        QTRY_COMPARE(t.hub.gitScanState, ScanState::done);
        QTRY_COMPARE(child<EmptyState>(&screen, "emptyState")->title(),
                     QString("No git repositories found."));
        QCOMPARE(text(&screen, "statusLine"), QString("0 repos \u2022 0 B in .git folders"));
        QVERIFY(!shown(child(&screen, "gcAllButton")));
    }

    // The scanning state is written into the hub before the screens exist, so they must draw it
    // from their constructors without any notification. No real scan runs, which keeps the
    // in-between state still for as long as the test needs it.
    void whileScanning() {
        HubUnderTest t;
        t.hub.gitScanState = ScanState::scanning;
        t.hub.gitRepos = {repo("one", 10), repo("two", 20)};
        t.hub.laravelScanState = ScanState::scanning;
        GitCleanupScreen git(&t.hub);
        LaravelScreen laravel(&t.hub);
        QCOMPARE(text(&git, "statusLine"), QString("Scanning \u2014 2 repos found\u2026"));
        for (QWidget *screen : {static_cast<QWidget *>(&git), static_cast<QWidget *>(&laravel)}) {
            QVERIFY(shown(child(screen, "stopButton")) && !shown(child(screen, "scanButton")));
            QVERIFY(shown(child(screen, "scanProgress")));
        }
        QVERIFY(!shown(child(&git, "gcAllButton")));
        QVERIFY(!shown(child(&laravel, "countBadge")));

        // Stop ends the scan at once.
        QTest::mouseClick(child(&git, "stopButton"), Qt::LeftButton);
        QTest::mouseClick(child(&laravel, "stopButton"), Qt::LeftButton);
        // The hub's state has to change inside the click itself, since no events are processed
        // before this check. The widgets follow only after the event loop has run once.
        QCOMPARE(t.hub.gitScanState, ScanState::done);
        QCOMPARE(t.hub.laravelScanState, ScanState::done);
        QCoreApplication::processEvents();
        // Stopping keeps the two repositories found so far, so the button for all of them becomes
        // available. The Laravel list was empty, so that screen falls back to its message for a
        // scan with no result.
        QVERIFY(shown(child(&git, "gcAllButton")) && !shown(child(&git, "scanProgress")));
        QCOMPARE(text(&laravel, "emptyText"), QString("No Laravel projects found."));
    }

    void gitCardsBadgeAndButtons() {
        HubUnderTest t;
        AppProvider &hub = t.hub;
        hub.gitScanState = ScanState::done;
        // One repository for each outcome: alpha succeeds, beta fails and gamma never runs. The
        // first size is 120 MB, since shifting left by 20 multiplies by 1024 * 1024.
        hub.gitRepos = {repo("alpha", 120LL << 20), repo("beta", 5000), repo("gamma", 300)};
        hub.gitRepos[0].gcSucceeded = true;
        hub.gitRepos[0].sizeAfter = 80LL << 20;
        hub.gitRepos[0].gcOutput = "Counting objects: 100% (42/42), done.";
        hub.gitRepos[1].gcSucceeded = false;
        hub.gitRepos[1].gcOutput = "fatal: bad object";
        hub.gitRepos[1].sizeAfter = 5000;
        // The tests raise this number whenever they replace or shorten the repository list by
        // hand. A change to one repository that stays in the list, such as the running flag
        // further down, goes without it.
        ++hub.gitListGeneration;
        GitCleanupScreen screen(&hub);
        settle(hub);

        // 120 MB before less 80 MB after gives 40.0 MB, and 1/3 means one successful run among
        // three repositories. The status line instead adds the sizes found by the scan, 120 MB +
        // 5000 + 300 bytes, and ignores what the run saved.
        QCOMPARE(text(&screen, "savedText"), QString("40.0 MB saved (1/3)"));
        QVERIFY(shown(child(&screen, "savedBadge")));
        QVERIFY(shown(child(&screen, "gcAllButton")));
        QCOMPARE(text(&screen, "statusLine"),
                 QString("3 repos \u2022 %1 in .git folders").arg(formatBytes((120LL << 20) + 5300)));
        const QList<ExpandableCard *> cards = findAll<ExpandableCard>(&screen, "repoCard");
        QCOMPARE(cards.size(), 3);

        // Succeeded: figures, after size, output, and no button.
        QCOMPARE(text(cards[0], "repoSize"), QString("120.0 MB"));
        QVERIFY(shown(child(cards[0], "repoSizeAfter")));
        QCOMPARE(text(cards[0], "repoSizeAfter"), QString("80.0 MB"));
        QCOMPARE(text(cards[0], "savedValue"), QString("40.0 MB"));
        QVERIFY(!shown(child(cards[0], "gcButton")));
        auto *output = child<QPlainTextEdit>(cards[0], "gcOutput");
        QVERIFY(shown(output) && output->isReadOnly());
        QCOMPARE(output->toPlainText(), QString("Counting objects: 100% (42/42), done."));
        QVERIFY(output->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(output->font().family(), QString("Consolas"));
        // Failed: the button again, with git's output.
        QVERIFY(shown(child(cards[1], "gcButton")));
        // Beta does have a size after the run, equal to the one before, yet it must stay hidden:
        // success decides whether the figure is shown, not the presence of a number.
        QVERIFY(!shown(child(cards[1], "repoSizeAfter")));
        QCOMPARE(child<QPlainTextEdit>(cards[1], "gcOutput")->toPlainText(), QString("fatal: bad object"));
        // Never run: no output box.
        QVERIFY(!shown(child(cards[2], "gcOutput")));

        // The body starts closed and opens when the header is pressed.
        QVERIFY(!cards[2]->isExpanded() && cards[2]->body()->isHidden());
        // The click lands on the name label, not on the header itself, so the card must also open
        // when a child of its header is pressed.
        QTest::mouseClick(child(cards[2]->header(), "repoName"), Qt::LeftButton);
        QVERIFY(cards[2]->isExpanded() && !cards[2]->body()->isHidden());

        // While a repository runs: spinner instead of sizes, no button.
        hub.gitRepos[2].isRunning = true;
        settle(hub);
        QVERIFY(shown(child(cards[2], "repoSpinner")));
        // The sizes are hidden through their common parent. The label's own flag would still say
        // shown, so the check has to look one level up.
        QVERIFY(!shown(child(cards[2], "repoSize")->parentWidget()));
        QVERIFY(!shown(child(cards[2], "gcButton")));
    }

    // A closed card tells how its last GC went, and shows that it opens.
    void gitOutcomeOnTheClosedCard_data() {
        QTest::addColumn<int>("outcome"); // -1 never run, 0 failed, 1 succeeded
        QTest::addColumn<QString>("badge");
        QTest::newRow("never run") << -1 << QString();
        QTest::newRow("failed") << 0 << "GC failed";
        QTest::newRow("saved") << 1 << "Saved 40.0 MB";
    }
    void gitOutcomeOnTheClosedCard() {
        QFETCH(int, outcome);
        QFETCH(QString, badge);
        HubUnderTest t;
        t.hub.gitScanState = ScanState::done;
        t.hub.gitRepos = {repo("alpha", 120LL << 20)};
        // A failed run gets the same 80 MB figure as a successful one, so the badge can only be
        // right if failure outranks a difference that would otherwise read as 40 MB saved. The
        // never-run row leaves all three fields at their defaults.
        if (outcome >= 0) {
            t.hub.gitRepos[0].gcSucceeded = outcome == 1;
            t.hub.gitRepos[0].sizeAfter = 80LL << 20;
            t.hub.gitRepos[0].gcOutput = "fatal: bad object";
        }
        ++t.hub.gitListGeneration;
        GitCleanupScreen screen(&t.hub);
        // The screen is really shown here because isVisible also needs every ancestor to be
        // visible. With the card closed, that proves the badge and the chevron lie outside the
        // folded body.
        screen.resize(900, 600);
        screen.show();
        settle(t.hub);
        auto *card = findAll<ExpandableCard>(&screen, "repoCard").first();
        QVERIFY(!card->isExpanded());
        auto *outcomeBadge = child<Badge>(card, "gcOutcome");
        QCOMPARE(outcomeBadge->isVisible(), !badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(outcomeBadge->text(), badge);
        auto *chevron = child<GlyphLabel>(card, "expandChevron");
        QVERIFY(chevron->isVisible());
        QCOMPARE(chevron->glyph(), QString("expand_more"));
        QTest::mouseClick(child(card->header(), "repoName"), Qt::LeftButton);
        QCOMPARE(chevron->glyph(), QString("expand_less"));
    }

    // What a successful run shows when .git shrank, stayed or grew; a repository that grew
    // (new objects since the scan) is said plainly and takes nothing off the header's total.
    void gitSavedGrewOrNothing_data() {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("outcome"); // the closed card's badge
        QTest::addColumn<QString>("savedValue");
        QTest::addColumn<bool>("green");
        QTest::addColumn<QString>("total"); // the header badge with a second repository saving 40 MB
        // 132403 - 130765 is 1638 bytes, and 1638 / 1024 rounds to 1.6 KB. The total stays at the
        // second repository's 40 MB, while 2/2 still counts this run as a success.
        QTest::newRow("grew") << qint64(130765) << qint64(132403) << "grew by 1.6 KB" << "grew by 1.6 KB" << false
                              << "40.0 MB saved (2/2)";
        QTest::newRow("same") << qint64(4000) << qint64(4000) << "Nothing to save" << "\u2014" << false
                              << "40.0 MB saved (2/2)";
        // 3 MB less 1 MB gives 2 MB, which joins the other repository's 40 MB for a header total
        // of 42.0 MB.
        QTest::newRow("saved") << qint64(3LL << 20) << qint64(1LL << 20) << "Saved 2.0 MB" << "2.0 MB" << true
                               << "42.0 MB saved (2/2)";
    }
    void gitSavedGrewOrNothing() {
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        QFETCH(QString, outcome);
        QFETCH(QString, savedValue);
        QFETCH(bool, green);
        QFETCH(QString, total);
        HubUnderTest t;
        t.hub.gitScanState = ScanState::done;
        t.hub.gitRepos = {repo("changed", before), repo("big", 120LL << 20)};
        t.hub.gitRepos[0].gcSucceeded = true;
        t.hub.gitRepos[0].sizeAfter = after;
        t.hub.gitRepos[1].gcSucceeded = true;
        t.hub.gitRepos[1].sizeAfter = 80LL << 20;
        ++t.hub.gitListGeneration;
        GitCleanupScreen screen(&t.hub);
        settle(t.hub);
        const QList<ExpandableCard *> cards = findAll<ExpandableCard>(&screen, "repoCard");
        QCOMPARE(cards.size(), 2);
        QCOMPARE(child<Badge>(cards[0], "gcOutcome")->text(), outcome);
        QCOMPARE(text(cards[0], "savedValue"), savedValue);
        QCOMPARE(child<Label>(cards[0], "savedValue")->color() == Palette::green, green);
        // The two colours follow different rules. The size after the run is green as long as it
        // did not grow, so 4000 to 4000 is green, while the saved value above is green only when
        // something was really saved.
        QCOMPARE(child<Label>(cards[0], "repoSizeAfter")->color() == Palette::green, after <= before);
        QCOMPARE(text(&screen, "savedText"), total);
        QVERIFY(shown(child(&screen, "savedBadge")));

        // Alone, a repository that saved nothing or grew leaves the badge hidden.
        t.hub.gitRepos.removeLast();
        ++t.hub.gitListGeneration;
        settle(t.hub);
        // With the second repository gone, the header depends on the changed one alone. The green
        // column doubles as the expectation, because it is true only in the row with a real
        // saving.
        QCOMPARE(shown(child(&screen, "savedBadge")), green);
    }

    void gitAggressiveSwitchReachesGit() {
        HubUnderTest t;
        QTemporaryDir root, bin;
        writeFile(root.filePath("r1/.git/HEAD"), 10);
        writeFile(root.filePath("r2/.git/HEAD"), 10);
        // Stands in for git: the tool appends its arguments to a log beside itself and does no
        // other work. The two script texts are two forms of that same behaviour.
        writeFakeTool(bin.path(), "git", "echo \"$@\" >> \"$0.log\"\n", "append \"{self}.log\" {args}\\n\n");
        const QByteArray path = qgetenv("PATH");
        // The fake tool's folder joins the search path so that git resolves to it. This must stay
        // in place until the run has finished, and the old value is put back because the variable
        // belongs to the whole test process.
        qputenv("PATH", pathWith(bin.path(), path));

        GitCleanupScreen screen(&t.hub);
        child<PathField>(&screen, "pathField")->setText(root.path());
        QTest::mouseClick(child(&screen, "scanButton"), Qt::LeftButton);
        QTRY_COMPARE(findAll(&screen, "repoCard").size(), 2);
        QTRY_VERIFY(shown(child(&screen, "gcAllButton")));
        // The switch is pressed after the cards exist, so buttons already on screen have to change
        // their text. That happens on the next redraw, hence the event processing before they are
        // read.
        QTest::mouseClick(child(&screen, "aggressiveSwitch"), Qt::LeftButton);
        QVERIFY(screen.aggressive());
        QCoreApplication::processEvents();
        for (QAbstractButton *b : findAll<QAbstractButton>(&screen, "gcButton"))
            QCOMPARE(b->text(), QString("GC Aggressive"));
        auto *card = findAll<ExpandableCard>(&screen, "repoCard").first();
        card->setExpanded(true);
        QTest::mouseClick(child(card, "gcButton"), Qt::LeftButton);
        QTRY_VERIFY(t.hub.gitRepos[0].succeeded());
        QTRY_VERIFY(!shown(child(card, "gcButton")));
        qputenv("PATH", path);
        // Exactly one line in the log shows two things: the switch reached the command line, and
        // only the repository whose button was pressed was run, not the second one.
        QCOMPARE(readAll(bin.filePath("git.log")), QByteArray("gc --aggressive --prune=now\n"));
    }

    // Goes through both empty texts in one screen: the invitation before a scan and the plain
    // result after one. The count badge stays hidden in both, since there is no project to count.
    void laravelBeforeAndAfterAnEmptyScan() {
        HubUnderTest t;
        QTemporaryDir root;
        LaravelScreen screen(&t.hub);
        QCOMPARE(text(&screen, "emptyText"), QString("Scan to find Laravel projects."));
        QVERIFY(!shown(child(&screen, "countBadge")));
        QVERIFY(shown(child(child(&screen, "pathField"), "browseButton"))); // every folder field has Browse
        QCOMPARE(child<PathField>(&screen, "pathField")->lineEdit()->placeholderText(),
                 QString("Scan root path\u2026"));
        child<PathField>(&screen, "pathField")->setText(root.path());
        QTest::mouseClick(child(&screen, "scanButton"), Qt::LeftButton);
        QTRY_COMPARE(t.hub.laravelScanState, ScanState::done);
        QTRY_COMPARE(text(&screen, "emptyText"), QString("No Laravel projects found."));
        QVERIFY(!shown(child(&screen, "countBadge")));
    }

    void laravelCardMarksAnActiveProject() {
        HubUnderTest t;
        QTemporaryDir root;
        makeLaravelTree(root.path());
        // Ageing must come before the two writes below, or the new files would be made old as
        // well. The module is a project of its own nested inside the shop, so the scan gives two
        // cards and each is judged by its own files.
        age(root.path(), 30);
        // The shop's own code changes today; a new cache entry says nothing of the module.
        writeFile(root.filePath("sites/shop/routes/web.php"), 10);
        writeFile(root.filePath("sites/shop/packages/module/storage/framework/cache/y"), 10);
        LaravelScreen screen(&t.hub);
        child<PathField>(&screen, "pathField")->setText(root.path());
        QTest::mouseClick(child(&screen, "scanButton"), Qt::LeftButton);
        QTRY_COMPARE(t.hub.laravelScanState, ScanState::done);
        QTRY_COMPARE(findAll(&screen, "laravelCard").size(), 2);
        QStringList marked;
        for (QWidget *card : findAll(&screen, "laravelCard"))
            if (!child(card, "activeBadge")->isHidden())
                marked << child<ElidedLabel>(card, "projectName")->text();
        QCOMPARE(marked, QStringList{"shop"});
    }

    void laravelCardRowsAndCleans() {
        HubUnderTest t;
        QTemporaryDir root;
        writeLaravelProject(root.filePath("shop"), kLaravelComposer);
        // Two blocks, one and one on disk.
        writeFile(root.filePath("shop/vendor/a.php"), 5000);
        writeFile(root.filePath("shop/storage/framework/cache/x"), 10);
        writeFile(root.filePath("shop/bootstrap/cache/y"), 20);
        // Sizes on screen are space taken on disk, not file lengths: 5000 bytes take two blocks of
        // 4096, so 8192. Checking the fixture first makes a file system with other block sizes
        // fail here instead of at a label later on.
        QCOMPARE(bytesOnDisk(root.filePath("shop/vendor")), qint64(8192));
        QCOMPARE(bytesOnDisk(root.filePath("shop/storage/framework/cache")), qint64(4096));
        QCOMPARE(bytesOnDisk(root.filePath("shop/bootstrap/cache")), qint64(4096));
        LaravelScreen screen(&t.hub);
        child<PathField>(&screen, "pathField")->setText(root.path());
        QTest::mouseClick(child(&screen, "scanButton"), Qt::LeftButton);
        QTRY_COMPARE(findAll(&screen, "laravelCard").size(), 1);
        // Cards can appear while the scan is still going, but the badge is hidden until it is
        // over, so waiting for it ensures that the totals are final. Here they are 8 + 4 + 4 = 16
        // KB.
        QTRY_VERIFY(shown(child(&screen, "countBadge")));
        QCOMPARE(child<Badge>(&screen, "countBadge")->text(),
                 QString("1 project  \u2022  16.0 KB reclaimable"));

        auto *card = findAll<ExpandableCard>(&screen, "laravelCard").first();
        QCOMPARE(child<ElidedLabel>(card, "projectName")->text(), QString("shop"));
        QCOMPARE(text(card, "projectTotal"), QString("Total reclaimable: 16.0 KB"));
        const QList<QWidget *> rows = rowsOf(card);
        QCOMPARE(rows.size(), 4);
        QStringList badges, sizes;
        for (QWidget *row : rows) {
            badges << child<Badge>(row, "safetyBadge")->text();
            sizes << text(row, "folderSize");
        }
        QCOMPARE(badges, (QStringList{"SAFE", "SAFE", "SAFE", "CAUTION"}));
        // The dash stands for a folder with nothing in it or not there at all, and here it belongs
        // to node_modules, which the fixture does not create.
        QCOMPARE(sizes, (QStringList{"8.0 KB", "\u2014", "4.0 KB", "4.0 KB"}));
        QCOMPARE(child(rows[3], "safetyBadge")->toolTip(), LaravelCleanItem::all()[3].description);
        // The delete button says what it does; the row itself says what the folder holds.
        for (int i = 0; i < 4; ++i) {
            const LaravelCleanItem &item = LaravelCleanItem::all()[i];
            QCOMPARE(child(rows[i], "folderDelete")->accessibleName(), "Delete " + item.relativePath);
            QCOMPARE(child(rows[i], "folderDelete")->toolTip(), "Delete " + item.relativePath);
            QCOMPARE(child<ElidedLabel>(rows[i], "folderAbout")->text(), item.description);
        }
        // No node_modules: nothing to clean there.
        QVERIFY(!child(rows[1], "folderDelete")->isEnabled());
        QVERIFY(child(rows[0], "folderDelete")->isEnabled());

        // A row's clean marks that row only, and ends with its check.
        const LaravelProject shop = t.hub.laravelProjects[0];
        // One folder's clean is keyed by the project path, a bar and the folder's relative path,
        // while Clean All uses the project path alone. That is how a row and the header show their
        // progress independently.
        const QString key = shop.path + "|storage/framework/cache";
        t.hub.laravelCleaning[key] = true;
        settle(t.hub);
        QVERIFY(shown(child(rows[2], "folderSpinner")) && !shown(child(rows[2], "folderDelete")));
        for (int i : {0, 1, 3})
            QVERIFY(!shown(child(rows[i], "folderSpinner")) && shown(child(rows[i], "folderDelete")));
        t.hub.laravelCleaning.remove(key);
        settle(t.hub);
        card->setExpanded(true);
        QTest::mouseClick(child(rows[2], "folderDelete"), Qt::LeftButton);
        // The mark has to be set within the click, before any event is processed, so the row shows
        // as busy at once. A single folder starts without a question, unlike Clean All below.
        QVERIFY(t.hub.laravelCleaning.value(key));
        // The value must be true, not merely present: a failed clean leaves an entry too, holding
        // false.
        QTRY_VERIFY(t.hub.laravelCleaned.value(key));
        QTRY_VERIFY(shown(child(rows[2], "folderCheck")));
        QVERIFY(!shown(child(rows[2], "folderDelete")));
        QCOMPARE(text(rows[2], "folderSize"), QString("\u2014")); // measured again: nothing left
        QVERIFY(!QFile::exists(root.filePath("shop/storage/framework/cache/x")));

        // Clean All: spinner in the header, then the check and the button again; rows keep theirs.
        t.hub.laravelCleaning[shop.path] = true;
        settle(t.hub);
        QVERIFY(shown(child(card, "projectSpinner")) && !shown(child(card, "cleanAllButton")));
        t.hub.laravelCleaning.remove(shop.path);
        settle(t.hub);
        QTest::mouseClick(child(card, "cleanAllButton"), Qt::LeftButton);
        QTRY_VERIFY(child<ConfirmDialog>(&screen, "confirmDialog"));
        QTest::mouseClick(child(child<ConfirmDialog>(&screen, "confirmDialog"), "confirmButton"),
                          Qt::LeftButton);
        QTRY_VERIFY(t.hub.laravelCleaned.value(shop.path));
        QTRY_COMPARE(child<GlyphLabel>(card, "projectGlyph")->glyph(), QString("check_circle"));
        QVERIFY(shown(child(card, "cleanAllButton")));
        QVERIFY(shown(child(rows[0], "folderDelete")));
        QVERIFY(!QFile::exists(root.filePath("shop/vendor/a.php")));
    }

    // A clean elsewhere (another feature's, through the hub's one record) that touches a folder
    // these screens list has it measured again; one that touches nothing of theirs changes nothing.
    void figuresFollowOtherCleans_data() {
        QTest::addColumn<QString>("feature");
        QTest::newRow("Flutter build") << "flutter";
        QTest::newRow("Laravel vendor") << "laravel";
        QTest::newRow("git objects") << "git";
    }
    void figuresFollowOtherCleans() {
        QFETCH(QString, feature);
        HubUnderTest t;
        QTemporaryDir root;
        const QString folder = featureFolder(root.path(), feature);
        writeFile(folder + "/a.bin", 20000);
        writeFile(folder + "/b.bin", 9000);
        writeFile(root.filePath("other/c.bin"), 100);
        // With blocks of 4096 bytes, 20000 bytes take 20480 and 9000 take 12288, so the figure
        // starts at 32768 and should end at 20480. Asking the disk instead of writing these
        // numbers down keeps the test free of the block size.
        const qint64 a = bytesOnDisk(folder + "/a.bin"), b = bytesOnDisk(folder + "/b.bin");
        AppProvider &hub = t.hub;
        // Minus one means that no project has been listed yet, which keeps that case apart from a
        // project whose folder measures zero. The wait below needs the difference to know when a
        // result is there.
        const auto figure = [&]() -> qint64 {
            if (feature == u"flutter")
                return hub.projects.isEmpty() ? -1 : hub.projects.first().buildSize;
            if (feature == u"laravel")
                return hub.laravelProjects.isEmpty() ? -1 : hub.laravelProjects.first().vendorSize;
            return hub.gitRepos.isEmpty() ? -1 : hub.gitRepos.first().sizeBytes;
        };
        if (feature == u"flutter")
            hub.startProjectScan(root.path());
        else if (feature == u"laravel")
            hub.startLaravelScan(root.path());
        else
            hub.startGitScan(root.path());
        // One condition serves all three features: the two scans that were not started are never
        // in the scanning state, and the figure shows that the started one has delivered.
        QTRY_VERIFY_WITH_TIMEOUT(hub.projectScanState != ScanState::scanning && hub.laravelScanState != ScanState::scanning &&
                                     hub.gitScanState != ScanState::scanning && figure() >= 0,
                                 20000);
        QCOMPARE(figure(), a + b);

        QVERIFY(QFile::remove(folder + "/b.bin"));
        QVERIFY(QFile::remove(root.filePath("other/c.bin")));
        // The other file is already gone from the measured folder, but the hub has not been told.
        // If this unrelated record caused a new measurement, the figure would drop to a, so an
        // unchanged sum proves that none took place.
        hub._recordClean(QStringLiteral("other"), QStringLiteral("system"), 4096, root.filePath("other"));
        QTest::qWait(300);
        QCOMPARE(figure(), a + b); // nothing of theirs was touched

        // The record names a file inside the listed folder, not the folder itself, so the hub has
        // to match it by containment. The figure then falls by the size of that file.
        hub._recordClean(QStringLiteral("elsewhere"), QStringLiteral("artefacts"), b, folder + "/b.bin");
        QTRY_COMPARE_WITH_TIMEOUT(figure(), a, 20000);
    }

    // A scan that met folders it could not read says so on its screen, naming them; the
    // figures count what could be read.
    void scansSayWhatTheyCouldNotRead_data() {
        QTest::addColumn<QString>("feature");
        QTest::newRow("Flutter") << "flutter";
        QTest::newRow("Laravel") << "laravel";
        QTest::newRow("Git") << "git";
    }
    void scansSayWhatTheyCouldNotRead() {
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        QFETCH(QString, feature);
        HubUnderTest t;
        QTemporaryDir root;
        // A temporary folder is normally open to its owner alone. These flags give the owner full
        // access and let everyone else read and enter, so the scan can still get in when it no
        // longer runs as the owner.
        QFile::setPermissions(root.path(), QFile::Permissions(0x7755));
        const QString folder = featureFolder(root.path(), feature);
        writeFile(folder + "/a.bin", 20000);
        writeFile(folder + "/locked/hidden.bin", 20000);
        writeFile(root.filePath("private/x.bin"), 10);
        const qint64 readable = bytesOnDisk(folder + "/a.bin");
        // Both folders closed while the owner can still open them; then the owner is left.
        QVERIFY(QFile::setPermissions(root.filePath("private"), QFile::Permissions()));
        // Declared after the temporary folder, so it runs before that folder is removed, and it
        // runs on a skip or a failed check too. Without it the closed folder could keep the
        // cleanup from finishing.
        const auto reopen = qScopeGuard([&] { QFile::setPermissions(root.filePath("private"), QFile::Permissions(0x7755)); });
        UnreadableFolder locked(folder + "/locked");
        if (!locked.active())
            QSKIP("cannot make a folder unreadable here");
        std::unique_ptr<QWidget> screen;
        if (feature == u"flutter")
            screen = std::make_unique<ProjectsScreen>(&t.hub, nullptr);
        else if (feature == u"laravel")
            screen = std::make_unique<LaravelScreen>(&t.hub);
        else
            screen = std::make_unique<GitCleanupScreen>(&t.hub);
        screen->resize(960, 640);
        screen->show();
        // Looks the field up by type alone, so the same steps serve all three screens whatever
        // name each gives its path field.
        auto *field = screen->findChild<PathField *>();
        QVERIFY(field);
        field->setText(root.path());
        QTest::mouseClick(child(screen.get(), "scanButton"), Qt::LeftButton);
        // Only one scan was started, so the first state to reach done is the one of the screen
        // under test.
        QTRY_VERIFY_WITH_TIMEOUT(t.hub.projectScanState == ScanState::done || t.hub.laravelScanState == ScanState::done ||
                                     t.hub.gitScanState == ScanState::done,
                                 20000);
        QCoreApplication::processEvents();
        auto *note = child<Label>(screen.get(), "unreadableNote");
        QTRY_VERIFY(shown(note));
        const QString text = note->text();
        // The two folders are met in different ways: locked lies inside the folder being measured,
        // private beside the projects. Both must be counted in the same note.
        QVERIFY2(text.startsWith("2 folders could not be read: "), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(folder + "/locked")), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(root.filePath("private"))), qPrintable(text));
        // Taking the first entry with value gives an empty project when the list is empty, so a
        // scan that found nothing fails the comparison instead of crashing. The 20000 bytes in
        // locked must not be in the figure.
        const qint64 figure = feature == u"flutter"   ? t.hub.projects.value(0).buildSize
                              : feature == u"laravel" ? t.hub.laravelProjects.value(0).vendorSize
                                                      : t.hub.gitRepos.value(0).sizeBytes;
        QCOMPARE(figure, readable);
    }

    // Deleting one folder from the keyboard leaves focus on that row: never on the next row's
    // delete button (a second Space would empty it unasked), never on a control outside the
    // screen (a button standing for the sidebar's Settings gear comes next in the window).
    void laravelFocusStaysAfterOneFolder() {
        HubUnderTest t;
        QTemporaryDir root;
        writeLaravelProject(root.filePath("shop"), kLaravelComposer);
        writeFile(root.filePath("shop/vendor/a.php"), 100);
        // Gives the second row something to delete, so that its button is enabled and could take
        // the focus. With the folder missing the button would be disabled and the test would prove
        // less.
        writeFile(root.filePath("shop/node_modules/m.js"), 100);
        writeFile(root.filePath("shop/bootstrap/cache/y"), 100);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *screen = new LaravelScreen(&t.hub, &window);
        column->addWidget(screen);
        // Created after the screen, so it follows the screen's controls in the tab order and is
        // where focus would land if it ran off the end.
        auto *gear = new QPushButton(QStringLiteral("Settings"), &window);
        column->addWidget(gear);
        window.resize(960, 640);
        window.show();
        window.activateWindow();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus checks below mean nothing before this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        child<PathField>(screen, "pathField")->setText(root.path());
        QTest::mouseClick(child(screen, "scanButton"), Qt::LeftButton);
        QTRY_VERIFY(shown(child(screen, "countBadge")));
        auto *card = findAll<ExpandableCard>(screen, "laravelCard").first();
        card->setExpanded(true);
        const QList<QWidget *> rows = rowsOf(card);
        QWidget *vendorDelete = child(rows[0], "folderDelete");
        vendorDelete->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), vendorDelete);
        QTest::keyClick(vendorDelete, Qt::Key_Space);
        // The check mark takes the place of the delete button. Qt moves focus away from a widget
        // that gets hidden, to the next one in the tab order, so the screen has to place it on the
        // row itself.
        QTRY_VERIFY(shown(child(rows[0], "folderCheck")));
        QCoreApplication::processEvents();
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now);
        QVERIFY2(now != gear && screen->isAncestorOf(now), qPrintable(now->objectName()));
        QVERIFY2(now->objectName() != u"folderDelete", qPrintable(now->parentWidget()->objectName()));
        QCOMPARE(now, rows[0]);
        // A second Space deletes nothing more; no question was asked for the first.
        QTest::keyClick(now, Qt::Key_Space);
        // Proving that nothing happens needs a fixed wait: a delete started by the second Space
        // would have this long to show up in the files or in the history.
        QTest::qWait(200);
        QVERIFY(QFile::exists(root.filePath("shop/node_modules/m.js")));
        QVERIFY(QFile::exists(root.filePath("shop/bootstrap/cache/y")));
        QCOMPARE(t.hub.db->getCleanHistory().size(), 1);
        QVERIFY(!child<ConfirmDialog>(screen, "confirmDialog"));
        // Tab goes on from where the user acted.
        QTest::keyClick(now, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != gear);
    }

    // A clean's outcome on a Laravel card: Clean All asks once with the folders that hold
    // something and their sizes (and says when the project is active), then the sizes are
    // measured again and one sentence per folder shown; a clean in which every entry failed
    // shows the failure, offers the clean again and records nothing.
    void laravelCleanOutcomes_data() {
        QTest::addColumn<bool>("lockVendor");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("vendorLine");
        QTest::addColumn<int>("records");
        // The last column is the number of history records at the end. Clean All writes one for
        // the whole project, not one for each folder.
        QTest::newRow("clean all") << false << false << "0 B" << "vendor emptied: 1 item deleted." << 1;
        QTest::newRow("active project") << false << true << "0 B" << "vendor emptied: 1 item deleted." << 1;
        QTest::newRow("every entry failed")
            << true << false << "8.0 KB" << "vendor could not be cleaned: 1 item stayed." << 1;
    }
    void laravelCleanOutcomes() {
        QFETCH(bool, lockVendor);
        QFETCH(bool, active);
        QFETCH(QString, total);
        QFETCH(QString, vendorLine);
        QFETCH(int, records);
        HubUnderTest t;
        QTemporaryDir root;
        writeLaravelProject(root.filePath("shop"), kLaravelComposer);
        // Two blocks, three and one on disk.
        writeFile(root.filePath("shop/vendor/a.php"), 5000);
        writeFile(root.filePath("shop/node_modules/m.js"), 9000);
        writeFile(root.filePath("shop/bootstrap/cache/y"), 20);
        QCOMPARE(bytesOnDisk(root.filePath("shop/vendor")), qint64(8192));
        QCOMPARE(bytesOnDisk(root.filePath("shop/node_modules")), qint64(12288));
        QCOMPARE(bytesOnDisk(root.filePath("shop/bootstrap/cache")), qint64(4096));
        // Holds the lock only in the row that needs it, since emplace is not reached otherwise. It
        // is declared after the temporary folder, so the file is released before the folder is
        // deleted.
        std::optional<UndeletableFile> locked;
        if (lockVendor && !locked.emplace(root.filePath("shop/vendor/a.php")).ok())
            QSKIP(UndeletableFile::whyNot());
        LaravelScreen screen(&t.hub);
        screen.resize(900, 700);
        screen.show();
        child<PathField>(&screen, "pathField")->setText(root.path());
        QTest::mouseClick(child(&screen, "scanButton"), Qt::LeftButton);
        QTRY_VERIFY(shown(child(&screen, "countBadge")));
        // Just written, the fixture is active by its dates; each row says which it is.
        t.hub.laravelProjects[0].active = active;
        // The flag is overwritten only after the scan has ended, because the scan sets it from the
        // file dates.
        t.hub.notify();
        QCoreApplication::processEvents();
        auto *card = findAll<ExpandableCard>(&screen, "laravelCard").first();
        const QList<QWidget *> rows = rowsOf(card);

        if (lockVendor) {
            // One folder, from its row: nothing goes.
            card->setExpanded(true);
            QTest::mouseClick(child(rows[0], "folderDelete"), Qt::LeftButton);
            // A failed clean is recorded as an entry with the value false, so presence says that
            // it ended and the value says how. Waiting for true would never finish here.
            QTRY_VERIFY(t.hub.laravelCleaned.contains(t.hub.laravelProjects[0].path + "|vendor"));
            QVERIFY(!t.hub.laravelCleaned.value(t.hub.laravelProjects[0].path + "|vendor"));
            QCOMPARE(t.hub.db->getCleanHistory().size(), 0);
            // Then Clean All frees the rest, and vendor's failure still shows.
        }
        QTest::mouseClick(child(card, "cleanAllButton"), Qt::LeftButton);
        // Looked up once, straight after the click, so the dialog has to be created within the
        // click; the wait below does not search again.
        auto *dialog = child<ConfirmDialog>(&screen, "confirmDialog");
        QTRY_VERIFY(dialog);
        const QString message = text(dialog, "confirmMessage");
        // The list follows the table order with sizes on disk: 5000 bytes show as 8.0 KB, 9000 as
        // 12.0 KB and 20 as 4.0 KB. Only the folder that calls for care carries a mark.
        QVERIFY2(message.contains(QString("vendor \u2014 8.0 KB\nnode_modules \u2014 12.0 KB\n"
                                          "bootstrap/cache \u2014 4.0 KB (CAUTION)\n")),
                 qPrintable(message));
        // A folder that is not there has nothing to empty and is not named.
        QVERIFY2(!message.contains("storage/framework/cache"), qPrintable(message));
        QCOMPARE(message.contains("shop is an active project: its sources changed in the last 7 days."), active);
        // Looks at the values and not just at whether the map is empty, since an earlier clean of
        // one row may have left an entry holding false.
        QVERIFY(!t.hub.laravelCleaning.values().contains(true)); // nothing runs before the answer
        QVERIFY(!t.hub.laravelCleaning.contains(t.hub.laravelProjects[0].path));
        QTest::mouseClick(child(dialog, "confirmButton"), Qt::LeftButton);
        QTRY_VERIFY(t.hub.laravelCleaned.contains(t.hub.laravelProjects[0].path));
        // With vendor locked its 8.0 KB stay reclaimable while the other folders drop out;
        // otherwise the total falls to 0 B. Waiting for the badge ensures that the new measurement
        // has come in before the card's labels are read.
        QTRY_COMPARE(child<Badge>(&screen, "countBadge")->text(),
                     QString("1 project  \u2022  %1 reclaimable").arg(total));
        QCOMPARE(text(card, "projectTotal"), QString("Total reclaimable: ") + total);
        QCOMPARE(text(rows[1], "folderSize"), QString("\u2014"));
        auto *result = child<Label>(card, "cleanResult");
        QVERIFY(shown(result));
        // One sentence per folder, in table order; the folder's own earlier clean is not repeated.
        QVERIFY2(result->text().startsWith(vendorLine + "\nnode_modules emptied: 1 item deleted.\n"
                                                        "storage/framework/cache was not there: nothing to clean.\n"
                                                        "bootstrap/cache emptied: 1 item deleted."),
                 qPrintable(result->text()));
        QCOMPARE(result->text().count(vendorLine), 1);
        QVERIFY(!result->text().contains(u'\u2713') && !result->text().contains(u'\u2717'));
        // The button stays usable exactly when the folder still holds something: an emptied vendor
        // disables it, a locked one leaves it on for another try.
        QCOMPARE(child(rows[0], "folderDelete")->isEnabled(), lockVendor);
        // One record in the locked case too: the row's own clean freed nothing and wrote none, and
        // the later Clean All counts because it freed the other folders.
        QCOMPARE(t.hub.db->getCleanHistory().size(), records);
        // The details of a failure come after the four sentences, which is why the comparison
        // above checks only how the text begins.
        if (lockVendor)
            QVERIFY(result->text().contains(QDir::toNativeSeparators(root.filePath("shop/vendor/a.php"))));
    }
};

// Supplies a main function with a QApplication, which widgets need. The moc output is included
// below because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestUiGitLaravel)
#include "tst_ui_git_laravel.moc"
