#include "hub/app_provider.h"
#include "kit/badge.h"
#include "kit/dropdown_box.h"
#include "kit/gradient_button.h"
#include "kit/label.h"
#include "kit/path_field.h"
#include "kit/screen_header.h"
#include "kit/toast.h"
#include "screens/duplicate_finder_screen.h"
#include "screens/duplicate_group_list.h"
#include "screens/large_file_list.h"
#include "screens/large_file_screen.h"
#include "test_support.h"

#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace quenra;
using namespace quenra::ui;

class TestUiLargeDupes : public QObject {
    Q_OBJECT
private slots:
    // A typed root is brought to one form before the scan; a relative one is refused with a
    // notice, since the app has no working folder the user could mean.
    void typedRootIsNormalisedOrRefused_data() {
        QTest::addColumn<QString>("typed");  // $D: an existing folder
        QTest::addColumn<QString>("field");  // the field afterwards
        QTest::addColumn<QString>("notice"); // empty: the scan starts
        QTest::newRow("relative") << "some/folder"
                                  << "some/folder"
                                  << "Not a full folder path: some/folder";
        QTest::newRow("full, with a detour") << " $D/sub/../ "
                                             << "$D"
                                             << "";
    }
    void typedRootIsNormalisedOrRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, notice);
        QTemporaryDir data, dir;
        test::makeDir(dir.filePath("sub"));
        DatabaseService db;
        db.init(data.path());
        AppProvider hub(&db);
        LargeFileScreen screen(&hub);
        screen.resize(1100, 700);
        screen.show();
        screen.pathField()->setText(typed.replace("$D", dir.path()));
        QTest::mouseClick(screen.findChild<GradientButton *>("scanButton"), Qt::LeftButton);
        QCOMPARE(screen.pathField()->text(), QDir::toNativeSeparators(field.replace("$D", dir.path())));
        auto *toast = screen.findChild<Toast *>();
        QCOMPARE(toast ? toast->text() : QString(), notice);
        if (notice.isEmpty())
            QTRY_COMPARE(hub.largeFileScanState, ScanState::done);
        else
            QCOMPARE(hub.largeFileScanState, ScanState::idle);
    }

    void duplicatesBeforeAndAfterASearch() {
        QTemporaryDir data, dir;
        DatabaseService db;
        db.init(data.path());
        AppProvider hub(&db);
        DuplicateFinderScreen screen(&hub);
        screen.resize(1100, 700);
        screen.show();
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
        QTRY_COMPARE(status->text(), QStringLiteral("1 duplicate groups • 23.4 KB wasted"));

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
        screen.confirmDelete = [&](QWidget *, int count, qint64 bytes) {
            asked << count << bytes;
            return false;
        };
        QTest::mouseClick(screen.findChild<GradientButton *>("deleteSelectedButton"), Qt::LeftButton);
        QCOMPARE(asked, (QList<qint64>{2, 24000}));
        QCOMPARE(hub.selectedDuplicateCount(), 2);
        QCOMPARE(hub.dupGroups.size(), 1);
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
        QTest::mouseClick(screen.findChild<QAbstractButton *>("chip.zip"), Qt::LeftButton);
        QTRY_COMPARE(screen.model()->rowCount(), 2);
    }
};

QTEST_MAIN(TestUiLargeDupes)
#include "tst_ui_large_dupes.moc"
