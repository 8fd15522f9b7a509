/*
 * Runs the developer projects screen end to end on a temporary tree of three projects. The path is
 * typed in and Return starts a scan in the hub; the resulting cards are then narrowed with the
 * filter chips, and the Clean All dialog is opened and dismissed. The hub is shared through the
 * fixture, opened before the test and closed after it. Results arrive through the event loop, so
 * the checks on them poll.
 */
#include "hub_fixture.h"
#include "test_support.h"
#include "ui_support.h"

#include "kit/elided_label.h"
#include "kit/filter_chip.h"
#include "kit/path_field.h"
#include "screens/devprojects/dev_projects_screen.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra;
using namespace quenra::test;
using namespace quenra::ui;

namespace {

// findChildren also returns hidden widgets, so cards that a filter has hidden are dropped here by
// asking whether they would show inside root.
QList<QWidget *> visibleNamed(QWidget *root, const QString &name) {
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>(name))
        if (w->isVisibleTo(root))
            out << w;
    return out;
}

} // namespace

class TestUiDevProjects : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_fx.open().isEmpty()); }
    void cleanup() { m_fx.close(); }

    void chipsFilterCardsAndCleanAllListsEveryFolder() {
        QTemporaryDir root;
        writeFile(root.filePath("web/package.json"), 10);
        writeFile(root.filePath("web/node_modules/a.js"), 3000);
        writeFile(root.filePath("web/.next/b"), 300);
        writeFile(root.filePath("rs/Cargo.toml"), 10);
        writeFile(root.filePath("rs/target/app"), 1000);
        writeFile(root.filePath("py/setup.py"), 10);
        writeFile(root.filePath("py/.pytest_cache/v"), 10);
        // Has to come after the files above and before new.py, which would otherwise be aged with
        // the rest.
        age(root.path(), 30);
        writeFile(root.filePath("py/new.py"), 10); // py is active: Clean All passes it by

        DevProjectsScreen screen(m_fx.hub.get());
        screen.resize(960, 640);
        screen.show();
        auto *path = screen.findChild<PathField *>(QStringLiteral("pathField"));
        path->setText(root.path());
        QTest::keyClick(path->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(m_fx.hub->artefacts.state, ScanState::done);
        // Cards stand for projects, not folders: web has two artefact folders but gets one card.
        QTRY_COMPARE(visibleNamed(&screen, QStringLiteral("artefactCard")).size(), 3);

        // One chip per kind found, with its count; a chip shows only its kind.
        auto *rust = screen.findChild<FilterChip *>(QStringLiteral("chip_rust"));
        QVERIFY(rust->isVisibleTo(&screen));
        QCOMPARE(rust->text(), QStringLiteral("Rust (1)"));
        QVERIFY(!screen.findChild<FilterChip *>(QStringLiteral("chip_unity"))->isVisibleTo(&screen));
        QTest::mouseClick(rust, Qt::LeftButton);
        QTRY_COMPARE(visibleNamed(&screen, QStringLiteral("artefactCard")).size(), 1);
        QTest::mouseClick(screen.findChild<FilterChip *>(QStringLiteral("chip_all")), Qt::LeftButton);
        QTRY_COMPARE(visibleNamed(&screen, QStringLiteral("artefactCard")).size(), 3);

        QTest::mouseClick(screen.findChild<QWidget *>(QStringLiteral("cleanAllButton")), Qt::LeftButton);
        QDialog *dialog = nullptr;
        // The assignment sits inside the polled expression, so dialog is set by the time the check
        // passes.
        QTRY_VERIFY((dialog = screen.findChild<QDialog *>(QStringLiteral("cleanAllDialog"))));
        QStringList planned;
        for (auto *label : dialog->findChildren<ElidedLabel *>(QStringLiteral("plannedFolder")))
            planned << QDir::fromNativeSeparators(label->text());
        // Sorting makes the comparison independent of the order in which the dialog lists the
        // folders.
        planned.sort();
        QCOMPARE(planned, (QStringList{root.filePath("rs/target"), root.filePath("web/.next"),
                                       root.filePath("web/node_modules")}));
        // Enter alone never confirms a deletion.
        QTest::keyClick(dialog, Qt::Key_Return);
        // Waiting for the dialog to go first means the file check sees the state after Enter was
        // handled.
        QTRY_VERIFY(!screen.findChild<QDialog *>(QStringLiteral("cleanAllDialog")));
        QVERIFY(QFileInfo::exists(root.filePath("rs/target/app")));
    }

private:
    HubFixture m_fx;
};

QTEST_MAIN(TestUiDevProjects)
#include "tst_ui_dev_projects.moc"
