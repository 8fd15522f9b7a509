#include "fs/format_bytes.h"
#include "hub_fixture.h"
#include "kit/elided_label.h"
#include "kit/label.h"
#include "kit/small_button.h"
#include "screens/vdisks/vdisk_screen.h"
#include "ui_support.h"
#include "vdisk_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;
using namespace quenra::ui;
using namespace quenra::test;

namespace {

// Collects by object name from both label classes. The texts come grouped by class, plain labels
// first, so a comparison that depends on order needs a name used by one class alone.
QStringList labelTexts(QWidget *root, const QString &name) {
    QStringList out;
    for (auto *l : root->findChildren<QLabel *>(name))
        out << l->text();
    for (auto *l : root->findChildren<ElidedLabel *>(name))
        out << l->text();
    return out;
}

} // namespace

class TestUiVDisks : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_bin;
    QByteArray m_savedPath, m_savedLocal;

    // Without qemu-img the file is built from the layout and is 1 GiB whatever size says, so
    // callers must ask for 1G to get the same disk either way. A failing QVERIFY leaves this
    // helper but not its caller.
    void disk(const QString &path, const QString &size) {
        makeDir(QFileInfo(path).absolutePath());
        if (!qemuImg().isEmpty())
            QVERIFY(makeQemuDisk(path, "vhdx", size));
        else
            writeFile(path, builtVhdx(1024ULL * 1024 * 1024));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_savedPath = qgetenv("PATH");
        m_savedLocal = qgetenv("LOCALAPPDATA");
        m_bin = m_tmp.path() + "/bin";
        writeVDiskTools(m_bin);
        const QString base = m_tmp.path() + "/Debian";
        disk(base + "/ext4.vhdx", "1G");
        disk(m_tmp.path() + "/Local/Docker/wsl/disk/docker_data.vhdx", "1G");
        // Debian registers no file name, so its disk is found as ext4.vhdx under BasePath. Old is
        // WSL 1 and has no disk file, which gives the screen a card with a problem and a disabled
        // button.
        writeFile(
            m_bin + "/reg.txt",
            lxssListing({{"{a}",
                          {"DistributionName    REG_SZ    Debian", "Version    REG_DWORD    0x2",
                           "BasePath    REG_SZ    " + QDir::toNativeSeparators(base)}},
                         {"{b}",
                          {"DistributionName    REG_SZ    Old", "Version    REG_DWORD    0x1",
                           "BasePath    REG_SZ    " + QDir::toNativeSeparators(m_tmp.path() + "/Old")}}}));
        // Used space is asked of running distributions, so Debian needs both its line here and its
        // df answer.
        writeFile(m_bin + "/running.txt", QByteArray("Debian\r\n"));
        writeFile(m_bin + "/df-Debian.txt", QByteArray("Used 1B-blocks\n1000 2000\n"));
        writeFile(m_bin + "/docker-df.txt",
                  QByteArray("{\"Reclaimable\":\"1GB\",\"Type\":\"Build Cache\"}\n"));
        qputenv("PATH", pathWith(m_bin, m_savedPath));
        qputenv("LOCALAPPDATA", QFile::encodeName(m_tmp.path() + "/Local"));
    }
    void cleanupTestCase() {
        qputenv("PATH", m_savedPath);
        qputenv("LOCALAPPDATA", m_savedLocal);
    }

    // Cards after a scan; the confirmation names each disk, its size and what happens, and
    // Enter does not start it; Compact does, and the result shows before -> after.
    void listsConfirmsAndCompacts() {
        HubFixture fx;
        QCOMPARE(fx.open(), QString());
        VDiskScreen screen(fx.hub.get());
        screen.resize(1100, 760);
        screen.show();
        // The notice must be there exactly where the disks are not handled natively, so one
        // comparison serves both cases.
        QCOMPARE(screen.findChild<QWidget *>("windowsOnly") != nullptr, !AppProvider::vdisksNative());
        fx.hub->scanVDisks();
        QTRY_COMPARE_WITH_TIMEOUT(fx.hub->vdisks.state, ScanState::done, 30000);
        redrawNow(&screen);
        // Registry order comes first, then Docker's disk, which is not registered and is found
        // under LOCALAPPDATA.
        QCOMPARE(labelTexts(&screen, "diskName"), (QStringList{"Debian", "Old", "Docker Desktop"}));
        QVERIFY(labelTexts(&screen, "diskProblem").join("").contains("WSL 1"));
        const QList<SmallButton *> buttons = screen.findChildren<SmallButton *>("compactButton");
        QCOMPARE(buttons.size(), 3);
        QVERIFY(!buttons[1]->isEnabled()); // no disk to compact
        QVERIFY(screen.findChild<QWidget *>("prune-build-cache"));
        QVERIFY(screen.findChild<QWidget *>("trimBox")->isVisibleTo(&screen));

        QTest::mouseClick(buttons[0], Qt::LeftButton);
        auto *dialog = screen.findChild<QDialog *>("confirmCompact");
        QVERIFY(dialog);
        QVERIFY(labelTexts(dialog, "confirmDisk").join("").contains("Debian"));
        const QString notes = labelTexts(dialog, "confirmNote").join('\n');
        QVERIFY(notes.contains("WSL will be shut down"));
        QVERIFY(notes.contains("Nothing inside the disks is deleted."));
        QVERIFY(notes.contains("administrator rights"));
        // Return has to close the dialog without accepting it. The dialog may be destroyed only
        // once the event loop runs, hence the wait for it to disappear.
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY(!screen.findChild<QDialog *>("confirmCompact"));
        QVERIFY(!fx.hub->vdisks.compacting);
        QVERIFY(!QFile::exists(m_bin + "/calls.log") ||
                !readAll(m_bin + "/calls.log").contains("--shutdown"));

        // The same button pointer is used again, which requires that cancelling does not rebuild
        // the cards.
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        dialog = screen.findChild<QDialog *>("confirmCompact");
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>("confirmButton"), Qt::LeftButton);
        QTRY_VERIFY(fx.hub->vdisks.compacting);
        QTRY_VERIFY_WITH_TIMEOUT(fx.hub->vdisks.lastReport.has_value() && !fx.hub->vdisks.compacting, 60000);
        redrawNow(&screen);
        const QStringList result = labelTexts(&screen, "resultLine");
        QCOMPARE(result.size(), 1);
        QVERIFY2(result[0].startsWith("Debian: ") && result[0].contains("→"), qPrintable(result[0]));
    }

    // After each compaction the header ends with the one summary line: what the disks gave
    // back (History's figure) from how many, and how many were refused or failed, added up
    // until the next scan, which clears it.
    void summaryLineFollowsCompactions() {
        HubFixture fx;
        QCOMPARE(fx.open(), QString());
        VDiskScreen screen(fx.hub.get());
        screen.resize(960, 640);
        screen.show();
        fx.hub->scanVDisks();
        QTRY_COMPARE_WITH_TIMEOUT(fx.hub->vdisks.state, ScanState::done, 30000);
        redrawNow(&screen);
        auto *summary = screen.findChild<QLabel *>("cleanSummary");
        QVERIFY(summary);
        QVERIFY(!summary->isVisibleTo(&screen));

        // Takes the disk record as an argument so that a test can pass one that differs from the
        // hub's list. On a second call lastReport may still hold the earlier result, so the wait
        // depends on the click marking the run as started, or clearing that report, before it
        // returns.
        const auto compact = [&](const VirtualDisk &disk) {
            screen._confirmCompact({disk});
            auto *dialog = screen.findChild<QDialog *>("confirmCompact");
            QVERIFY(dialog);
            QTest::mouseClick(dialog->findChild<QAbstractButton *>("confirmButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(fx.hub->vdisks.lastReport.has_value() && !fx.hub->vdisks.compacting, 60000);
            redrawNow(&screen);
        };
        const VirtualDisk debian = fx.hub->vdisks.items.first();
        QCOMPARE(debian.name, QString("Debian"));
        compact(debian);
        QVERIFY(fx.hub->vdisks.lastReport->disks.first().compacted);
        const QList<CleanRecord> records = fx.db->getCleanHistory();
        QCOMPARE(records.size(), 1);
        const qint64 back = records.first().spaceFreed;
        QCOMPARE(back, fx.hub->vdisks.lastReport->disks.first().shrankBytes());
        QVERIFY(summary->isVisibleTo(&screen));
        QCOMPARE(summary->text(), "Freed " + formatBytes(back) + " from 1 item · 0 failed");

        // A disk written to since it was listed is refused: it counts as failed.
        VirtualDisk changed = fx.hub->vdisks.items.first();
        changed.running = false;
        // The record now claims a last write 60 s before the listed one, and that mismatch is what
        // gets the disk refused.
        changed.mtimeMs -= 60000;
        compact(changed);
        QVERIFY(!fx.hub->vdisks.lastReport->disks.first().compacted);
        QCOMPARE(summary->text(), "Freed " + formatBytes(back) + " from 1 item · 1 failed");
        // A refusal leaves no History record; the one found is from the first compaction.
        QCOMPARE(fx.db->getCleanHistory().size(), 1);

        fx.hub->scanVDisks();
        QTRY_VERIFY_WITH_TIMEOUT(!summary->isVisibleTo(&screen), 30000);
        QCOMPARE(summary->text(), QString());
    }
};

QTEST_MAIN(TestUiVDisks)
#include "tst_ui_vdisks.moc"
