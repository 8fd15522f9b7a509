// The file table reader against an independent NTFS implementation: images made with mkntfs,
// filled through an ntfs-3g mount, and the walk of that mount as the reference.

#include "cli_run.h"
#include "fs/ntfs/byte_source.h"
#include "fs/ntfs/records.h"
#include "fs/ntfs/volume_table.h"
#include "fs/qt_path.h"
#include "fs/walker.h"
#include "largefiles/large_file_service.h"
#include "projects/scanner_service.h"
#include "storage/table_source.h"
#include "storage/volume_table_views.h"
#include "hub_fixture.h"

#include "store/clean_record.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>

using namespace quenra;
using fs::ntfs::VolumeTable;
using quenra::test::HubFixture;

namespace {

// Runs a program to its end and returns true only for a normal exit with code 0. A program that
// cannot be started, one that crashes and one still running after 120 seconds count as failures
// too. Standard error is merged into standard output, so the text handed back holds the tool's
// complaint.
bool run(const QString &program, const QStringList &args, QString *output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(120000))
        return false;
    // Filled before the exit code is judged, so a caller can print what a failing tool said. After
    // a timeout or a failed start it stays as the caller left it.
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Writes size copies of one byte. QVERIFY2 returns from this helper alone: the failure is
// recorded, but the calling test runs on until it checks QTest::currentTestFailed() itself.
void writeFile(const QString &path, qint64 size, char fill = 'x') {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(QByteArray(size, fill));
}

// Writes reparse data through ntfs-3g's extended attribute, as Windows would store it.
bool setReparse(const QString &path, std::uint32_t tag, const QString &target) {
    // The target as raw UTF-16 without a terminator, two bytes per code unit: "real.bin" gives 16
    // bytes.
    QByteArray t(reinterpret_cast<const char *>(target.utf16()), target.size() * 2);
    QByteArray body;
    // Appends a 16-bit value low byte first, the order in which NTFS stores its numbers.
    auto u16 = [&body](quint16 v) { body.append(char(v & 0xFF)).append(char(v >> 8)); };
    // Four fields describe two names in the buffer that follows: offset and length of the
    // substitute name, then offset and length of the print name. Both names are the same text, so
    // the second starts where the first ends: for "real.bin" the fields are 0, 16, 16, 16.
    u16(0);
    u16(quint16(t.size()));
    u16(quint16(t.size()));
    u16(quint16(t.size()));
    // A symbolic link carries a four-byte flags field between the lengths and the names. A
    // junction (0xA0000003) has no such field, and adding it there would shift both names by four
    // bytes.
    if (tag == 0xA000000C)
        body.append(QByteArray("\x01\0\0\0", 4)); // relative
    body.append(t).append(t);
    // The common header in front of the body: the tag in four bytes, the body's length in two, and
    // two reserved bytes. For a symbolic link to "real.bin" the body is 8 + 4 + 32 = 44 bytes, so
    // the whole attribute value has 52.
    QByteArray data;
    for (int i = 0; i < 4; ++i)
        data.append(char((tag >> (8 * i)) & 0xFF));
    data.append(char(body.size() & 0xFF)).append(char(body.size() >> 8)).append(QByteArray(2, '\0'));
    data.append(body);
    // The value holds zero bytes, which a command line argument cannot carry, so it travels as hex
    // and the script turns it back into bytes. The path must already exist, since the attribute is
    // set on an existing file or folder.
    return run(QStringLiteral("python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import os,sys; os.setxattr(sys.argv[1], 'system.ntfs_reparse_data', bytes.fromhex(sys.argv[2]))"),
                path, QString::fromLatin1(data.toHex())});
}

using Fill = std::function<void(const QString &mount)>;

// One image: made, filled, and mounted again read-only for the reference walk.
class Image {
public:
    // Creates an image file of the given size and formats it. A constructor cannot report failure
    // by a return value, so m_made stays false if any step fails, and callers test made() before
    // they mount.
    explicit Image(int megabytes, int cluster = 4096) {
        m_image = m_dir.filePath(QStringLiteral("volume.img"));
        m_mount = m_dir.filePath(QStringLiteral("mnt"));
        QDir().mkpath(m_mount);
        QFile file(m_image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(megabytes) << 20))
            return;
        file.close();
        QString out;
        // -F is needed because mkntfs otherwise refuses a target that is not a block device. -Q
        // formats quickly, without zeroing the volume first, and -c sets the cluster size that the
        // allocated sizes depend on.
        m_made = run(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-q"),
                                               QStringLiteral("-c"), QString::number(cluster), m_image},
                     &out);
        if (!m_made)
            qWarning() << out;
    }
    // Runs before the members are destroyed, so the volume is unmounted before m_dir deletes its
    // folder. With the mount still in place, that deletion would descend into the mounted volume.
    ~Image() { unmount(); }
    bool made() const { return m_made; }
    QString image() const { return m_image; }
    QString mount() const { return m_mount; }
    // Mounts the image at mount(). Tests mount writable to fill the volume, unmount to read the
    // image file directly, then mount read-only for the walk, so that the walk cannot change the
    // bytes the table came from.
    bool mountIt(bool readOnly) {
        QStringList args{m_image, m_mount};
        if (readOnly)
            args << QStringLiteral("-o") << QStringLiteral("ro");
        QString out;
        m_mounted = run(QStringLiteral("ntfs-3g"), args, &out);
        if (!m_mounted)
            qWarning() << out;
        return m_mounted;
    }
    // Returns true when nothing is mounted, so calling it again, as the destructor does after a
    // test's own call, does no harm. Otherwise it tries umount up to 20 times with 250 ms between
    // attempts, which adds at most 19 × 250 ms = 4.75 seconds of waiting.
    bool unmount() {
        if (!m_mounted)
            return true;
        // A busy machine can still hold the mount for a moment after the last file closed.
        for (int attempt = 0; attempt < 20 && m_mounted; ++attempt) {
            if (attempt)
                QThread::msleep(250);
            // The flag falls as soon as umount succeeds, which also ends the loop. If each attempt
            // fails it stays true and the caller gets false.
            m_mounted = !run(QStringLiteral("umount"), {m_mount});
        }
        return !m_mounted;
    }

private:
    // Owns both the image file and the mount point, and removes them with the object.
    QTemporaryDir m_dir;
    QString m_image;
    QString m_mount;
    bool m_made = false;
    bool m_mounted = false;
};

// Returns an empty string when images can be made and mounted here, otherwise the reason, which
// the tests pass to QSKIP. The cheap checks for tools and the device come first; the last one
// really makes and mounts a volume, because installed tools do not prove that mounting is
// permitted.
QString fuseUnavailable() {
    for (const char *tool : {"mkntfs", "ntfs-3g", "umount", "python3"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed (Debian: ntfs-3g)").arg(QString::fromLatin1(tool));
    if (!QFile::exists(QStringLiteral("/dev/fuse")))
        return QStringLiteral("no /dev/fuse: images cannot be mounted here");
    // A throwaway 8 MB volume. Its destructor unmounts and deletes it on each way out of the
    // function.
    Image probe(8);
    if (!probe.made())
        return QStringLiteral("mkntfs cannot make an image here");
    if (!probe.mountIt(false))
        return QStringLiteral("ntfs-3g cannot mount an image here (FUSE needs root or user_allow_other)");
    return {};
}

// Ties keep the order each side found them in: compare in one order.
void sortForCompare(QList<StorageItem> &items) {
    // Larger items first, equal sizes by path. Two files of 2000 bytes therefore come out in the
    // same order from the table and from the walk, whatever order each found them in.
    std::sort(items.begin(), items.end(), [](const StorageItem &a, const StorageItem &b) {
        return a.size != b.size ? a.size > b.size : a.path < b.path;
    });
    // The children are part of what is compared, so they need the same order at each depth.
    for (StorageItem &item : items)
        sortForCompare(item.children);
}

// Text for the warnings printed before a failed comparison. It goes down two levels, the items and
// their children, whereas the comparison itself works on the items as a whole.
QString describe(const QList<StorageItem> &items) {
    QStringList lines;
    for (const StorageItem &item : items) {
        lines << QStringLiteral("%1 %2 %3 %4").arg(item.path).arg(item.size).arg(item.allocatedBytes).arg(item.isDirectory);
        for (const StorageItem &child : item.children)
            lines << QStringLiteral("  %1 %2 %3 %4").arg(child.path).arg(child.size).arg(child.allocatedBytes).arg(child.isDirectory);
    }
    return lines.join(QLatin1Char('\n'));
}

// Everything a table holds, as text: its nodes, names and counts.
QByteArray tableText(const VolumeTable &table) {
    // Nodes and entries are written in the order the table holds them. Equal text therefore means
    // the same records at the same indexes, not merely the same set, which is what the comparison
    // of serial and parallel reads relies on.
    QByteArray out;
    for (const VolumeTable::Node &n : table.nodes())
        out += QByteArray::number(qulonglong(n.length)) + ' ' + QByteArray::number(qulonglong(n.allocated)) + ' ' +
               QByteArray::number(qlonglong(n.modified)) + ' ' + QByteArray::number(n.firstEntry) + ' ' +
               QByteArray::number(n.entries) + ' ' + QByteArray::number(n.sequence) + ' ' +
               QByteArray::number(int(n.kind)) + ' ' + QByteArray::number(int(n.reached)) + '\n';
    for (const VolumeTable::Entry &e : table.entries())
        out += QByteArray::number(e.record) + ' ' + QByteArray::number(e.parent) + ' ' +
               QByteArray::number(qulonglong(e.parentRef)) + ' ' + QByteArray::fromStdString(table.name(e)) + '\n';
    for (const std::uint64_t count : {table.files, table.folders, table.totalLength, table.totalAllocated,
                                      table.metadataLength, table.skippedRecords, table.orphans,
                                      table.extensionsJoined})
        out += QByteArray::number(qulonglong(count)) + ' ';
    return out;
}

// A small volume's content: nested folders, a large file at the top and many small ones.
void fillSmallVolume(const QString &mount) {
    // Makes 93 files (a.bin, b.txt, top.iso and f0 to f89) in two folders, with two entries at the
    // top: src and top.iso. Tests below check for 93 and 2, so a change here has to be carried
    // over to them. The sizes are distinct, f0 to f89 running from 2000 to 2089 bytes, which
    // leaves no ties in a list of largest files.
    QVERIFY(QDir().mkpath(mount + QStringLiteral("/src/deep")));
    writeFile(mount + QStringLiteral("/src/deep/a.bin"), 300000);
    writeFile(mount + QStringLiteral("/src/b.txt"), 5000);
    writeFile(mount + QStringLiteral("/top.iso"), 70000);
    for (int i = 0; i < 90; ++i)
        writeFile(mount + QStringLiteral("/src/f%1").arg(i), 2000 + i);
}

struct WalkCounts {
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
};

// Counts files and folders by walking the mounted volume. Entries of another kind add to neither
// number, so the table's counts have to leave them out as well.
WalkCounts countByWalk(const QString &root) {
    WalkCounts counts;
    fs::walk(fs::toNative(root), {}, [&counts](const fs::WalkEntry &entry) {
        if (entry.kind == fs::EntryKind::File)
            ++counts.files;
        else if (entry.kind == fs::EntryKind::Directory)
            ++counts.folders;
        return fs::WalkAction::Continue;
    });
    return counts;
}

} // namespace

// Tests the table reader at several levels: whole volumes against a walk of the same volume,
// damaged bytes against the expected refusal, the run decoder by itself, and then the command
// line, the storage analysis and the hub that build on it.
class TestNtfsTable : public QObject {
    Q_OBJECT

private:
    // Why images cannot be mounted here, empty when they can. It is set once before the tests;
    // those that need a mount skip with this text, while the run list and command line error tests
    // run regardless.
    QString m_skip;

private slots:
    void initTestCase() { m_skip = fuseUnavailable(); }

    void matchesTheWalk_data();
    void matchesTheWalk();
    void damagedImages_data();
    void damagedImages();
    void runLists_data();
    void runLists();
    void staleParent();
    void keptImages();
    void cliVerb();
    void cliErrors_data();
    void cliErrors();
    void tableOrWalk_data();
    void tableOrWalk();
    void hubScreensReadTheTable();
};

// Each row brings a function that fills a freshly made volume through its mount. No row states
// expected sizes: these come from walking the same volume afterwards, so a new row needs just its
// content and the two structural minimums.
void TestNtfsTable::matchesTheWalk_data() {
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<int>("cluster");
    QTest::addColumn<Fill>("fill");
    // What each case must have produced in the table, so that a fixture that stopped making
    // its structure fails rather than passes trivially.
    QTest::addColumn<int>("minMftRuns");
    // True demands that at least one extension record was joined to its base record. False demands
    // nothing, and a minimum of one table run likewise accepts a table in several pieces.
    QTest::addColumn<bool>("needsExtensions");

    // Eight levels, each with a file and an empty folder. The files grow from 3000 to 38000 bytes,
    // so a folder whose sum misses a level shows up in the comparison of folder sizes.
    QTest::newRow("nested folders") << 32 << 4096 << Fill([](const QString &m) {
        QString path = m;
        for (int depth = 0; depth < 8; ++depth) {
            path += QStringLiteral("/level%1").arg(depth);
            QVERIFY(QDir().mkpath(path));
            writeFile(path + QStringLiteral("/file.bin"), 3000 + depth * 5000);
            QVERIFY(QDir().mkpath(path + QStringLiteral("/empty")));
        }
        writeFile(m + QStringLiteral("/top.bin"), 70000);
        QVERIFY(QDir().mkpath(m + QStringLiteral("/other/a")));
        writeFile(m + QStringLiteral("/other/a/b.bin"), 12345);
    }) << 1 << false;

    // Sizes run from 1100 to 4099 bytes without repeats. With 4096-byte clusters the last three
    // files need a second cluster, while the others fit in one.
    QTest::newRow("thousands of entries") << 64 << 4096 << Fill([](const QString &m) {
        QVERIFY(QDir().mkpath(m + QStringLiteral("/many")));
        for (int i = 0; i < 3000; ++i)
            writeFile(m + QStringLiteral("/many/entry_%1.dat").arg(i, 5, 10, QLatin1Char('0')), 1100 + i);
    }) << 1 << false;

    // More records than one 4 MB piece of the table holds: pieces read ahead while others are parsed.
    QTest::newRow("a table of several pieces") << 64 << 4096 << Fill([](const QString &m) {
        // Twelve folders of 500 files need more than 6000 records, while 4 MB holds 4096 records
        // of 1024 bytes. The size 900 + 12 * i + d is unique because d stays below 12: the first
        // files of the folders take 900 to 911, the second ones start at 912.
        for (int d = 0; d < 12; ++d) {
            const QString folder = m + QStringLiteral("/part%1").arg(d);
            QVERIFY(QDir().mkpath(folder));
            for (int i = 0; i < 500; ++i)
                writeFile(folder + QStringLiteral("/f%1.bin").arg(i), 900 + 12 * i + d); // distinct: no ties among the largest
        }
    }) << 1 << false;

    QTest::newRow("many extents") << 32 << 4096 << Fill([](const QString &m) {
        QVERIFY(QDir().mkpath(m + QStringLiteral("/grown")));
        // Grown in two turns: every other block first, then the blocks between, each written
        // where the volume had room then: hundreds of runs, more than one record holds.
        const QString grown = m + QStringLiteral("/grown/a.log");
        // The file stays open over both turns, so the blocks of the second turn are added to the
        // same stream after other data has taken space on the volume.
        QFile file(grown);
        QVERIFY(file.open(QIODevice::ReadWrite));
        for (int turn = 0; turn < 2; ++turn) {
            for (int block = turn; block < 800; block += 2) {
                // Turn 0 writes blocks 0, 2, 4 up to 798 and turn 1 writes 1, 3, 5 up to 799. A
                // block is as large as a cluster, so skipping every other one leaves gaps of whole
                // clusters.
                file.seek(qint64(block) * 4096);
                file.write(QByteArray(4096, 'g'));
            }
            file.flush();
            // A separate file written after each turn, so that space is taken between the two. The
            // sizes 300000 and 300001 differ to avoid a tie.
            writeFile(m + QStringLiteral("/grown/between%1.bin").arg(turn), 300000 + turn);
        }
        file.close();
        writeFile(m + QStringLiteral("/grown/plain.bin"), 9000);
    }) << 1 << true;

    // Names for one file in unrelated folders (a/x and b), and names at two depths of the same
    // branch (a/x and a). In the second case folder a contains the file twice, so its total shows
    // whether the table treats repeated names as the walk does.
    QTest::newRow("hard links") << 32 << 4096 << Fill([](const QString &m) {
        QVERIFY(QDir().mkpath(m + QStringLiteral("/a/x")));
        QVERIFY(QDir().mkpath(m + QStringLiteral("/b")));
        QVERIFY(QDir().mkpath(m + QStringLiteral("/many")));
        writeFile(m + QStringLiteral("/a/x/shared.bin"), 50000);
        QVERIFY(run(QStringLiteral("ln"), {m + QStringLiteral("/a/x/shared.bin"), m + QStringLiteral("/b/again.bin")}));
        writeFile(m + QStringLiteral("/a/x/inside.bin"), 20000);
        QVERIFY(run(QStringLiteral("ln"), {m + QStringLiteral("/a/x/inside.bin"), m + QStringLiteral("/a/sibling.bin")}));
        // Enough names that they no longer fit one record.
        writeFile(m + QStringLiteral("/many/original.bin"), 30000);
        // The link names have 40 or 41 characters, 1220 in all, which is 2440 bytes of UTF-16.
        // That is more than a 1024-byte record can hold, so the names spill into extension
        // records.
        for (int i = 0; i < 30; ++i)
            QVERIFY(run(QStringLiteral("ln"), {m + QStringLiteral("/many/original.bin"),
                                              m + QStringLiteral("/many/a_rather_long_name_for_link_number_%1.bin").arg(i)}));
    }) << 1 << true;

    // A symbolic link and a junction, each with real data at a matching place on the volume. If
    // one side followed a link and the other did not, sizes or counts would differ.
    QTest::newRow("links and junctions") << 32 << 4096 << Fill([](const QString &m) {
        QVERIFY(QDir().mkpath(m + QStringLiteral("/target/deep")));
        writeFile(m + QStringLiteral("/target/deep/data.bin"), 40000);
        writeFile(m + QStringLiteral("/target/file.bin"), 8000);
        QVERIFY(QDir().mkpath(m + QStringLiteral("/links/inner")));
        writeFile(m + QStringLiteral("/links/inner/real.bin"), 6000);
        // An empty file that the next step turns into a symbolic link. The junction below starts
        // as an empty folder in the same way.
        QFile(m + QStringLiteral("/links/inner/tolink")).open(QIODevice::WriteOnly);
        QVERIFY(setReparse(m + QStringLiteral("/links/inner/tolink"), 0xA000000C, QStringLiteral("real.bin")));
        QVERIFY(QDir().mkpath(m + QStringLiteral("/links/inner/junction")));
        QVERIFY(setReparse(m + QStringLiteral("/links/inner/junction"), 0xA0000003,
                           QStringLiteral("\\??\\C:\\target")));
    }) << 1 << false;

    QTest::newRow("sparse files") << 64 << 4096 << Fill([](const QString &m) {
        QVERIFY(QDir().mkpath(m + QStringLiteral("/sparse")));
        const QString hole = m + QStringLiteral("/sparse/holes.img");
        // The length of 200 MB is larger than the 64 MB volume, which works because the file
        // starts as one hole. Length and allocated size therefore lie far apart, and mixing them
        // up cannot go unnoticed.
        QVERIFY(run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("200M"), hole}));
        QFile file(hole);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Three pieces of 10000 bytes at 0, 50 MB and 150 MB, which leaves holes between them and
        // after the last one.
        for (qint64 at : {qint64(0), qint64(50) << 20, qint64(150) << 20}) {
            file.seek(at);
            file.write(QByteArray(10000, 's'));
        }
        file.close();
        writeFile(m + QStringLiteral("/sparse/dense.bin"), 100000);
    }) << 1 << false;

    // Names that strain the conversion from UTF-16: an emoji stored as a surrogate pair, a name of
    // 255 code units, the longest NTFS allows, and scripts whose letters take two or three bytes
    // in UTF-8.
    QTest::newRow("unusual names") << 32 << 4096 << Fill([](const QString &m) {
        const QString folder = m + QStringLiteral("/Ünïcödé 日本語");
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/emoji \U0001F600.txt"), 5000);
        writeFile(folder + QStringLiteral("/") + QString(255, QLatin1Char('n')), 7000);
        writeFile(folder + QStringLiteral("/") + QString(120, QChar(0x00E9)) + QStringLiteral(".bin"), 9000);
        writeFile(m + QStringLiteral("/Ελληνικά"), 11000);
    }) << 1 << false;

    QTest::newRow("deleted and refilled") << 24 << 4096 << Fill([](const QString &m) {
        QVERIFY(QDir().mkpath(m + QStringLiteral("/churn")));
        // Fill, delete, then fill the free space and add files again: the table has to grow
        // where there is room, in a second piece.
        for (int i = 0; i < 1500; ++i)
            writeFile(m + QStringLiteral("/churn/r%1").arg(i), i % 3 ? 0 : 1200 + i);
        // Removes every second file, 750 in all, so that free records lie scattered between used
        // ones.
        for (int i = 0; i < 1500; i += 2)
            QVERIFY(QFile::remove(m + QStringLiteral("/churn/r%1").arg(i)));
        writeFile(m + QStringLiteral("/churn/filler.bin"), 12 << 20);
        // The 4000 new files can reuse the 750 freed records, but more than 3000 have to be added
        // to the table. The filler has taken 12 of the volume's 24 MB by then, and the row demands
        // at least two runs.
        for (int i = 0; i < 4000; ++i)
            writeFile(m + QStringLiteral("/churn/s%1").arg(i), 0);
        // A folder that is made, filled and deleted again leaves records behind that are no longer
        // in use, and these must not appear in the table.
        QVERIFY(QDir(m + QStringLiteral("/churn/gone")).mkpath(QStringLiteral(".")));
        writeFile(m + QStringLiteral("/churn/gone/x.bin"), 5000);
        QVERIFY(QDir(m + QStringLiteral("/churn/gone")).removeRecursively());
    }) << 2 << false;

    // With 512-byte clusters one 1024-byte record spans two clusters. Allocated sizes round in
    // finer steps too: 123457 bytes take 242 clusters, 123904 bytes, and 2049 bytes take five,
    // 2560 bytes.
    QTest::newRow("small clusters") << 16 << 512 << Fill([](const QString &m) {
        QVERIFY(QDir().mkpath(m + QStringLiteral("/d/e")));
        writeFile(m + QStringLiteral("/d/e/f.bin"), 123457);
        writeFile(m + QStringLiteral("/d/g.bin"), 2049);
    }) << 1 << false;
}

// Fills a volume, reads its table from the unmounted image, then mounts it read-only and holds the
// table against the walk in stages: totals, the sizes of each folder, and finally the two
// listings. The coarse checks come first, so the first failure tells roughly how deep the
// difference lies.
void TestNtfsTable::matchesTheWalk() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(int, megabytes);
    QFETCH(int, cluster);
    QFETCH(Fill, fill);
    QFETCH(int, minMftRuns);
    QFETCH(bool, needsExtensions);

    Image image(megabytes, cluster);
    QVERIFY(image.made());
    QVERIFY(image.mountIt(false));
    fill(image.mount());
    // A QVERIFY inside the fill function returns from that function alone. Without this check the
    // test would go on to compare a half-filled volume.
    if (QTest::currentTestFailed())
        return;
    // The reader opens the image file itself, so the writes made through the mount must have
    // reached it first.
    QVERIFY(image.unmount());

    std::string error;
    auto source = fs::ntfs::openImage(image.image().toStdString(), &error);
    QVERIFY2(source, error.c_str());
    VolumeTable table;
    QVERIFY2(table.read(*source, error), error.c_str());
    QCOMPARE(table.skippedRecords, 0u);
    // A lower bound from the row: the refilled volume must really have a table in two pieces, or
    // the case would not test what its name says.
    QVERIFY(table.mftRuns() >= std::size_t(minMftRuns));
    if (needsExtensions)
        QVERIFY(table.extensionsJoined > 0);

    // Parsed side by side, the records make the same table as parsed one after another.
    for (const std::size_t threads : {std::size_t(2), std::size_t(5)}) {
        // Each parallel read gets a source of its own. Two and five threads are tried, so the
        // result may not depend on how the records were divided up.
        auto again = fs::ntfs::openImage(image.image().toStdString(), &error);
        VolumeTable parallel;
        QVERIFY2(parallel.read(*again, error, nullptr, threads), error.c_str());
        QVERIFY2(tableText(parallel) == tableText(table), qPrintable(QStringLiteral("%1 threads").arg(threads)));
    }

    // Read-only, so the walk sees the bytes the table was read from.
    QVERIFY(image.mountIt(true));
    const QString mount = image.mount();

    // Totals.
    const fs::FolderMeasure measure = fs::measureFolder(fs::toNative(mount));
    const WalkCounts counts = countByWalk(mount);
    QCOMPARE(table.files, counts.files);
    QCOMPARE(table.folders, counts.folders);
    QCOMPARE(qint64(table.totalLength), measure.length);
    QCOMPARE(qint64(table.totalAllocated), measure.allocated);

    // Kept for a run of the reader elsewhere (the Windows build under wine) on the same bytes.
    const QString keep = qEnvironmentVariable("QUENRA_NTFS_KEEP");
    if (!keep.isEmpty()) {
        const QString stem = keep + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        // QFile::copy refuses to overwrite, so the image of an earlier run has to go first. The
        // row name becomes the file name with underscores: "hard links" gives hard_links.img.
        QFile::remove(stem + QStringLiteral(".img"));
        QVERIFY(QFile::copy(image.image(), stem + QStringLiteral(".img")));
        QFile expect(stem + QStringLiteral(".expect"));
        QVERIFY(expect.open(QIODevice::WriteOnly));
        // Files, folders, length and allocated size in this order. keptImages() builds the same
        // string from the table and compares the text, so the two formats must change together.
        expect.write(QStringLiteral("%1 %2 %3 %4").arg(counts.files).arg(counts.folders).arg(measure.length).arg(measure.allocated).toUtf8());
    }

    // Every folder's sizes.
    std::vector<fs::NativeString> folders;
    std::vector<std::uint32_t> records;
    // Picks each folder once. An entry is a name, and the node's firstEntry decides which name
    // stands for the record. Entries without a parent and folders that were not reached from the
    // root are left out.
    for (std::uint32_t i = 0; i < table.entries().size(); ++i) {
        const auto &entry = table.entries()[i];
        const auto &node = table.nodes()[entry.record];
        if (node.kind == VolumeTable::Folder && node.reached && entry.parent != VolumeTable::kNone &&
            node.firstEntry == i) {
            folders.push_back(fs::toNative(mount + QLatin1Char('/') + QString::fromStdString(table.pathOf(entry, '/'))));
            // Kept in step with folders: the same index in both lists means the same folder, which
            // the comparison below depends on.
            records.push_back(entry.record);
        }
    }
    // Shows that the selection covers as many folders as the walk saw; otherwise a folder missing
    // from the table would simply go uncompared.
    QCOMPARE(folders.size(), std::size_t(counts.folders));
    std::vector<std::int64_t> lengths;
    // The returned list holds allocated sizes and the last argument receives the lengths, both in
    // the order of the folders passed in.
    const std::vector<std::int64_t> sizes = fs::dirSizes(folders, nullptr, nullptr, nullptr, &lengths);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const auto &node = table.nodes()[records[i]];
        QVERIFY2(qint64(node.length) == lengths[i] && qint64(node.allocated) == sizes[i],
                 qPrintable(QStringLiteral("%1: table %2/%3, walk %4/%5")
                                .arg(fs::fromNative(folders[i]))
                                .arg(node.length)
                                .arg(node.allocated)
                                .arg(lengths[i])
                                .arg(sizes[i])));
    }

    // The listings the screens show.
    ScannerService scanner;
    QList<StorageItem> walked = scanner.getStorageHotspots(mount);
    QList<StorageItem> read = hotspotsFromTable(table, mount, QLatin1Char('/'));
    sortForCompare(walked);
    sortForCompare(read);
    // QVERIFY would just say that the lists differ, so both are printed first.
    if (read != walked)
        qWarning().noquote() << "table:\n" << describe(read) << "\nwalk:\n" << describe(walked) << "\nend";
    QVERIFY(read == walked);

    LargeFileService large;
    QList<LargeFileItem> largest;
    large.scanLargeFiles(mount, 0, [&largest](QList<LargeFileItem> items) {
        // Each delivery replaces the one before, so the list from the last call is the one
        // compared.
        largest = std::move(items);
        return true;
    });
    // A minimum of 0 admits each file, and the limit of 100 has to match the length of the scan's
    // own list, or the sizes would differ on volumes with thousands of files.
    const QList<LargeFileItem> fromTable = largestFromTable(table, mount, QLatin1Char('/'), 0, 100);
    QCOMPARE(fromTable.size(), largest.size());
    // One line of text per file, so that a mismatch is readable in the failure message. The time
    // of change is compared to the second.
    const auto key = [](const LargeFileItem &item) {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(item.sizeBytes, 12)
            .arg(item.path)
            .arg(item.allocatedBytes)
            .arg(item.modified.toSecsSinceEpoch());
    };
    QStringList a, b;
    for (const LargeFileItem &item : fromTable)
        a << key(item);
    for (const LargeFileItem &item : largest)
        b << key(item);
    // Sorting both lists as text removes the order of files of equal size from the comparison.
    a.sort();
    b.sort();
    QCOMPARE(a, b);
}

namespace {

using Damage = std::function<void(QByteArray &image, const fs::ntfs::Geometry &g)>;

// The byte offset of a record, counted from the start of the table as one unbroken piece. The
// tests use it for low record numbers, which lie in the table's first run. With the table at
// cluster 4, clusters of 4096 and records of 1024 bytes, record 3 starts at 16384 + 3072 = 19456.
qint64 recordAt(const fs::ntfs::Geometry &g, int record) {
    return qint64(g.mftCluster) * g.clusterSize + qint64(record) * g.recordSize;
}

// The offset of a record's first attribute of that type, -1 when it has none.
qint64 attributeAt(const QByteArray &image, const fs::ntfs::Geometry &g, int record, quint32 type) {
    const qint64 base = recordAt(g, record);
    // The casts to unsigned come first because image bytes may be signed: 0x80 would otherwise
    // turn negative and spoil the value joined from two bytes.
    const auto u16 = [&image](qint64 at) { return quint16(quint8(image[at]) | quint8(image[at + 1]) << 8); };
    const auto u32 = [&](qint64 at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // The record header holds the offset of the first attribute at 0x14. Each attribute starts
    // with its type, followed at 4 by its length, which leads to the next one; the type 0xFFFFFFFF
    // ends the list. The bound keeps these eight bytes inside the record.
    for (qint64 at = base + u16(base + 0x14); at + 8 < base + g.recordSize && u32(at) != 0xFFFFFFFF; at += u32(at + 4)) {
        if (u32(at) == type)
            return at;
        // A length of zero would leave the position unchanged and the loop would never end.
        if (u32(at + 4) == 0)
            break;
    }
    return -1;
}

} // namespace

// Each row changes a good image in one place. Damage that makes the whole table unreadable expects
// an error text; damage confined to one record expects the table to be read with that record
// counted as skipped.
void TestNtfsTable::damagedImages_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("error");   // empty: the table is read
    QTest::addColumn<int>("skipped");     // records left out

    // The eight characters at offset 3 of the boot sector name the file system.
    QTest::newRow("not NTFS") << Damage([](QByteArray &image, const fs::ntfs::Geometry &) {
        image.replace(3, 8, "FAT32   ");
    }) << QStringLiteral("not an NTFS volume") << 0;
    QTest::newRow("empty file") << Damage([](QByteArray &image, const fs::ntfs::Geometry &) { image.clear(); })
                                << QStringLiteral("not an NTFS volume") << 0;
    // The byte at 0x0D gives the sectors per cluster, which has to be a power of two, so 3 cannot
    // occur.
    QTest::newRow("impossible cluster size") << Damage([](QByteArray &image, const fs::ntfs::Geometry &) {
        image[0x0D] = char(3);
    }) << QStringLiteral("impossible cluster size") << 0;
    QTest::newRow("cluster smaller than a sector") << Damage([](QByteArray &image, const fs::ntfs::Geometry &) {
        image[0x0D] = char(0xFF); // two bytes, written as a power of two
    }) << QStringLiteral("impossible cluster size") << 0;
    // The eight bytes at 0x30 give the cluster where the table starts. The new value is
    // 0x0000FFFFFFFFFFFF, while an 8 MB volume has 2048 clusters of 4096 bytes.
    QTest::newRow("table outside the volume") << Damage([](QByteArray &image, const fs::ntfs::Geometry &) {
        image.replace(0x30, 8, QByteArray("\xff\xff\xff\xff\xff\xff\x00\x00", 8));
    }) << QStringLiteral("outside the volume") << 0;
    // The boot sector stays whole and still promises the full table, but the image ends after its
    // first 20 records. The failure has to come from reading, not from parsing the geometry.
    QTest::newRow("truncated") << Damage([](QByteArray &image, const fs::ntfs::Geometry &g) {
        image.truncate(recordAt(g, 20));
    }) << QStringLiteral("cannot be read to its end") << 0;
    // NTFS stores a check value in the last two bytes of each 512-byte sector of a record, so
    // changing byte 510 makes the first sector look half written. Record 0 describes the table
    // itself, and without it nothing else can be found, hence an error instead of a skipped
    // record.
    QTest::newRow("first record torn") << Damage([](QByteArray &image, const fs::ntfs::Geometry &g) {
        image[recordAt(g, 0) + 510] = char(image[recordAt(g, 0) + 510] ^ 0x55);
    }) << QStringLiteral("first record is damaged") << 0;
    // The same damage at the end of the second sector of record 3. The other records remain
    // readable, so the loss is one record.
    QTest::newRow("torn record") << Damage([](QByteArray &image, const fs::ntfs::Geometry &g) {
        image[recordAt(g, 3) + 1022] = char(image[recordAt(g, 3) + 1022] ^ 0x55);
    }) << QString() << 1;
    QTest::newRow("impossible name length") << Damage([](QByteArray &image, const fs::ntfs::Geometry &g) {
        const qint64 name = attributeAt(image, g, 3, 0x30);
        QVERIFY(name > 0);
        // A resident attribute stores the offset of its value at 0x14. Within a file name value,
        // the byte at 0x40 is the length in characters; 255 claims 510 bytes, more than the
        // attribute has.
        const qint64 value = name + quint8(image[name + 0x14]);
        image[value + 0x40] = char(255);
    }) << QString() << 1;
    QTest::newRow("run beyond the volume") << Damage([](QByteArray &image, const fs::ntfs::Geometry &g) {
        const qint64 data = attributeAt(image, g, 2, 0x80);
        QVERIFY(data > 0);
        QVERIFY(image[data + 8] != 0); // not resident
        // A non-resident attribute stores the offset of its run list at 0x20. The header 0x41
        // announces one byte of length and four of position: 16 clusters from 0x7FFFFFFF, far
        // behind the volume's 2048. The final zero ends the list.
        const qint64 runs = data + quint8(image[data + 0x20]);
        image.replace(runs, 7, QByteArray("\x41\x10\xff\xff\xff\x7f\x00", 7));
    }) << QString() << 1;
    QTest::newRow("attribute length zero") << Damage([](QByteArray &image, const fs::ntfs::Geometry &g) {
        const qint64 name = attributeAt(image, g, 3, 0x30);
        QVERIFY(name > 0);
        // Overwrites the attribute's length. A reader that steps forward by this length would stay
        // on the same attribute for ever, so the record has to be given up.
        image.replace(name + 4, 4, QByteArray(4, '\0'));
    }) << QString() << 1;
}

void TestNtfsTable::damagedImages() {
    // This test reads and writes the image as a plain file and never mounts it, so it needs mkntfs
    // but not the other conditions behind m_skip.
    if (QStandardPaths::findExecutable(QStringLiteral("mkntfs")).isEmpty())
        QSKIP("mkntfs is not installed (Debian: ntfs-3g)");
    QFETCH(Damage, damage);
    QFETCH(QString, error);
    QFETCH(int, skipped);

    Image image(8, 4096);
    QVERIFY(image.made());
    QFile file(image.image());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    fs::ntfs::Geometry g;
    std::string why;
    // The geometry is taken from the intact boot sector, because the damage functions need it to
    // find records and some of them then destroy that very sector.
    QVERIFY(fs::ntfs::parseBootSector(reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size(), g, why));
    damage(bytes, g);
    // A damage function may fail its own check, for example when the attribute it wants to change
    // is not there. Its QVERIFY ends that function alone.
    if (QTest::currentTestFailed())
        return;
    // Emptied before rewriting because the damaged bytes may be shorter: without this, the
    // truncated and the empty image would keep their old tail.
    file.resize(0);
    file.seek(0);
    file.write(bytes);
    file.close();

    auto source = fs::ntfs::openImage(image.image().toStdString(), &why);
    // Opening succeeds even for an empty file; damage is reported by read().
    QVERIFY(source);
    VolumeTable table;
    const bool read = table.read(*source, why);
    // For an expected error, a failed read is not enough: the message must contain the row's text,
    // so that a refusal for another reason does not pass.
    if (!error.isEmpty()) {
        QVERIFY(!read);
        QVERIFY2(QString::fromStdString(why).contains(error), why.c_str());
        return;
    }
    QVERIFY2(read, why.c_str());
    QCOMPARE(table.skippedRecords, std::uint64_t(skipped));
}

// A run starts with a header byte: the low half is the number of length bytes, the high half the
// number of position bytes. Positions are signed and relative to the previous run. The first row,
// 21 10 00 08, means 16 clusters at 2048; 21 08 00 fc then means 8 clusters at 2048 - 1024 = 1024.
void TestNtfsTable::runLists_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("runs"); // "vcn:lcn+length" each, "vcn:hole+length" for sparse

    // A volume of 0x1000 clusters.
    QTest::newRow("two runs, the second before the first")
        << QByteArray::fromHex("211000082108 00fc00") << true << QStringLiteral("0:2048+16 16:1024+8");
    // The header 01 has no position bytes, which marks a hole, here of 10 clusters. The hole does
    // not move the reference point: the next run adds 256 to the 256 of the first one and lands at
    // 512, while its place in the file is 4 + 10 = 14.
    QTest::newRow("a hole between") << QByteArray::fromHex("21040001010a210400010000") << true
                                    << QStringLiteral("0:256+4 4:hole+10 14:512+4");
    // Four length bytes give 65536 clusters on a volume of 4096. This is valid because a hole
    // takes no space on the volume.
    QTest::newRow("a hole larger than the volume") << QByteArray::fromHex("0400000100") << true
                                                   << QStringLiteral("0:hole+65536");
    QTest::newRow("no terminator at the end of the bytes") << QByteArray::fromHex("11040a") << true
                                                           << QStringLiteral("0:10+4");
    QTest::newRow("beyond the volume") << QByteArray::fromHex("2110000f1000") << false << QString();
    // Starts inside the volume at cluster 15, but its length of 0xF020, 61472 clusters, runs past
    // the end. Checking the start alone would accept it.
    QTest::newRow("ending beyond the volume") << QByteArray::fromHex("2220f00f00") << false << QString();
    // The first run lies at cluster 16 and the second steps back by 128, which gives -112.
    QTest::newRow("before the volume") << QByteArray::fromHex("111010110880") << false << QString();
    QTest::newRow("zero length") << QByteArray::fromHex("11000500") << false << QString();
    QTest::newRow("no length bytes") << QByteArray::fromHex("100500") << false << QString();
    // The header announces one length byte and three position bytes, but a single byte follows.
    QTest::newRow("cut short") << QByteArray::fromHex("3110") << false << QString();
    // Nine position bytes would not fit a 64-bit number.
    QTest::newRow("nine offset bytes") << QByteArray::fromHex("9101") << false << QString();
}

void TestNtfsTable::runLists() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, runs);
    std::vector<fs::ntfs::Run> out;
    QCOMPARE(fs::ntfs::decodeRuns(reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size(), 0, 0x1000,
                                  out),
             valid);
    // For a refused list the result ends here; what the decoder left in the output is not checked.
    if (!valid)
        return;
    QStringList parts;
    for (const fs::ntfs::Run &run : out)
        parts << QStringLiteral("%1:%2+%3")
                     .arg(run.vcn)
                     .arg(run.sparse ? QStringLiteral("hole") : QString::number(run.lcn))
                     .arg(run.length);
    QCOMPARE(parts.join(QLatin1Char(' ')), runs);
}

namespace {

using test::CliRun;

CliRun runCli(const QStringList &args) {
    return test::runQuenraCli(args);
}

} // namespace

// A name that still points at a folder's record after the record was reused is not its child.
void TestNtfsTable::staleParent() {
    // Builds a folder with two files and changes the parent reference of one, so that it names the
    // right record but the wrong use of it. The table must then drop that file from counts, sizes
    // and listings and report it as an orphan.
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    Image image(16, 4096);
    QVERIFY(image.made());
    QVERIFY(image.mountIt(false));
    QVERIFY(QDir().mkpath(image.mount() + QStringLiteral("/d")));
    writeFile(image.mount() + QStringLiteral("/d/stale.bin"), 5000);
    writeFile(image.mount() + QStringLiteral("/d/kept.bin"), 7000);
    QVERIFY(image.unmount());

    QFile file(image.image());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const QString name = QStringLiteral("stale.bin");
    const QByteArray utf16(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
    // The name is stored in the file's record and in its folder's index: the record's copy
    // follows its attribute header, 0x42 bytes into the value.
    qint64 at = -1;
    // Goes through each occurrence of the name in the image. An occurrence counts when a resident
    // attribute header of 0x18 bytes with type 0x30 stands right before the value; the copy in the
    // folder's index has no such header.
    for (qint64 from = 0; (from = bytes.indexOf(utf16, from)) >= 0; ++from) {
        const qint64 value = from - 0x42;
        if (value >= 0x18 && bytes.mid(value - 0x18, 4) == QByteArray("\x30\0\0\0", 4)) {
            at = value;
            break;
        }
    }
    QVERIFY(at > 0);
    // The last two bytes of each sector hold the record's check value. A change there would tear
    // the record, and the test would see a skipped record instead of an orphan.
    QVERIFY((at + 6) % 512 < 510); // not where a fix-up goes
    // A parent reference has eight bytes: six for the record number and two for the sequence
    // number, which grows when a record is reused. Raising it by one makes the reference disagree
    // with the folder's record.
    bytes[at + 6] = char(bytes[at + 6] + 1); // the parent's sequence number
    file.seek(0);
    file.write(bytes);
    file.close();

    std::string error;
    auto source = fs::ntfs::openImage(image.image().toStdString(), &error);
    QVERIFY(source);
    VolumeTable table;
    QVERIFY2(table.read(*source, error), error.c_str());
    QCOMPARE(table.files, 1u);
    QCOMPARE(table.orphans, 1u);
    // Just kept.bin counts; the 5000 bytes of stale.bin are absent from the total.
    QCOMPARE(table.totalLength, 7000u);
    const QList<StorageItem> items = hotspotsFromTable(table, QString(), QLatin1Char('/'));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].children.size(), 1);
    QCOMPARE(items[0].children[0].name, QStringLiteral("kept.bin"));
}

// Images kept by a run on Linux (QUENRA_NTFS_KEEP) with the totals of their walk there.
void TestNtfsTable::keptImages() {
    // Needs neither mkntfs nor a mount, just the folder of images and their .expect files, so the
    // reader can be tested on systems where no image can be made.
    const QString folder = qEnvironmentVariable("QUENRA_NTFS_IMAGES");
    if (folder.isEmpty())
        QSKIP("QUENRA_NTFS_IMAGES names no folder of kept images");
    const QStringList images = QDir(folder).entryList({QStringLiteral("*.img")});
    QVERIFY(!images.isEmpty());
    for (const QString &name : images) {
        const QString stem = folder + QLatin1Char('/') + name.chopped(4);
        QFile expect(stem + QStringLiteral(".expect"));
        QVERIFY(expect.open(QIODevice::ReadOnly));
        std::string error;
        // The path is built from UTF-16 because a narrow string would be read in the local code
        // page on Windows and could lose characters.
        auto source = fs::ntfs::openImage(std::filesystem::path((stem + QStringLiteral(".img")).toStdU16String()), &error);
        QVERIFY2(source, error.c_str());
        VolumeTable table;
        QVERIFY2(table.read(*source, error), error.c_str());
        // The same four numbers in the same order as matchesTheWalk() wrote them, compared as
        // text.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(table.files).arg(table.folders).arg(table.totalLength).arg(table.totalAllocated),
                 QString::fromUtf8(expect.readAll()));
        auto again = fs::ntfs::openImage(std::filesystem::path((stem + QStringLiteral(".img")).toStdU16String()), &error);
        VolumeTable parallel;
        QVERIFY2(parallel.read(*again, error, nullptr, 3), error.c_str());
        QVERIFY(tableText(parallel) == tableText(table));
    }
}

// Checks the command line against numbers worked out from the files written here: 123 files in two
// folders, once as JSON and once as plain text, and then the listings of single folders taken from
// the table.
void TestNtfsTable::cliVerb() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    Image image(16, 4096);
    QVERIFY(image.made());
    QVERIFY(image.mountIt(false));
    QVERIFY(QDir().mkpath(image.mount() + QStringLiteral("/src/deep")));
    writeFile(image.mount() + QStringLiteral("/src/deep/a.bin"), 300000);
    writeFile(image.mount() + QStringLiteral("/src/b.txt"), 5000);
    writeFile(image.mount() + QStringLiteral("/top.iso"), 70000);
    for (int i = 0; i < 120; ++i)
        writeFile(image.mount() + QStringLiteral("/src/f%1").arg(i), 2000 + i);
    QVERIFY(image.unmount());

    const CliRun run = runCli({QStringLiteral("ntfs"), image.image(), QStringLiteral("--json")});
    QCOMPARE(run.status, 0);
    const Json doc = Json::parse(run.out.toStdString());
    QCOMPARE(doc["totalFiles"].get<int>(), 123);
    QCOMPARE(doc["totalFolders"].get<int>(), 2);
    qint64 lengths = 300000 + 5000 + 70000;
    for (int i = 0; i < 120; ++i)
        lengths += 2000 + i;
    QCOMPARE(doc["totalBytes"].get<qint64>(), lengths);
    // The volume's own files are reported separately; the exact total above shows that they are
    // not part of the user's bytes.
    QVERIFY(doc["metadataBytes"].get<qint64>() > 0);
    // Rounds up to whole clusters: 300000 bytes take 74 clusters, 70000 take 18 and 5000 take two.
    // Each of the 120 small files, at most 2119 bytes, takes one.
    const auto clusters = [](qint64 length) { return (length + 4095) / 4096 * 4096; };
    QCOMPARE(doc["allocatedBytes"].get<qint64>(), clusters(300000) + clusters(5000) + clusters(70000) + 120 * 4096);
    QCOMPARE(doc["hotspots"].size(), std::size_t(2));
    QCOMPARE(doc["hotspots"][0]["path"].get<std::string>(), std::string("/src"));
    QCOMPARE(doc["hotspots"][0]["isDirectory"].get<bool>(), true);
    QCOMPARE(doc["hotspots"][1]["name"].get<std::string>(), std::string("top.iso"));
    // At most a hundred, largest first.
    QCOMPARE(doc["largest"].size(), std::size_t(100));
    QCOMPARE(doc["largest"][0]["path"].get<std::string>(), std::string("/src/deep/a.bin"));
    QCOMPARE(doc["largest"][0]["extension"].get<std::string>(), std::string(".bin"));
    // The three larger files hold places 0 to 2, and f119 with 2119 bytes holds place 3. Place 99
    // is 96 steps further down, so 2119 - 96 = 2023 bytes.
    QCOMPARE(doc["largest"][99]["sizeBytes"].get<int>(), 2000 + 120 - 97); // after the three larger ones

    // The listings of a folder of the volume, read from its table.
    const CliRun spots = runCli({QStringLiteral("hotspots"), QStringLiteral("/SRC"), QStringLiteral("--from-ntfs"),
                                 image.image(), QStringLiteral("--json")});
    QCOMPARE(spots.status, 0);
    const Json listed = Json::parse(spots.out.toStdString());
    // The folder has 122 entries: deep, b.txt and the 120 small files. The listing stops at 60. It
    // was asked for as /SRC, yet the paths come back spelled as on the volume.
    QCOMPARE(listed.size(), std::size_t(60));
    QCOMPARE(listed[0]["path"].get<std::string>(), std::string("/src/deep"));
    QCOMPARE(listed[0]["size"].get<int>(), 300000);
    QCOMPARE(listed[1]["path"].get<std::string>(), std::string("/src/b.txt"));
    const CliRun big = runCli({QStringLiteral("large"), QStringLiteral("/src/deep"), QStringLiteral("--min-mb"),
                               QStringLiteral("0"), QStringLiteral("--from-ntfs"), image.image(), QStringLiteral("--json")});
    QCOMPARE(big.status, 0);
    const Json files = Json::parse(big.out.toStdString());
    QCOMPARE(files.size(), std::size_t(1));
    QCOMPARE(files[0]["path"].get<std::string>(), std::string("/src/deep/a.bin"));
    const CliRun none = runCli({QStringLiteral("hotspots"), QStringLiteral("/nowhere"), QStringLiteral("--from-ntfs"),
                                image.image(), QStringLiteral("--json")});
    // A folder the table does not hold ends with status 2 and a message, not with an empty list
    // that could pass for an empty folder.
    QCOMPARE(none.status, 2);
    QVERIFY(none.err.contains("not a folder of the volume"));

    const CliRun table = runCli({QStringLiteral("ntfs"), image.image()});
    QCOMPARE(table.status, 0);
    QVERIFY(table.out.contains("123 files, 2 folders"));
}

void TestNtfsTable::cliErrors_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Status 2 stands for a source that does not exist, status 1 for one that was opened but holds
    // no NTFS volume.
    QTest::newRow("missing") << QByteArray() << 2 << QStringLiteral("not a drive or an image file");
    QTest::newRow("not NTFS") << QByteArray(4096, 'z') << 1 << QStringLiteral("not an NTFS volume");
}

void TestNtfsTable::cliErrors() {
    QFETCH(QByteArray, content);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("source.img"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const CliRun run = runCli({QStringLiteral("ntfs"), path, QStringLiteral("--json")});
    QCOMPARE(run.status, status);
    // Even with --json nothing goes to standard output on failure, so a script never receives half
    // a document. The message goes to standard error with the program's prefix.
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith("quenra-cli: ") && QString::fromUtf8(run.err).contains(message), run.err.constData());
}

// Which source an analysis takes: the table when the folder lies on a volume that can be read,
// the walk otherwise, saying why where a table was considered. Both give the same listing.
void TestNtfsTable::tableOrWalk_data() {
    QTest::addColumn<QString>("access"); // how the volume is found
    QTest::addColumn<QString>("below");  // the folder analysed, below the mount
    QTest::addColumn<bool>("fromTable");
    QTest::addColumn<bool>("rightsMissing");
    QTest::addColumn<QString>("problem"); // part of what is said about the walk

    QTest::newRow("the volume's root") << "image" << "" << true << false << "";
    QTest::newRow("a folder below it, named in another case") << "image" << "/SRC/Deep" << true << false << "";
    // The second image is a fresh volume without /src, so the table can be read but cannot answer,
    // and the walk steps in with an explanation.
    QTest::newRow("a folder the table does not hold") << "other image" << "/src" << false << false
                                                     << "not in the drive's file table";
    QTest::newRow("not an NTFS image") << "garbage" << "" << false << false << "not an NTFS volume";
    // The folder lies outside the mounted volume, so no table was ever considered and no problem
    // is reported.
    QTest::newRow("outside the volume") << "image elsewhere" << "" << false << false << "";
    QTest::newRow("rights missing") << "no rights" << "/src" << false << true << "administrator";
}

void TestNtfsTable::tableOrWalk() {
    QFETCH(QString, access);
    QFETCH(QString, below);
    QFETCH(bool, fromTable);
    QFETCH(bool, rightsMissing);
    QFETCH(QString, problem);
    // The row without rights works on a plain temporary folder and therefore runs even where
    // images cannot be mounted.
    if (access != u"no rights" && !m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));

    QTemporaryDir plain;
    QString mount = plain.path();
    std::unique_ptr<Image> image;
    std::unique_ptr<Image> other;
    if (access == u"no rights") {
        fillSmallVolume(mount);
    } else {
        image = std::make_unique<Image>(16);
        QVERIFY(image->made());
        QVERIFY(image->mountIt(false));
        fillSmallVolume(image->mount());
        QVERIFY(image->unmount());
        // Mounted again while the image file is read directly: the walk needs the mount and the
        // table needs the file, and read-only keeps both views the same.
        QVERIFY(image->mountIt(true));
        mount = image->mount();
    }
    // The case of a path as typed, the walk's path as the disk has it.
    const QString folder = mount + below;
    // The mount distinguishes upper and lower case on Linux, so the walk would not find /SRC/Deep.
    // The analysis gets the path as typed and has to find the folder in the table regardless.
    const QString walkedFolder = mount + below.toLower();

    VolumeAccess volume;
    if (access == u"image") {
        volume = imageVolume(image->image(), mount, folder);
    } else if (access == u"other image") {
        other = std::make_unique<Image>(8);
        QVERIFY(other->made());
        volume = imageVolume(other->image(), mount, folder);
    } else if (access == u"garbage") {
        QFile junk(plain.filePath(QStringLiteral("junk.img")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(1 << 16, 'z'));
        junk.close();
        volume = imageVolume(junk.fileName(), mount, folder);
    } else if (access == u"image elsewhere") {
        // The volume is said to be mounted at src/deep while the folder analysed lies above it, so
        // imageVolume() must return no source.
        volume = imageVolume(image->image(), mount + QStringLiteral("/src/deep"), mount);
        QVERIFY(!volume.source);
    } else {
        // Built by hand as the finder would report it: no source, the rights flag and a sentence
        // for the user.
        volume.rightsMissing = true;
        volume.problem = QStringLiteral("reading the drive's file table needs administrator rights");
    }

    ScannerService scanner;
    StorageAnalysis analysis = analyseStorage(scanner, volume, folder);
    QCOMPARE(analysis.source.fromTable, fromTable);
    QCOMPARE(analysis.source.rightsMissing, rightsMissing);
    if (problem.isEmpty())
        QVERIFY2(analysis.source.problem.isEmpty(), qPrintable(analysis.source.problem));
    else
        QVERIFY2(analysis.source.problem.contains(problem), qPrintable(analysis.source.problem));
    // The note about the table and its reading time must appear exactly when the table was used,
    // so the match is compared with the row's expectation in both directions.
    QVERIFY(QRegularExpression(QStringLiteral("^Read from the drive's file table in \\d+\\.\\d\\d? s$"))
                .match(analysis.source.note())
                .hasMatch() == fromTable);

    StorageItem whole;
    // Also fetches the totals of the folder itself, which are compared with the analysis below.
    QList<StorageItem> walked = scanner.getStorageHotspots(walkedFolder, nullptr, &whole);
    QVERIFY(!walked.isEmpty());
    sortForCompare(walked);
    sortForCompare(analysis.items);
    if (analysis.items != walked)
        qWarning().noquote() << "analysis:\n" << describe(analysis.items) << "\nwalk:\n" << describe(walked);
    QVERIFY(analysis.items == walked);
    QCOMPARE(analysis.whole.size, whole.size);
    QCOMPARE(analysis.whole.allocatedBytes, whole.allocatedBytes);
    QCOMPARE(analysis.whole.entryCount, whole.entryCount);
    // The two paths may differ in case, because one was typed and the other is the disk's
    // spelling.
    QCOMPARE(analysis.whole.path.toLower(), walkedFolder.toLower());

    // The largest files follow the same choice.
    QList<LargeFileItem> largest;
    ListingSource how;
    // The return value tells whether the table delivered the list. When it is false the caller has
    // to walk, and the rights flag is still passed on.
    QCOMPARE(largestFromVolume(volume, nullptr, 0, 100, largest, how), fromTable);
    QCOMPARE(how.rightsMissing, rightsMissing);
    if (fromTable) {
        QStringList paths;
        for (const LargeFileItem &item : largest)
            paths << item.path.toLower();
        QCOMPARE(paths.first(), (mount + QStringLiteral("/src/deep/a.bin")).toLower());
        // The root holds the 93 files of the small volume, and /src/deep holds a.bin alone. That
        // file is the largest in both cases, so it comes first either way.
        QCOMPARE(paths.size(), below.isEmpty() ? 93 : 1);
    }
}

// Storage and Large Files in the hub read the table through the hub's finder and say so.
void TestNtfsTable::hubScreensReadTheTable() {
    // Runs both screens twice in the same hub, first with a finder that leads to the image and
    // then without one, and compares the results. Both scans run in the background, so each result
    // is waited for with the event loop running.
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    Image image(16);
    QVERIFY(image.made());
    QVERIFY(image.mountIt(false));
    fillSmallVolume(image.mount());
    QVERIFY(image.unmount());
    QVERIFY(image.mountIt(true));
    const QString mount = image.mount();

    HubFixture fx;
    QCOMPARE(fx.open(), QString());
    AppProvider &hub = *fx.hub;
    // The finder holds a reference to the image. The image is declared before the fixture and so
    // outlives the hub that calls it.
    hub.volumeFinder = [&image, mount](const QString &folder) { return imageVolume(image.image(), mount, folder); };
    hub.startStorageScan(mount);
    QTRY_VERIFY_WITH_TIMEOUT(hub.storageScanState == ScanState::done, 30000);
    QVERIFY(hub.storageSource.fromTable);
    // A copy, because the second scan replaces the hub's list.
    QList<StorageItem> fromTable = hub.storageItems;
    // The two entries at the top are src and top.iso.
    QCOMPARE(hub.storageWhole.entryCount, 2);

    hub.startLargeFileScan(mount, 0);
    QTRY_VERIFY_WITH_TIMEOUT(hub.largeFileScanState == ScanState::done, 30000);
    QVERIFY(hub.largeFileSource.fromTable);
    QCOMPARE(hub.largeFiles.size(), 93);
    const QList<LargeFileItem> tableFiles = hub.largeFiles;

    // Without a volume, the same screens walk, and find the same.
    hub.volumeFinder = nullptr;
    hub.startStorageScan(mount);
    QTRY_VERIFY_WITH_TIMEOUT(hub.storageScanState == ScanState::done && !hub.storageItems.isEmpty(), 30000);
    QVERIFY(!hub.storageSource.fromTable);
    QList<StorageItem> walked = hub.storageItems;
    sortForCompare(walked);
    sortForCompare(fromTable);
    QVERIFY(walked == fromTable);
    hub.largeFiles.clear(); // the run clears them only once it starts
    hub.startLargeFileScan(mount, 0);
    // The state may still read done from the first run, so the wait also asks for all 93 files,
    // which the cleared list cannot supply before the new scan has delivered.
    QTRY_VERIFY_WITH_TIMEOUT(hub.largeFileScanState == ScanState::done && hub.largeFiles.size() == 93, 30000);
    QVERIFY(!hub.largeFileSource.fromTable);
    // The three largest files, of 300000, 70000 and 5000 bytes, must come in the same order from
    // both sources.
    for (qsizetype i = 0; i < 3; ++i)
        QCOMPARE(hub.largeFiles[i].path, tableFiles[i].path);
}

QTEST_GUILESS_MAIN(TestNtfsTable)
#include "tst_ntfs_table.moc"
