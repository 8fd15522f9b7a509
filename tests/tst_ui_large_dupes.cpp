#include "hub/app_provider.h"
#include "kit/badge.h"
#include "kit/dropdown_box.h"
#include "kit/gradient_button.h"
#include "kit/label.h"
#include "kit/path_field.h"
#include "kit/screen_header.h"
#include "kit/toast.h"
#include "screens/duplicates/duplicate_finder_screen.h"
#include "screens/duplicates/duplicate_group_list.h"
#include "screens/largefiles/large_file_list.h"
#include "screens/largefiles/large_file_screen.h"
#include "permission_guard.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QStackedWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace quenra;
using namespace quenra::ui;

namespace {

// The duplicates screen shown over a hub with a store of its own, and a folder to search.
struct DupesScreen {
    QTemporaryDir data, dir;
    DatabaseService db;
    AppProvider hub{&db};
    DuplicateFinderScreen screen{&hub};
    DupesScreen() {
        db.init(data.path());
        screen.resize(1100, 700);
        screen.show();
    }
    // Two copies of one file, searched; true once the screen lists their group.
    bool searchOnePair() {
        for (int i = 0; i < 2; ++i)
            test::writeFile(dir.filePath(QStringLiteral("d%1/same.bin").arg(i)), QByteArray(12000, 'q'));
        hub.startDuplicateScan(dir.path());
        return QTest::qWaitFor([this] { return hub.dupScanState == ScanState::done && screen.model()->rowCount() == 1; });
    }
};

} // namespace

class TestUiLargeDupes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::dropPermissionOverride(); }

    // A typed root is brought to one form before the scan; a relative one is refused with a
    // notice, since the app has no working folder the user could mean.
    void typedRootIsNormalisedOrRefused_data() {
        QTest::addColumn<QString>("typed");  // $D: an existing folder
        QTest::addColumn<QString>("field");  // the field afterwards
        QTest::addColumn<QString>("notice"); // empty: the scan starts
        QTest::newRow("relative") << "some/folder"
                                  << "some/folder"
                                  << "Not a full folder path: some/folder";
#ifdef _WIN32
        // A drive without a folder names that drive's current folder to Windows, not a root.
        QTest::newRow("drive-relative") << "C:some/folder"
                                        << "C:some/folder"
                                        << "Not a full folder path: C:some/folder";
#endif
        QTest::newRow("full, with a detour") << "$D/sub/../"
                                             << "$D"
                                             << "";
        QTest::newRow("blank at the end kept") << "$D/sub "
                                               << "$D/sub "
                                               << "";
        QTest::newRow("blank at the start refused") << " $D"
                                                    << " $D"
                                                    << "Not a full folder path:  $D";
        QTest::newRow("pasted in quotes") << "\"$D/sub\""
                                          << "$D/sub"
                                          << "";
    }
    void typedRootIsNormalisedOrRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, notice);
        QTemporaryDir data, dir;
        test::makeDir(dir.filePath("sub"));
        test::makeDir(dir.filePath("sub "));
        DatabaseService db;
        db.init(data.path());
        AppProvider hub(&db);
        LargeFileScreen screen(&hub);
        screen.resize(1100, 700);
        screen.show();
        screen.pathField()->setText(typed.replace("$D", dir.path()));
        QTest::mouseClick(screen.findChild<GradientButton *>("scanButton"), Qt::LeftButton);
        // A refused path stays as typed, for the user to mend; one taken is shown as the system writes it.
        field.replace("$D", dir.path());
        QCOMPARE(screen.pathField()->text(), notice.isEmpty() ? QDir::toNativeSeparators(field) : field);
        auto *toast = screen.findChild<Toast *>();
        QCOMPARE(toast ? toast->text() : QString(), notice.replace("$D", dir.path()));
        if (notice.isEmpty())
            QTRY_COMPARE(hub.largeFileScanState, ScanState::done);
        else
            QCOMPARE(hub.largeFileScanState, ScanState::idle);
    }

    void duplicatesBeforeAndAfterASearch() {
        DupesScreen fx;
        QTemporaryDir &dir = fx.dir;
        AppProvider &hub = fx.hub;
        DuplicateFinderScreen &screen = fx.screen;
        auto *status = screen.findChild<Label *>("duplicateStatus");
        QCOMPARE(status->text(), QStringLiteral("Find and remove identical files by hash"));
        QVERIFY(!screen.findChild<GradientButton *>("deleteSelectedButton")->isVisibleTo(&screen));
        QVERIFY(!screen.findChild<Badge *>("selectionChip")->isVisibleTo(&screen));

        const QByteArray content(12000, 'q');
        for (int i = 0; i < 3; ++i)
            test::writeFile(dir.filePath(QStringLiteral("d%1/same").arg(i)), content);
        screen.pathField()->setText(dir.path());
        QTest::mouseClick(screen.findChild<GradientButton *>("scanButton"), Qt::LeftButton);
        QTRY_COMPARE(hub.dupScanState, ScanState::done);
        // Two spare copies of three blocks each.
        QCOMPARE(test::bytesOnDisk(dir.filePath("d1/same")), qint64(12288));
        QTRY_COMPARE(status->text(), QStringLiteral("1 duplicate group • 24.0 KB wasted"));

        // "Select All Except First" through the painted action row.
        const QModelIndex group = screen.model()->index(0, 0);
        screen.pressRow(group, {10, 10});
        QVERIFY(screen.groupView()->isExpanded(group));
        const QModelIndex actions = screen.model()->index(0, 0, group);
        const QRect row(QPoint(0, 0), screen.groupView()->visualRect(actions).size());
        screen.pressRow(actions, DuplicateRowParts::forActions(row).selectAllExceptFirst.center());
        QCOMPARE(hub.selectedDuplicateCount(), 2);
        QTRY_VERIFY(screen.findChild<Badge *>("selectionChip")->isVisibleTo(&screen));
        QCOMPARE(screen.findChild<Badge *>("selectionChip")->text(),
                 QStringLiteral("2 files (23.4 KB) selected"));
        QVERIFY(screen.findChild<GradientButton *>("deleteSelectedButton")->isVisibleTo(&screen));

        // Cancelling the confirmation deletes nothing and keeps the selection.
        QList<qint64> asked;
        screen.confirmDelete = [&](QWidget *, const DuplicateDeletePlan &plan, bool) {
            asked << plan.files.size() << plan.bytes();
            return false;
        };
        QTest::mouseClick(screen.findChild<GradientButton *>("deleteSelectedButton"), Qt::LeftButton);
        QCOMPARE(asked, (QList<qint64>{2, 24000}));
        QCOMPARE(hub.selectedDuplicateCount(), 2);
        QCOMPARE(hub.dupGroups.size(), 1);
    }

    // A press that reaches a file row while the list behind it has already changed (the view's
    // redraw still pending) selects nothing and does not read past the list.
    void pressOnARowTheListNoLongerHas() {
        DupesScreen fx;
        QTemporaryDir &dir = fx.dir;
        AppProvider &hub = fx.hub;
        DuplicateFinderScreen &screen = fx.screen;
        for (int i = 0; i < 2; ++i)
            test::writeFile(dir.filePath(QStringLiteral("d%1/same").arg(i)), QByteArray(12000, 'q'));
        screen.pathField()->setText(dir.path());
        QTest::mouseClick(screen.findChild<GradientButton *>("scanButton"), Qt::LeftButton);
        QTRY_COMPARE(hub.dupScanState, ScanState::done);
        QTRY_COMPARE(screen.model()->rowCount(), 1);
        const QModelIndex group = screen.model()->index(0, 0);
        QModelIndex file;
        for (int row = 0; row < screen.model()->rowCount(group) && !file.isValid(); ++row)
            if (!screen.model()->isActions(screen.model()->index(row, 0, group)))
                file = screen.model()->index(row, 0, group);
        QVERIFY(file.isValid());
        screen.pressRow(file, {10, 10});
        QCOMPARE(hub.selectedDuplicateCount(), 1);

        hub.dupGroups = QList<DuplicateGroup>(); // changed without a notification yet
        screen.pressRow(file, {10, 10});
        QCOMPARE(hub.selectedDuplicateCount(), 0);
    }

    // The selection helpers keep the copy the user expects, and the confirmation counts only
    // what the deletion will remove, naming groups whose every copy is selected (they stay).
    void duplicateSelectionAndConfirmation_data() {
        QTest::addColumn<QString>("action"); // "oldest", "shortestAll" or "everyCopy"
        QTest::addColumn<QString>("kept");   // the file left unselected; empty: none
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("keptWhole");
        QTest::newRow("keep oldest in the group") << "oldest"
                                                  << "a/deep/path/x.bin" << 2 << QStringList{};
        QTest::newRow("keep shortest path everywhere") << "shortestAll"
                                                       << "b/x.bin" << 2 << QStringList{};
        QTest::newRow("every copy selected") << "everyCopy" << QString() << 0 << QStringList{"x.bin"};
    }
    void duplicateSelectionAndConfirmation() {
        QFETCH(QString, action);
        QFETCH(QString, kept);
        QFETCH(int, count);
        QFETCH(QStringList, keptWhole);
        QTemporaryDir data, dir;
        DatabaseService db;
        db.init(data.path());
        AppProvider hub(&db);
        const QByteArray content(12000, 'q');
        const QDateTime now = QDateTime::currentDateTime();
        const QList<std::pair<const char *, int>> copies{
            {"b/x.bin", 0}, {"c/mid/x.bin", -10}, {"a/deep/path/x.bin", -20}};
        for (const auto &[rel, days] : copies) {
            test::writeFile(dir.filePath(rel), content);
            QFile file(dir.filePath(rel));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addDays(days), QFileDevice::FileModificationTime));
        }
        DuplicateFinderScreen screen(&hub);
        screen.resize(1100, 700);
        screen.show();
        screen.pathField()->setText(dir.path());
        QTest::mouseClick(screen.findChild<GradientButton *>("scanButton"), Qt::LeftButton);
        QTRY_COMPARE(hub.dupScanState, ScanState::done);
        QTRY_COMPARE(screen.model()->rowCount(), 1);

        const QModelIndex group = screen.model()->index(0, 0);
        screen.pressRow(group, {10, 10});
        if (action == "oldest") {
            const QModelIndex actions = screen.model()->index(0, 0, group);
            const QRect row(QPoint(0, 0), screen.groupView()->visualRect(actions).size());
            screen.pressRow(actions, DuplicateRowParts::forActions(row).keepOldest.center());
        } else if (action == "shortestAll") {
            QTRY_VERIFY(screen.findChild<QWidget *>("keepShortestAll")->isVisible());
            QTest::mouseClick(screen.findChild<QWidget *>("keepShortestAll"), Qt::LeftButton);
        } else {
            for (int file = 0; file < 3; ++file)
                screen.pressRow(screen.model()->index(file + 1, 0, group), {60, 10});
        }
        QStringList unselected;
        for (const DuplicateFile &file : hub.dupGroups[0].files) {
            if (!file.isSelected)
                unselected << QDir(dir.path()).relativeFilePath(file.path);
        }
        QCOMPARE(unselected, kept.isEmpty() ? QStringList{} : QStringList{kept});

        QList<qint64> asked;
        QStringList named;
        screen.confirmDelete = [&](QWidget *, const DuplicateDeletePlan &plan, bool) {
            asked << plan.files.size() << plan.bytes();
            named = plan.keptWhole;
            return false;
        };
        QTest::mouseClick(screen.findChild<GradientButton *>("deleteSelectedButton"), Qt::LeftButton);
        QCOMPARE(asked, (QList<qint64>{count, qint64(count) * 12000}));
        QCOMPARE(named, keptWhole);
    }

    // The confirmation says where the files go and lists them, the first ten with their sizes;
    // a selection that deletes nothing is explained instead of asked about.
    void duplicateConfirmationText_data() {
        QTest::addColumn<int>("files");         // planned, each /d/N/x.bin of 12,000 bytes
        QTest::addColumn<QStringList>("whole"); // groups selected whole
        QTest::addColumn<bool>("toBin");
        QTest::addColumn<QString>("expected"); // $LIST: the planned files, one a line
        QTest::newRow("to the bin") << 2 << QStringList{} << true
                                    << "Move 2 files (23.4 KB) to the Recycle Bin?\n$LIST\n\n"
                                       "History can put them back while they are in the Recycle Bin.";
        QTest::newRow("one to the bin") << 1 << QStringList{} << true
                                        << "Move 1 file (11.7 KB) to the Recycle Bin?\n$LIST\n\n"
                                           "History can put it back while it is in the Recycle Bin.";
        QTest::newRow("permanently") << 1 << QStringList{} << false
                                     << "Permanently delete 1 file (11.7 KB)?\n$LIST\n\nThis cannot be undone.";
        QTest::newRow("first ten, and more") << 12 << QStringList{} << true
                                             << "Move 12 files (140.6 KB) to the Recycle Bin?\n$LIST\nand 2 more\n\n"
                                                "History can put them back while they are in the Recycle Bin.";
        QTest::newRow("one group left whole beside")
            << 1 << QStringList{"photo.jpg"} << false
            << "Permanently delete 1 file (11.7 KB)?\n$LIST\n\nEvery copy is selected in 1 group (photo.jpg): "
               "kept as it is, since one copy must stay.\n\nThis cannot be undone.";
        QTest::newRow("nothing deletable")
            << 0 << QStringList{"a.bin", "b.bin"} << true
            << "Nothing will be deleted: every copy is selected in 2 groups (a.bin, b.bin), and one copy of each "
               "must stay.\n\nLeave at least one copy unticked in each group.";
    }
    void duplicateConfirmationText() {
        QFETCH(int, files);
        QFETCH(QStringList, whole);
        QFETCH(bool, toBin);
        QFETCH(QString, expected);
        DuplicateDeletePlan plan;
        plan.keptWhole = whole;
        QString list;
        for (int i = 0; i < files; ++i) {
            plan.files.append({QStringLiteral("/d/%1/x.bin").arg(i), 12000});
            if (i < 10)
                list += QStringLiteral("\n%1  11.7 KB").arg(QDir::toNativeSeparators(QStringLiteral("/d/%1/x.bin").arg(i)));
        }
        QCOMPARE(DuplicateFinderScreen::confirmationText(plan, toBin), expected.replace("$LIST", list));
    }

    // A long path loses the middle of its folder in the dialog, never a short name or the size.
    void longPathInConfirmation() {
        DuplicateDeletePlan plan;
        const QString path = "/home/" + QString(300, u'q') + "/statement.pdf";
        plan.files.append({path, 12000});
        const QStringList lines = DuplicateFinderScreen::confirmationText(plan, true).split(u'\n');
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[2].contains(QStringLiteral("…")), qPrintable(lines[2]));
        QVERIFY2(lines[2].startsWith(QDir::toNativeSeparators("/home/q")), qPrintable(lines[2]));
        QVERIFY2(lines[2].endsWith(QDir::toNativeSeparators("q/statement.pdf  11.7 KB")), qPrintable(lines[2]));
    }

    // Through the screen: where every selected copy is in a group that must keep one, the dialog
    // only explains (no Delete button) and nothing goes; otherwise it asks, naming the bin.
    void duplicateDialogsFromTheScreen_data() {
        QTest::addColumn<bool>("everyCopy");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("confirm"); // the confirm button's label; empty: none
        QTest::addColumn<bool>("toBin");        // the setting
        QTest::newRow("every copy selected") << true << "nothingToDelete" << "" << true;
        QTest::newRow("one spare copy") << false << "confirmDialog" << "Move to Recycle Bin" << true;
        QTest::newRow("one spare copy, bin off") << false << "confirmDialog" << "Delete" << false;
    }
    void duplicateDialogsFromTheScreen() {
        QFETCH(bool, everyCopy);
        QFETCH(QString, dialog);
        QFETCH(QString, confirm);
        QFETCH(bool, toBin);
        DupesScreen fx;
        if (!toBin)
            QVERIFY(test::awaitFuture(fx.db.setSetting(QStringLiteral("moveToRecycleBin"), QStringLiteral("false"))));
        QVERIFY(fx.searchOnePair());
        fx.hub.setDuplicateSelected(0, 1, true);
        if (everyCopy)
            fx.hub.setDuplicateSelected(0, 0, true);
        QString seenText, seenConfirm = "none";
        bool closed = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto *shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QCOMPARE(shown->objectName(), dialog);
            seenText = shown->findChild<Label *>("confirmMessage")->text();
            if (auto *button = shown->findChild<QAbstractButton *>("confirmButton"))
                seenConfirm = button->text();
            shown->reject();
            closed = true;
        });
        QTest::mouseClick(fx.screen.findChild<GradientButton *>("deleteSelectedButton"), Qt::LeftButton);
        QTRY_VERIFY(closed);
        QCOMPARE(seenText, DuplicateFinderScreen::confirmationText(fx.hub.duplicateDeletePlan(), toBin));
        QCOMPARE(seenConfirm, confirm.isEmpty() ? QStringLiteral("none") : confirm);
        QCOMPARE(fx.hub.dupGroups.size(), 1);
        QCOMPARE(fx.hub.dupGroups[0].files.size(), 2);
        QCOMPARE(fx.db.getCleanHistory().size(), 0);
    }

    // "Delete Selected" and the selection chip come without moving anything: the path field
    // keeps its width whether a file is selected or not.
    void selectionMovesNothing() {
        DupesScreen fx;
        QVERIFY(fx.searchOnePair());
        // The group can be listed a redraw before the controls leave their scanning state.
        QTRY_VERIFY(fx.screen.findChild<GradientButton *>("scanButton")->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QRect field = fx.screen.pathField()->geometry();
        const QPoint title = fx.screen.findChild<Label *>("duplicateStatus")->geometry().topLeft();
        fx.hub.setDuplicateSelected(0, 1, true);
        QTRY_VERIFY(fx.screen.findChild<GradientButton *>("deleteSelectedButton")->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(fx.screen.pathField()->geometry(), field);
        QCOMPARE(fx.screen.findChild<Label *>("duplicateStatus")->geometry().topLeft(), title);
    }

    // Both screens' empty lists say what happened, and both name the folders a scan could not
    // read.
    void emptyListsAndUnreadableFolders_data() {
        QTest::addColumn<QString>("screen"); // "large" or "dupes"
        QTest::addColumn<QString>("state");  // "idle", "scanning", "stopped", "none" (searched: nothing)
        QTest::addColumn<QString>("shown");  // the empty list's text; $D the searched folder
        for (const char *screen : {"large", "dupes"}) {
            const bool large = QByteArray(screen) == "large";
            QTest::addRow("%s idle", screen) << screen << "idle"
                                             << (large ? "Enter a path and click Scan."
                                                       : "Enter a folder path and click Scan.");
            QTest::addRow("%s scanning", screen) << screen << "scanning" << "Scanning…";
            QTest::addRow("%s stopped", screen) << screen << "stopped" << "Stopped — partial results";
            QTest::addRow("%s nothing found", screen)
                << screen << "none"
                << (large ? "No files of 50 MB or more in $D" : "No duplicates found — your files are clean!");
        }
    }
    void emptyListsAndUnreadableFolders() {
        QFETCH(QString, screen);
        QFETCH(QString, state);
        QFETCH(QString, shown);
        QTemporaryDir data, dir;
        DatabaseService db;
        db.init(data.path());
        AppProvider hub(&db);
        test::writeFile(dir.filePath("closed/x.bin"), QByteArray(20000, 'x'));
        const bool unreadable = state == "none" && test::makeUnreadable(dir.filePath("closed"));
        const bool large = screen == "large";
        std::unique_ptr<QWidget> shownScreen(large ? static_cast<QWidget *>(new LargeFileScreen(&hub))
                                                   : new DuplicateFinderScreen(&hub));
        shownScreen->resize(960, 640);
        shownScreen->show();
        ScanState &scan = large ? hub.largeFileScanState : hub.dupScanState;
        if (state == "scanning" || state == "stopped") {
            scan = ScanState::scanning;
            hub.notify();
            if (state == "stopped")
                large ? hub.stopLargeFileScan() : hub.stopDuplicateScan();
        } else if (state == "none") {
            large ? hub.startLargeFileScan(dir.path(), 50) : hub.startDuplicateScan(dir.path());
            QTRY_COMPARE(scan, ScanState::done);
        }
        test::makeReadable(dir.filePath("closed"));
        auto *stack = shownScreen->findChild<QStackedWidget *>();
        const auto texts = [stack] {
            QStringList out;
            for (const Label *label : stack->currentWidget()->findChildren<Label *>())
                if (label->isVisibleTo(stack) && !label->text().isEmpty())
                    out << label->text();
            return out;
        };
        // The screen redraws on its next turn after the hub's notice.
        QTRY_COMPARE(texts(), QStringList{shown.replace("$D", QDir::toNativeSeparators(dir.path()))});
        auto *unread = shownScreen->findChild<Label *>("unreadableFolders");
        QTRY_COMPARE(unread->isVisibleTo(shownScreen.get()), unreadable);
        if (unreadable)
            QCOMPARE(unread->text(), QStringLiteral("1 folder could not be read: ") + QDir::toNativeSeparators(dir.filePath("closed")));
    }

    // The group list follows the hub's list without copying it: groups added at its end become
    // one range of new rows, and only a list that started over (a new generation) or shrank
    // makes the view start over.
    void groupRowsFollowTheList_data() {
        QTest::addColumn<int>("before");          // groups the view already knows
        QTest::addColumn<int>("after");           // groups in the list at the next sync
        QTest::addColumn<bool>("startOver");      // the list's generation moved on
        QTest::addColumn<QList<int>>("inserted"); // first and last new row; empty: none
        QTest::addColumn<bool>("reset");
        QTest::newRow("a batch added") << 2 << 7 << false << QList<int>{2, 6} << false;
        QTest::newRow("the first batch") << 0 << 3 << false << QList<int>{0, 2} << false;
        QTest::newRow("nothing new") << 4 << 4 << false << QList<int>{} << false;
        QTest::newRow("a new search") << 4 << 4 << true << QList<int>{} << true;
        QTest::newRow("shrank behind the view's back") << 4 << 1 << false << QList<int>{} << true;
    }
    void groupRowsFollowTheList() {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(bool, startOver);
        QFETCH(QList<int>, inserted);
        QFETCH(bool, reset);
        const auto group = [](int n) {
            DuplicateGroup g;
            g.hash = QStringLiteral("hash%1").arg(n);
            g.sizeBytes = 20000;
            g.files = {DuplicateFile::make(QStringLiteral("/a/%1").arg(n), 0),
                       DuplicateFile::make(QStringLiteral("/b/%1").arg(n), 0)};
            return g;
        };
        QList<DuplicateGroup> groups;
        for (int i = 0; i < before; ++i)
            groups << group(i);
        DuplicateGroupModel model(&groups);
        model.sync(1);
        QCOMPARE(model.rowCount(), before);

        groups.resize(std::min(before, after));
        for (int i = int(groups.size()); i < after; ++i)
            groups << group(i);
        QSignalSpy insertedRows(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.sync(startOver ? 2 : 1);
        QCOMPARE(model.rowCount(), after);
        QCOMPARE(resets.size(), reset ? 1 : 0);
        QCOMPARE(insertedRows.size(), inserted.isEmpty() ? 0 : 1);
        if (!inserted.isEmpty())
            QCOMPARE((QList<int>{insertedRows[0][1].toInt(), insertedRows[0][2].toInt()}), inserted);
        // Rows read the list in place: a file row shows the list's file, an action row comes first.
        if (after > 0) {
            const QModelIndex last = model.index(after - 1, 0);
            QCOMPARE(model.rowCount(last), 3);
            QVERIFY(model.isActions(model.index(0, 0, last)));
            groups.last().files[1].name = QStringLiteral("renamed");
            QCOMPARE(model.data(model.index(2, 0, last), Qt::DisplayRole).toString(),
                     QStringLiteral("renamed"));
        }
        // A list emptied before the view heard of it has no rows to read.
        groups.clear();
        QCOMPARE(model.group(0), nullptr);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    }

    void digestAndFolderTexts() {
        QCOMPARE(DuplicateGroupDelegate::shortHash("0123456789abcdef0123456789abcdef"),
                 QStringLiteral("0123456789abcdef0123…"));
        QCOMPARE(DuplicateGroupDelegate::shortHash("0123456789abcdef0123"),
                 QStringLiteral("0123456789abcdef0123"));
        QCOMPARE(DuplicateGroupDelegate::folderOf("C:\\database\\data"), QStringLiteral("C:\\database\\"));
    }

    void largeFilesChipsAndFilter() {
        QTemporaryDir data, dir;
        DatabaseService db;
        db.init(data.path());
        AppProvider hub(&db);
        LargeFileScreen screen(&hub);
        screen.resize(1100, 700);
        screen.show();
        QCOMPARE(screen.findChild<Label *>("largeFileStatus")->text(),
                 QStringLiteral("Find the biggest files on your machine"));
        for (const char *name : {"a.zip", "ARCHIVE.ZIP", "film.mkv"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(51 * 1048576));
        }
        screen.pathField()->setText(dir.path());
        QTest::mouseClick(screen.findChild<GradientButton *>("scanButton"), Qt::LeftButton);
        QTRY_COMPARE(hub.largeFileScanState, ScanState::done);
        QTRY_COMPARE(screen.model()->rowCount(), 3);
        QVERIFY(screen.findChild<QAbstractButton *>("chipAll"));
        QCOMPARE(screen.findChild<QAbstractButton *>("chipAll")->text(), QStringLiteral("All (3)"));
        QCOMPARE(screen.findChild<QAbstractButton *>("chip.zip")->text(), QStringLiteral(".zip (2)"));
        QVERIFY(!screen.findChild<QAbstractButton *>("chip.iso"));
        // A chip outlives its own click, which redraws the screen, and keeps working.
        QPointer<QAbstractButton> zip = screen.findChild<QAbstractButton *>("chip.zip");
        QTest::mouseClick(zip, Qt::LeftButton);
        QTRY_COMPARE(screen.model()->rowCount(), 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(zip);
        QTest::mouseClick(screen.findChild<QAbstractButton *>("chipAll"), Qt::LeftButton);
        QTRY_COMPARE(screen.model()->rowCount(), 3);
        QTest::mouseClick(zip, Qt::LeftButton);
        QTRY_COMPARE(screen.model()->rowCount(), 2);
    }
};

QTEST_MAIN(TestUiLargeDupes)
#include "tst_ui_large_dupes.moc"
