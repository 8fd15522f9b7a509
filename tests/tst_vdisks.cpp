#include "cli_run.h"
#include "hub_fixture.h"
#include "vdisk_fixture.h"

#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "platform/elevated_run.h"
#include "platform/process_runner.h"
#include "vdisks/vdisk_compactor.h"
#include "vdisks/vdisk_service.h"
#include "vdisks/vhdx_reader.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace quenra;
using namespace quenra::test;

namespace {

// Signed 64-bit, because sizes are compared as qint64 and even 2 GiB would overflow a 32-bit int.
constexpr qint64 kGiB = 1024LL * 1024 * 1024;

// quenra-cli with its data folder in dataDir.
CliRun runCli(const QStringList &args, const QString &dataDir = {}) {
    // Without a folder the child process keeps the APPDATA it inherits, which suits commands that
    // only list. Commands that may write History get a folder of their own.
    if (dataDir.isEmpty())
        return runQuenraCli(args);
    return runQuenraCli(args, {{"APPDATA", dataDir}});
}

// Carriage returns and empty lines go, so logs written on Windows and elsewhere compare alike:
// "a\r\n\r\nb\r\n" gives the two entries a and b.
QStringList lines(const QByteArray &text) {
    return QString::fromUtf8(text).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestVDisks : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Set afresh by init for each test. The helpers below build their paths from them, so they
    // must not be called before init has run.
    QString m_dir, m_bin, m_local;
    QByteArray m_savedPath, m_savedLocal;
    // Numbers the directories. QtTest calls init for each data row as well, so rows do not see
    // each other's disks or logs.
    int m_case = 0;

    QString calls() const { return m_bin + "/calls.log"; }
    QStringList callLines() const { return lines(readAll(calls())); }

    // A disk file: made by qemu-img where it exists (then compactable for real), else written
    // from the format's layout.
    QString makeDisk(const QString &path, qint64 virtualSize, bool withFreeBlocks = false) {
        // withFreeBlocks matters only with qemu-img: data is written and then zeroed, which leaves
        // blocks for a compaction to give back. A qemu failure is just a warning here, and the
        // test goes on to fail at its own checks.
        makeDir(QFileInfo(path).absolutePath());
        if (!qemuImg().isEmpty()) {
            if (!makeQemuDisk(path, "vhdx", QString::number(virtualSize)) ||
                (withFreeBlocks && !fillThenZero(path)))
                qWarning("qemu could not make %s", qPrintable(path));
        } else {
            writeFile(path, builtVhdx(quint64(virtualSize)));
        }
        return path;
    }

    // Ubuntu (WSL 2, running, BasePath with the \\?\ prefix), Debian (WSL 2, its own file
    // name, stopped), Legacy (WSL 1) and docker-desktop-data registered at Docker's old disk;
    // Docker's newer disk exists unregistered.
    void standardMachine() {
        const QString ubuntu = m_dir + "/Packages/Ubuntu/LocalState";
        const QString debian = m_dir + "/Packages/Debian";
        // The virtual sizes differ between the distributions so that a mix-up shows. Ubuntu and
        // Docker's newer disk get free blocks because the hub test expects these two to shrink to
        // less than half.
        makeDisk(ubuntu + "/ext4.vhdx", 3 * kGiB, true);
        makeDisk(debian + "/debian.vhdx", 2 * kGiB);
        makeDisk(m_local + "/Docker/wsl/data/ext4.vhdx", kGiB);
        makeDisk(m_local + "/Docker/wsl/disk/docker_data.vhdx", kGiB, true);
        // Laid out like the output of reg query. The four entries cover a prefixed path with the
        // default file name, a file name of its own, WSL 1, and a Docker disk that the search also
        // meets under LOCALAPPDATA.
        writeFile(
            m_bin + "/reg.txt",
            lxssListing(
                {{"{a1}",
                  {"State    REG_DWORD    0x1", "DistributionName    REG_SZ    Ubuntu",
                   "Version    REG_DWORD    0x2",
                   "BasePath    REG_SZ    \\\\?\\" + QDir::toNativeSeparators(ubuntu),
                   "Flags    REG_DWORD    0xf"}},
                 {"{b2}",
                  {"DistributionName    REG_SZ    Debian", "Version    REG_DWORD    0x2",
                   "BasePath    REG_SZ    " + QDir::toNativeSeparators(debian),
                   "VhdFileName    REG_SZ    debian.vhdx"}},
                 {"{c3}",
                  {"DistributionName    REG_SZ    Legacy", "Version    REG_DWORD    0x1",
                   "BasePath    REG_SZ    " + QDir::toNativeSeparators(m_dir + "/Legacy")}},
                 {"{d4}",
                  {"DistributionName    REG_SZ    docker-desktop-data", "Version    REG_DWORD    0x2",
                   "BasePath    REG_SZ    " + QDir::toNativeSeparators(m_local + "/Docker/wsl/data")}}}));
        // The header line and the "(Default)" mark belong to what wsl prints; the parser has to
        // see past both to find Ubuntu. Debian is missing, so it counts as stopped.
        writeFile(m_bin + "/running.txt", QByteArray("Windows Subsystem for Linux Distributions:\r\n"
                                                     "Ubuntu (Default)\r\n"));
        // Used comes before the size of the file system, and the first number, 536870912 (512
        // MiB), is what Ubuntu's usedBytes must show.
        writeFile(m_bin + "/df-Ubuntu.txt",
                  QByteArray("        Used    1B-blocks\n   536870912 269490393088\n"));
        // One JSON object per line, not one array. Build Cache is last here but first in the
        // service's list, so the tests notice if the categories are merely passed through in
        // Docker's order.
        writeFile(
            m_bin + "/docker-df.txt",
            QByteArray(
                "{\"Active\":\"1\",\"Reclaimable\":\"1.5GB (60%)\",\"Size\":\"2.5GB\",\"TotalCount\":\"4\","
                "\"Type\":\"Images\"}\n"
                "{\"Active\":\"0\",\"Reclaimable\":\"20MB (100%)\",\"Size\":\"20MB\",\"TotalCount\":\"2\","
                "\"Type\":\"Containers\"}\n"
                "{\"Active\":\"1\",\"Reclaimable\":\"300MB (50%)\",\"Size\":\"600MB\",\"TotalCount\":\"3\","
                "\"Type\":\"Local Volumes\"}\n"
                "{\"Active\":\"0\",\"Reclaimable\":\"812.4MB\",\"Size\":\"812.4MB\",\"TotalCount\":\"30\","
                "\"Type\":\"Build Cache\"}\n"));
    }

    // Returns a pointer into the given list, or nullptr when no disk has the name. The list must
    // outlive the pointer and stay unchanged, so callers copy the disk where the hub may renew its
    // list.
    const VirtualDisk *find(const QList<VirtualDisk> &disks, const QString &name) {
        for (const VirtualDisk &d : disks)
            if (d.name == name)
                return &d;
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        // Kept once, before init changes them: init builds each PATH from this saved value, so the
        // directories of earlier tests do not pile up in it.
        m_savedPath = qgetenv("PATH");
        m_savedLocal = qgetenv("LOCALAPPDATA");
    }

    void init() {
        m_dir = m_tmp.path() + "/case" + QString::number(++m_case);
        m_bin = m_dir + "/bin";
        m_local = m_dir + "/Local";
        makeDir(m_local);
        writeVDiskTools(m_bin);
        // The stand-ins come first, before any WSL or Docker of the machine's own; the rest of
        // PATH still serves what they use (qemu-img) and, on Windows, Qt's libraries.
        qputenv("PATH", pathWith(m_bin, m_savedPath));
        qputenv("LOCALAPPDATA", QFile::encodeName(m_local));
    }

    // The environment belongs to the whole process and is inherited by the tools it starts, so it
    // is put back at the end.
    void cleanupTestCase() {
        qputenv("PATH", m_savedPath);
        qputenv("LOCALAPPDATA", m_savedLocal);
    }

    // ---- the VHDX reader ----

    void readsVirtualSize_data() {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<qint64>("size");
        for (int g = 1; g <= 3; ++g)
            QTest::addRow("qemu-img %d GiB", g) << "qemu" << g * kGiB;
        // This row needs no qemu-img, so the reader is tested everywhere. 5 GiB does not fit in 32
        // bits: cut to that width it would read as 1 GiB.
        QTest::newRow("written from the layout, 5 GiB") << "built" << 5 * kGiB;
    }
    void readsVirtualSize() {
        QFETCH(QString, maker);
        QFETCH(qint64, size);
        const QString path = m_dir + "/disk.vhdx";
        if (maker == "qemu") {
            if (qemuImg().isEmpty())
                QSKIP("qemu-img is not here (Debian: qemu-utils)");
            QVERIFY(makeQemuDisk(path, "vhdx", QString::number(size)));
        } else {
            writeFile(path, builtVhdx(quint64(size)));
        }
        const vdisks::VhdxInfo info = vdisks::readVhdxFile(fs::toNative(path));
        // The reader takes a native path and reports failure through valid and problem, so the
        // problem text doubles as the message when the check fails.
        QVERIFY2(info.valid, info.problem.c_str());
        QCOMPARE(qint64(info.virtualSize), size);
    }

    // Damage at offsets of the layout: headers at 64 and 128 KiB, region tables at 192 and
    // 256 KiB. "" as problem: still readable, with currentHeader.
    void refusesDamagedFiles_data() {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QList<qint64>>("damageAt");
        QTest::addColumn<QString>("problem");
        // Header 1 is the one at 64 KiB and header 2 the one at 128 KiB; in an intact file from
        // either maker the second is current. The number is compared for readable files, not for
        // refused ones.
        QTest::addColumn<int>("currentHeader");
        const qint64 k = 1024;
        for (const QString maker : {"qemu", "built"}) {
            const QByteArray m = maker.toUtf8();
            // The same rows run on a file from qemu-img and on one built from the layout, so both
            // must have their structures at the same offsets.
            QTest::addRow("%s: intact", m.data()) << maker << QList<qint64>{} << "" << 2;
            QTest::addRow("%s: current header damaged, the other serves", m.data())
                << maker << QList<qint64>{128 * k + 24} << "" << 1;
            QTest::addRow("%s: both headers damaged", m.data())
                << maker << QList<qint64>{64 * k + 24, 128 * k + 24} << "both VHDX headers are damaged" << 0;
            QTest::addRow("%s: header signature", m.data())
                << maker << QList<qint64>{64 * k, 128 * k} << "both VHDX headers are damaged" << 0;
            QTest::addRow("%s: first region table damaged, its copy serves", m.data())
                << maker << QList<qint64>{192 * k + 40} << "" << 2;
            QTest::addRow("%s: both region tables damaged", m.data())
                << maker << QList<qint64>{192 * k + 40, 256 * k + 40} << "the region table is damaged" << 2;
            // The identifier is at offset 0. Without it the file is not taken for a VHDX at all,
            // and the headers do not come into the answer.
            QTest::addRow("%s: identifier", m.data()) << maker << QList<qint64>{0} << "not a VHDX file" << 0;
        }
        QTest::newRow("qemu-img VHD, dynamic") << "vpc" << QList<qint64>{} << "a VHD file" << 0;
        QTest::newRow("qemu-img VHD, fixed") << "vpc-fixed" << QList<qint64>{} << "a VHD file" << 0;
        // 4096 zero bytes and one 512-byte sector that starts with "conectix", 4608 bytes in all.
        // The trailing sector alone must identify a VHD, although the file is far shorter than the
        // one refused as too short.
        QTest::newRow("VHD footer only") << "footer" << QList<qint64>{} << "a VHD file" << 0;
        // 11 bytes repeated 10000 times make 110000 bytes, which is also less than the 307200 of
        // the file cut short. So the missing identifier has to be reported ahead of the length.
        QTest::newRow("text file") << "text" << QList<qint64>{} << "not a VHDX file" << 0;
        // The first 300 KiB of a built disk: identifier, headers and the start of both region
        // tables are there, the rest is not.
        QTest::newRow("cut short") << "short" << QList<qint64>{} << "too short" << 0;
    }
    void refusesDamagedFiles() {
        QFETCH(QString, maker);
        QFETCH(QList<qint64>, damageAt);
        QFETCH(QString, problem);
        QFETCH(int, currentHeader);
        const QString path = m_dir + "/disk.vhdx";
        const bool needsQemu = maker == "qemu" || maker.startsWith("vpc");
        // The rows that need qemu-img are skipped without it; the built, footer, text and short
        // rows still run.
        if (needsQemu && qemuImg().isEmpty())
            QSKIP("qemu-img is not here (Debian: qemu-utils)");
        if (maker == "qemu")
            QVERIFY(makeQemuDisk(path, "vhdx", "1G"));
        else if (maker == "vpc")
            QVERIFY(makeQemuDisk(path, "vpc", "1G"));
        else if (maker == "vpc-fixed")
            QVERIFY(makeQemuDisk(path, "vpc", "8M", {"-o", "subformat=fixed"}));
        else if (maker == "built")
            writeFile(path, builtVhdx(kGiB));
        else if (maker == "footer")
            writeFile(path, QByteArray(4096, '\0') + QByteArray("conectix").leftJustified(512, '\0'));
        else if (maker == "text")
            writeFile(path, QByteArray("not a disk\n").repeated(10000));
        else
            writeFile(path, builtVhdx(kGiB).left(300 * 1024));
        // Damage is done after the file is complete, so the checksums stored in it still describe
        // the undamaged bytes.
        for (qint64 at : damageAt)
            damage(path, at);
        const vdisks::VhdxInfo info = vdisks::readVhdxFile(fs::toNative(path));
        if (problem.isEmpty()) {
            QVERIFY2(info.valid, info.problem.c_str());
            QCOMPARE(info.currentHeader, currentHeader);
        } else {
            // A prefix is enough, since the problem text may go on with details after the part
            // given in the row.
            QVERIFY(!info.valid);
            QVERIFY2(QString::fromStdString(info.problem).startsWith(problem), info.problem.c_str());
        }
    }

    // A fixed number catches a wrong polynomial, start value or final inversion, which a file
    // built with the same routine would not show. The length of 9 leaves out the string's closing
    // zero.
    void crc32cKnownValue() {
        // The check value of CRC-32C over "123456789".
        QCOMPARE(vdisks::crc32c(reinterpret_cast<const unsigned char *>("123456789"), 9), 0xE3069283u);
    }

    // ---- what the tools print ----

    void parsesRegistry() {
        // Four keys go in and two distributions come out: the subkey of {a1} is not a
        // distribution, and {c3} has no name. The values of Old stand in another order, so they
        // must be found by name and not by position.
        const QList<VDiskService::Distribution> found = VDiskService::parseLxss(QString::fromUtf8(
            lxssListing({{"{a1}",
                          {"DistributionName    REG_SZ    Ubuntu 22.04", "Version    REG_DWORD    0x2",
                           "BasePath    REG_SZ    \\\\?\\C:\\Users\\me\\My  Distros\\Ubuntu"}},
                         {"{a1}\\Sub", {"DistributionName    REG_SZ    NotADistribution"}},
                         {"{b2}",
                          {"DistributionName    REG_SZ    Old", "BasePath    REG_SZ    C:\\Old",
                           "Version    REG_DWORD    0x1", "VhdFileName    REG_SZ    other.vhdx"}},
                         {"{c3}", {"Version    REG_DWORD    0x2"}}})));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].name, "Ubuntu 22.04");
        QCOMPARE(found[0].basePath, "C:\\Users\\me\\My  Distros\\Ubuntu");
        // No VhdFileName was registered, so the default name is filled in.
        QCOMPARE(found[0].vhdFileName, "ext4.vhdx");
        QCOMPARE(found[0].version, 2);
        QCOMPARE(found[1].name, "Old");
        QCOMPARE(found[1].vhdFileName, "other.vhdx");
        QCOMPARE(found[1].version, 1);
    }

    // The known names decide what counts. A header or a message in any language drops out because
    // it matches none of them, so the parser needs no translated texts.
    void parsesRunning_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("running");
        const QStringList none;
        QTest::newRow("English, default marked")
            << "Windows Subsystem for Linux Distributions:\r\nUbuntu (Default)\r\ndocker-desktop\r\n"
            << QStringList{"Ubuntu", "docker-desktop"};
        QTest::newRow("German header")
            << "Windows-Subsystem für Linux-Distributionen:\r\nDebian (Standard)\r\n"
            << QStringList{"Debian"};
        QTest::newRow("none running") << "There are no running distributions.\r\n" << none;
        // The whole name has to match: "Ubuntu-Preview" begins with a known name but is another
        // distribution.
        QTest::newRow("a name inside another line") << "Ubuntu-Preview\r\n" << none;
        QTest::newRow("empty") << "" << none;
    }
    void parsesRunning() {
        QFETCH(QString, listing);
        QFETCH(QStringList, running);
        QCOMPARE(VDiskService::parseRunning(listing, {"Ubuntu", "Debian", "docker-desktop"}), running);
    }

    // Docker's kB, MB and GB are powers of 1000 and GiB is a power of 1024: 1.5GB is 1.5 x
    // 1000000000 = 1500000000, while 2GiB is 2 x 1073741824 = 2147483648. The share in brackets is
    // ignored, and text that is no size counts as 0.
    void parsesSizes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("0B") << "0B" << 0LL;
        QTest::newRow("kB") << "512kB" << 512000LL;
        QTest::newRow("MB with share") << "1.5GB (60%)" << 1500000000LL;
        QTest::newRow("decimal MB") << "812.4MB" << 812400000LL;
        QTest::newRow("binary") << "2GiB" << 2 * kGiB;
        QTest::newRow("not a size") << "N/A" << 0LL;
    }
    void parsesSizes() {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        QCOMPARE(VDiskService::parseDockerSize(text), bytes);
    }

    // The header line is passed over and the first number taken as used. Output without numbers
    // gives no result, which the test writes as -1 to fit one column.
    void parsesDf_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<qint64>("used");
        QTest::newRow("header and numbers") << "     Used    1B-blocks\n 1234 5678\n" << 1234LL;
        QTest::newRow("no numbers") << "df: /: No such file\n" << -1LL;
    }
    void parsesDf() {
        QFETCH(QString, output);
        QFETCH(qint64, used);
        const auto got = VDiskService::parseDf(output);
        QCOMPARE(got ? got->first : -1, used);
    }

    // ---- finding the disks ----

    void findsDisks_data() {
        QTest::addColumn<bool>("dockerRunning");
        QTest::newRow("Docker running") << true;
        QTest::newRow("Docker not running") << false;
    }
    void findsDisks() {
        QFETCH(bool, dockerRunning);
        standardMachine();
        // A failing docker command is how Docker reads as not running. The file must be there
        // before discover, which asks during the search.
        if (!dockerRunning)
            writeFile(m_bin + "/docker.exit", QByteArray("1"));
        QString error;
        bool docker = false;
        VDiskService service;
        const QList<VirtualDisk> disks = service.discover(&error, &docker);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(docker, dockerRunning);

        QStringList names;
        for (const VirtualDisk &d : disks)
            names << d.kind + ":" + d.name;
        // The registered Docker disk is listed once, as Docker's.
        QCOMPARE(names, (QStringList{"wsl:Ubuntu", "wsl:Debian", "wsl:Legacy", "docker:docker-desktop-data",
                                     "docker:Docker Desktop"}));
        // The result of find is not checked for null here, because the comparison of names above
        // has already shown that the disk is listed.
        const VirtualDisk *ubuntu = find(disks, "Ubuntu");
        QCOMPARE(QDir::fromNativeSeparators(ubuntu->path), m_dir + "/Packages/Ubuntu/LocalState/ext4.vhdx");
        QCOMPARE(ubuntu->virtualSizeBytes, 3 * kGiB);
        QVERIFY(ubuntu->running);
        QCOMPARE(ubuntu->usedBytes, 536870912LL);
        // sizeBytes is the space allocated on the host, not the file's length, since that is what
        // a compaction can give back.
        QCOMPARE(ubuntu->sizeBytes, fs::statNoFollow(fs::toNative(ubuntu->path))->allocated);
        QVERIFY(ubuntu->sizeBytes > 0);
        QVERIFY(ubuntu->compactable());

        const VirtualDisk *debian = find(disks, "Debian");
        QVERIFY(QDir::fromNativeSeparators(debian->path).endsWith("/Packages/Debian/debian.vhdx"));
        QCOMPARE(debian->virtualSizeBytes, 2 * kGiB);
        QVERIFY(!debian->running);
        QCOMPARE(debian->usedBytes, -1LL); // never asked: asking would start it
        // Within a second is close enough, as the two ways of reading the time may round it
        // differently.
        QVERIFY(std::abs(debian->lastWriteMs - QFileInfo(debian->path).lastModified().toMSecsSinceEpoch()) <
                1000);

        // WSL 1 keeps its files in a plain folder, so there is no disk path. The distribution is
        // still listed, with the reason it cannot be compacted.
        const VirtualDisk *legacy = find(disks, "Legacy");
        QVERIFY(legacy->path.isEmpty());
        QVERIFY(legacy->problem.contains("WSL 1"));
        QVERIFY(!legacy->compactable());

        // Whether Docker's disks are in use follows Docker's own answer and not wsl's list, which
        // names only Ubuntu in both rows. Their used space stays unknown, -1, even while Docker
        // runs.
        for (const QString name : {"docker-desktop-data", "Docker Desktop"}) {
            const VirtualDisk *d = find(disks, name);
            QCOMPARE(d->running, dockerRunning);
            QCOMPARE(d->virtualSizeBytes, kGiB);
            QCOMPARE(d->usedBytes, -1LL);
        }
        // The log shows what was really asked: df ran in Ubuntu, and no command named Debian,
        // because running one there would start it.
        const QStringList log = callLines();
        QVERIFY(log.contains("wsl -d Ubuntu --exec df -B1 --output=used,size /"));
        QVERIFY(!log.join('\n').contains("-d Debian"));
        QVERIFY(log.contains("reg query HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Lxss /s"));
        if (dockerRunning) {
            // The order is the service's own: build cache first with 812400000 bytes, then images
            // with 1500000000, although Docker printed images first. The category marked risky
            // comes last.
            const QList<DockerCategory> categories = service.dockerCategories();
            QCOMPARE(categories.size(), 4);
            QCOMPARE(categories[0].id, "build-cache");
            QCOMPARE(categories[0].reclaimableBytes, 812400000LL);
            QCOMPARE(categories[1].reclaimableBytes, 1500000000LL);
            QVERIFY(categories[3].risky);
        }
    }

    void notAVhdxIsListedWithItsReason() {
        standardMachine();
        // Overwrites the disk with 2200000 bytes of text. The file still exists, so it is listed,
        // but with the reader's problem and a virtual size of -1 for unknown.
        writeFile(m_local + "/Docker/wsl/disk/docker_data.vhdx", QByteArray("plain text\n").repeated(200000));
        const QList<VirtualDisk> disks = VDiskService().discover();
        const VirtualDisk *d = find(disks, "Docker Desktop");
        QVERIFY(d);
        QVERIFY2(d->problem.startsWith("not a VHDX file"), qPrintable(d->problem));
        QCOMPARE(d->virtualSizeBytes, -1LL);
        QVERIFY(!d->compactable());
    }

    // ---- the road ----

    void plansInOrder() {
        standardMachine();
        VDiskService service;
        const QList<VirtualDisk> disks = service.discover();
        // The fields are the disks, the ids of the categories to prune, the categories as listed,
        // and whether to trim. Legacy is included to show that a disk without a file is refused
        // and not just dropped.
        CompactionRequest request{
            {*find(disks, "Ubuntu"), *find(disks, "Docker Desktop"), *find(disks, "Legacy")},
            {"build-cache", "volumes"},
            service.dockerCategories(),
            true};
        QList<std::pair<QString, QString>> refused;
        const QList<CompactionStep> steps = VDiskCompactor::plan(request, &refused);
        QStringList got;
        for (const CompactionStep &s : steps)
            got << s.title;
        // The order matters. Pruning needs Docker and trimming needs the distribution running, so
        // both come before WSL is shut down; compacting needs the disk files released, so it comes
        // after. Trimming covers Ubuntu and not Docker's disk.
        QCOMPARE(got, (QStringList{"Pruning Docker: build cache", "Pruning Docker: unused volumes",
                                   "Trimming free blocks in Ubuntu", "Shutting down WSL", "Compacting Ubuntu",
                                   "Compacting Docker Desktop"}));
        // The -f keeps docker from asking for confirmation, which nobody could answer here.
        QCOMPARE(steps[0].command, "docker builder prune -f");
        // fstrim needs root, whatever the distribution's default user is.
        QCOMPARE(steps[2].command, VDiskService::wslTool() + " -d Ubuntu -u root --exec fstrim -a");
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0].first, "Legacy");
        // The path is quoted because it may contain spaces and uses native separators. The disk is
        // attached read-only for the compaction and detached again before diskpart exits.
        const QString script = VDiskCompactor::diskpartScript(find(disks, "Ubuntu")->path);
        QCOMPARE(script, "select vdisk file=\"" + QDir::toNativeSeparators(find(disks, "Ubuntu")->path) +
                             "\"\r\nattach vdisk readonly\r\ncompact vdisk\r\ndetach vdisk\r\nexit\r\n");
    }

    // The whole road through the hub: order of the tools, diskpart's script, before -> after,
    // the History record, and the disk still sound.
    void compactsThroughTheHub() {
        standardMachine();
        HubFixture fx;
        QCOMPARE(fx.open(), QString());
        AppProvider &hub = *fx.hub;
        hub.scanVDisks();
        QTRY_COMPARE_WITH_TIMEOUT(hub.vdisks.state, ScanState::done, 30000);
        QVERIFY(hub.vdisks.dockerRunning);
        QCOMPARE(hub.vdisks.dockerCategories.size(), 4);
        // Copies, because the hub's list is renewed by the run and pointers into it would not
        // last.
        const VirtualDisk ubuntu = *find(hub.vdisks.items, "Ubuntu");
        const VirtualDisk docker = *find(hub.vdisks.items, "Docker Desktop");
        // The scan has already logged its own calls. Starting with an empty log lets the checks
        // below count the lines of the compaction alone.
        QFile::remove(calls());

        QStringList titles;
        QStringList lastLines;
        // Progress is visible only while the run lasts, so it is collected from the hub's signal.
        // A title is kept once, in the order of first appearance, while the output lines are kept
        // as they come.
        connect(&hub, &AppProvider::changed, this, [&] {
            if (hub.vdisks.compacting && !hub.vdisks.progress.title.isEmpty() &&
                !titles.contains(hub.vdisks.progress.title))
                titles << hub.vdisks.progress.title;
            if (hub.vdisks.compacting && !hub.vdisks.progress.lastLine.isEmpty())
                lastLines << hub.vdisks.progress.lastLine;
        });
        bool done = false;
        hub.compactVDisks({{ubuntu, docker}, {"build-cache"}, hub.vdisks.dockerCategories, true},
                          [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 120000);
        // A reference into the hub's last report, valid here because no second run is started.
        const CompactionReport &report = *hub.vdisks.lastReport;
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QVERIFY(report.notes.isEmpty());

        const QString wsl = "wsl";
        QStringList log = callLines();
        // Waiting polls as often as it needs; one poll is enough to count.
        log.removeDuplicates();
        QVERIFY2(log.size() == 8, qPrintable(log.join('\n')));
        // Docker is asked again before pruning, since it may have stopped after the scan.
        QCOMPARE(log[0], "docker info --format {{.ServerVersion}}");
        QCOMPARE(log[1], "docker builder prune -f");
        QCOMPARE(log[2], wsl + " -d Ubuntu -u root --exec fstrim -a");
        QCOMPARE(log[3], wsl + " --shutdown");
        QVERIFY(log[4].startsWith("reg query")); // the names to wait for
        QCOMPARE(log[5], wsl + " --list --running");
        // Two diskpart lines survive removeDuplicates because each run gets a script path of its
        // own; with a shared path the count above would be 7.
        QVERIFY(log[6].startsWith("diskpart /s "));
        QVERIFY(log[7].startsWith("diskpart /s "));
        QCOMPARE(titles,
                 (QStringList{"Pruning Docker: build cache", "Trimming free blocks in Ubuntu",
                              "Shutting down WSL", "Compacting Ubuntu", "Compacting Docker Desktop"}));
        QVERIFY(lastLines.contains("100 percent completed"));
#ifdef Q_OS_WIN
        // On Windows script-0.txt holds the script of the second disk. Elsewhere the two scripts
        // are found under separate numbers in the order of the request.
        QCOMPARE(QString::fromUtf8(readAll(m_bin + "/script-0.txt")),
                 VDiskCompactor::diskpartScript(docker.path));
#else
        QCOMPARE(QString::fromUtf8(readAll(m_bin + "/script-0.txt")),
                 VDiskCompactor::diskpartScript(ubuntu.path));
        QCOMPARE(QString::fromUtf8(readAll(m_bin + "/script-1.txt")),
                 VDiskCompactor::diskpartScript(docker.path));
#endif

        QCOMPARE(report.disks.size(), 2);
        QList<CleanRecord> records = fx.db->getTodayRecords();
        QCOMPARE(records.size(), 2);
        for (const DiskCompaction &o : report.disks) {
            QVERIFY2(o.compacted, qPrintable(o.error));
            // The size is read from the file system again, so the report, the History record and
            // the hub's list are all checked against the file itself.
            const qint64 now = fs::statNoFollow(fs::toNative(o.path))->allocated;
            QCOMPARE(o.afterBytes, now);
            // Matched by path, as the order of the records is not part of what is tested.
            const auto record = std::find_if(records.cbegin(), records.cend(),
                                             [&](const CleanRecord &r) { return r.path == o.path; });
            QVERIFY(record != records.cend());
            QCOMPARE(record->type, "vdisk");
            QCOMPARE(record->spaceFreed, o.beforeBytes - o.afterBytes);
            QCOMPARE(find(hub.vdisks.items, o.name)->sizeBytes, now);
            // Only with qemu-img is the disk really compacted, so only then must the size fall
            // below half. Without it the figures just have to agree with each other.
            if (!qemuImg().isEmpty()) {
                // The stand-in really compacted the disk, and it is still sound.
                QVERIFY2(o.afterBytes < o.beforeBytes / 2,
                         qPrintable(QString("%1 -> %2").arg(o.beforeBytes).arg(o.afterBytes)));
                QVERIFY(runQuietly(qemuImg(), {"check", "-q", "-f", "vhdx", o.path}));
            }
        }
        QVERIFY(std::any_of(records.cbegin(), records.cend(),
                            [](const CleanRecord &r) { return r.itemName == "Ubuntu (WSL disk)"; }));
        // Ubuntu was running when it was listed; the renewed list must show that the shutdown
        // stopped it.
        QVERIFY(!find(hub.vdisks.items, "Ubuntu")->running);
    }

    // Each refusal and failure: what reaches diskpart, what the report says, what is recorded.
    void refusesAndFails_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("ubuntuError"); // "" when it must be compacted
        QTest::addColumn<QString>("debianError");
        QTest::addColumn<int>("diskpartRuns");
        // Ubuntu is untouched and must still be compacted, so the one diskpart run is its own: a
        // refused disk does not hold up the others.
        QTest::newRow("a disk changed after the listing") << "changed"
                                                          << ""
                                                          << "the disk file changed" << 1;
        // Two runs, because a failure on the first disk does not keep the second from being tried.
        QTest::newRow("diskpart fails") << "diskpart"
                                        << "diskpart ended with exit code 5: DiskPart has encountered"
                                        << "diskpart ended with exit code 5" << 2;
        // One run for two disks: once the rights are declined the question is not asked again, and
        // both disks carry the same error.
        QTest::newRow("consent declined") << "declined"
                                          << "not compacted: administrator rights were declined"
                                          << "not compacted: administrator rights were declined" << 1;
        QTest::newRow("in use by another process") << "held"
                                                   << ""
                                                   << "the disk file is in use by another process" << 1;
        // No diskpart at all, since the disks may still be in use while WSL runs. Both are
        // reported as not compacted.
        QTest::newRow("WSL does not stop") << "keeps-running"
                                           << "WSL was still running"
                                           << "WSL was still running" << 0;
        QTest::newRow("replaced by a VHD") << "vhd"
                                           << ""
                                           << "the disk file changed" << 1;
    }
    void refusesAndFails() {
        QFETCH(QString, fault);
        QFETCH(QString, ubuntuError);
        QFETCH(QString, debianError);
        QFETCH(int, diskpartRuns);
        standardMachine();
        VDiskService service;
        const QList<VirtualDisk> disks = service.discover();
        const VirtualDisk debian = *find(disks, "Debian");
        // Holds the disks as they were listed. The faults below must come after this point, so
        // that the file on disk no longer matches the request.
        CompactionRequest request{{*find(disks, "Ubuntu"), debian}, {}, {}, false};
        QProcess holder;
        if (fault == "changed") {
            QTest::qWait(20); // a later last-write time, whatever the clock's grain
            // 8 MiB lies past the headers and region tables, so those stay intact and the later
            // write is what gives the change away.
            damage(debian.path, 8 * 1024 * 1024, "more");
        } else if (fault == "diskpart") {
            writeFile(m_bin + "/diskpart.exit", QByteArray("5"));
            writeFile(
                m_bin + "/diskpart.err",
                QByteArray("DiskPart has encountered an error: The process cannot access the file.\r\n"));
        } else if (fault == "declined") {
            // 1223 is Windows' ERROR_CANCELLED, the code for a prompt for administrator rights
            // that was turned down.
            writeFile(m_bin + "/diskpart.exit", QByteArray("1223"));
        } else if (fault == "held") {
#ifdef Q_OS_WIN
            // On Windows an open handle in the test itself is enough. The file is a child of
            // holder and is closed with it when the test returns.
            QFile *open = new QFile(debian.path, &holder);
            QVERIFY(open->open(QIODevice::ReadOnly));
#else
            if (qemuImg().isEmpty())
                QSKIP("qemu-io is not here to hold the disk");
            // qemu-io keeps the image open, and locked, until its input ends.
            holder.start(QStandardPaths::findExecutable("qemu-io"), {"-f", "vhdx", debian.path});
            QVERIFY(holder.waitForStarted());
            // The process has started but may not have opened the disk yet. Without this wait the
            // compaction could win the race.
            QTRY_VERIFY(platform::fileHeldByAnotherProcess(debian.path));
#endif
        } else if (fault == "keeps-running") {
            writeFile(m_bin + "/keeps-running", QByteArray("0"));
        } else if (fault == "vhd") {
            QVERIFY(QFile::remove(debian.path));
            writeFile(debian.path, QByteArray(4096, '\0') + QByteArray("conectix").leftJustified(512, '\0'));
        }
        VDiskCompactor compactor(&service);
        // Short waits keep the test quick: 1.5 s for WSL to stop and 0.5 s for a disk to be
        // released.
        compactor.stopWaitMs = 1500;
        compactor.releaseWaitMs = 500;
        const CompactionReport report = compactor.run(request);
        // Done before the checks, because a failing check returns at once and would leave qemu-io
        // running. Where holder was not started, its state is NotRunning and nothing happens.
        if (holder.state() != QProcess::NotRunning) {
            holder.closeWriteChannel();
            holder.waitForFinished();
        }

        // Refused disks get an entry too, in the order of the request, so index 0 is Ubuntu and
        // index 1 is Debian.
        QCOMPARE(report.disks.size(), 2);
        const DiskCompaction &u = report.disks[0];
        const DiskCompaction &d = report.disks[1];
        QCOMPARE(u.compacted, ubuntuError.isEmpty());
        QVERIFY2(ubuntuError.isEmpty() ? u.error.isEmpty() : u.error.startsWith(ubuntuError),
                 qPrintable(u.error));
        QVERIFY(!d.compacted);
        QVERIFY2(d.error.startsWith(debianError), qPrintable(d.error));
        QCOMPARE(report.declined, fault == "declined");
        // The filter counts log lines, so it tells how often the tool was started and not how
        // often it succeeded.
        QCOMPARE(callLines().filter("diskpart ").size(), diskpartRuns);
        if (fault == "keeps-running")
            QVERIFY(report.error.contains("still running 1.5 s") ||
                    report.error.contains("still running 1 s"));
    }

    void pruneOnlyWhileDockerRuns() {
        standardMachine();
        VDiskService service;
        const QList<VirtualDisk> disks = service.discover();
        const QList<DockerCategory> categories = service.dockerCategories();
        // Docker stopped between the listing and the road.
        writeFile(m_bin + "/docker.exit", QByteArray("1"));
        // Clears the calls made by discover, so the search for "prune" covers the run alone.
        QFile::remove(calls());
        VDiskCompactor compactor(&service);
        const CompactionReport report =
            compactor.run({{*find(disks, "Docker Desktop")}, {"build-cache", "images"}, categories, false});
        QVERIFY(callLines().filter("prune").isEmpty());
        // One note for each of the two categories asked for. Skipping the pruning is not an error:
        // the disk is compacted all the same.
        QCOMPARE(report.notes.size(), 2);
        QVERIFY(report.notes[0].startsWith("Docker is not running"));
        QVERIFY2(report.disks[0].compacted, qPrintable(report.disks[0].error));
    }

    // ---- the command line ----

    void cliListsDisks() {
        standardMachine();
        const CliRun run = runCli({"vdisks", "--json"});
        QCOMPARE(run.status, 0);
        const QJsonArray list = QJsonDocument::fromJson(run.out).array();
        QCOMPARE(list.size(), 5);
        const QJsonObject first = list[0].toObject();
        // QJsonObject returns its keys sorted, hence the alphabetical list. The comparison is
        // exact, so a field added to the output has to be added here as well.
        QCOMPARE(first.keys(), (QStringList{"kind", "name", "path", "running", "sizeBytes", "usedBytes",
                                            "virtualSizeBytes"}));
        QCOMPARE(first["name"].toString(), "Ubuntu");
        QCOMPARE(first["usedBytes"].toInteger(), 536870912LL);
        // toInteger keeps 64 bits; 3 GiB is 3221225472 and would not fit an int.
        QCOMPARE(first["virtualSizeBytes"].toInteger(), 3 * kGiB);
        QCOMPARE(list[1].toObject()["usedBytes"].toInteger(), -1LL);
        QCOMPARE(list[4].toObject()["kind"].toString(), "docker");
    }

    void cliDryRunRunsNothing() {
        standardMachine();
        QTemporaryDir data;
        const CliRun run = runCli(
            {"clean", "vdisks", "Ubuntu", "Docker Desktop", "--prune", "build-cache", "--dry-run", "--json"},
            data.path());
        QCOMPARE(run.status, 0);
        const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
        QVERIFY(doc["dryRun"].toBool());
        QStringList planned;
        for (const QJsonValue &v : doc["planned"].toArray())
            planned << v.toObject()["name"].toString();
        // No trimming step is planned because the command did not ask for one, unlike the request
        // in plansInOrder.
        QCOMPARE(planned, (QStringList{"Pruning Docker: build cache", "Shutting down WSL",
                                       "Compacting Ubuntu", "Compacting Docker Desktop"}));
        QVERIFY(doc["freed"].toArray().isEmpty());
        // Finding the disks still calls tools, so the log need not be empty. What must be missing
        // are the four commands that change something.
        const QString log = callLines().join('\n');
        QVERIFY(!log.contains("prune"));
        QVERIFY(!log.contains("--shutdown"));
        QVERIFY(!log.contains("diskpart"));
        QVERIFY(!log.contains("fstrim"));
        QVERIFY(QDir(data.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)); // not even a data file
    }

    // Every row carries --dry-run, so arguments accepted by mistake would still change nothing.
    // The last row mixes the two spellings, --prune x and --prune=x, which must count as the same
    // option.
    void cliRefusesUnknownNames_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("unknown disk") << QStringList{"clean", "vdisks", "Fedora", "--dry-run"};
        QTest::newRow("unknown category")
            << QStringList{"clean", "vdisks", "--prune", "everything", "--dry-run"};
        QTest::newRow("repeated --prune")
            << QStringList{"clean", "vdisks", "--prune", "images", "--prune=volumes", "--dry-run"};
    }
    void cliRefusesUnknownNames() {
        QFETCH(QStringList, args);
        standardMachine();
        QTemporaryDir data;
        const CliRun run = runCli(args, data.path());
        // Wrong arguments end with status 2 and a message on the error stream that names the
        // program.
        QCOMPARE(run.status, 2);
        QVERIFY(run.err.startsWith("quenra-cli: "));
        QVERIFY(!callLines().join('\n').contains("diskpart"));
    }

    void cliCompacts() {
        standardMachine();
        QTemporaryDir data;
        const CliRun run = runCli({"clean", "vdisks", "Docker Desktop", "--yes", "--json"}, data.path());
        QCOMPARE(run.status, 0);
        // The warnings appear even with --yes, and on the error stream, so the standard output
        // stays pure JSON for the parser below.
        QVERIFY(run.err.contains("WSL will be shut down"));
        QVERIFY(run.err.contains("Nothing inside the disks is deleted"));
        const QJsonObject doc = QJsonDocument::fromJson(run.out).object();
        const QJsonArray freed = doc["freed"].toArray();
        QCOMPARE(freed.size(), 1);
        QCOMPARE(freed[0].toObject()["name"].toString(), "Docker Desktop");
        QCOMPARE(doc["totalFreed"].toInteger(), freed[0].toObject()["bytesFreed"].toInteger());
        if (!qemuImg().isEmpty())
            QVERIFY(doc["totalFreed"].toInteger() > 0);
        // One History record, of type vdisk, with what the report says was freed.
        const QByteArray savedAppData = qgetenv("APPDATA");
        // APPDATA is changed just while the database is opened, and put back before the check that
        // may leave the test early.
        qputenv("APPDATA", QFile::encodeName(data.path()));
        DatabaseService db;
        const QString opened = db.openReadOnly();
        qputenv("APPDATA", savedAppData);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        const QList<CleanRecord> records = db.getTodayRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].type, "vdisk");
        QCOMPARE(records[0].itemName, "Docker Desktop (Docker disk)");
        // The command's total and the History record must show the same figure, also when it is 0
        // because nothing was really compacted.
        QCOMPARE(records[0].spaceFreed, doc["totalFreed"].toInteger());
    }
};

// No widgets are used, so a core application is enough; it still provides the event loop that the
// hub's signals and the waits depend on.
QTEST_GUILESS_MAIN(TestVDisks)
#include "tst_vdisks.moc"
