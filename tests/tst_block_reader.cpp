#include "duplicates/block_reader.h"
#include "fs/qt_path.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace quenra;

Q_DECLARE_METATYPE(quenra::BlockReader::Mode)

namespace {

// One file of the fixture and what a read of it must give.
struct Case {
    QString name; // inside the fixture; a missing or folder name on purpose
    qint64 offset;
    qint64 length;
    qint64 expectedGot; // -1: the read fails
    qint64 contentFrom; // where the expected bytes start in the file's noise
};

constexpr qint64 kSize = 10000;

} // namespace

class TestBlockReader : public QObject {
    Q_OBJECT

private slots:
    void readsEveryKindOfBlock_data() {
        QTest::addColumn<BlockReader::Mode>("mode");
        QTest::newRow("one file after another") << BlockReader::Mode::Plain;
#ifndef Q_OS_WIN // Windows reads files one by one: there is no batched path to check
        QTest::newRow("batches") << BlockReader::Mode::Best;
        // Every read the ring fails is done again the plain way: nothing may be lost.
        QTest::newRow("ring that cannot open") << BlockReader::Mode::BrokenRing;
#endif
    }

    // The same batch twice, with failures among the reads: the second time shows that a failed
    // open or read leaves nothing behind that spoils the next batch.
    void readsEveryKindOfBlock() {
        QFETCH(BlockReader::Mode, mode);
        BlockReader reader(mode);
        if (mode != BlockReader::Mode::Plain && !reader.batched())
            QSKIP("this system does not offer batched reads");

        QTemporaryDir tmp;
        const QByteArray content = test::noise(kSize, 3);
        test::writeFile(tmp.filePath("data"), content);
        test::writeFile(tmp.filePath("empty"), QByteArray());
        QVERIFY(QDir(tmp.path()).mkdir("folder"));
        const std::vector<Case> cases = {
            {"data", 0, 4096, 4096, 0},                       // the first block
            {"data", kSize - 4096, 4097, 4096, kSize - 4096}, // the last, one byte more asked
            {"data", 5000, 100, 100, 5000},                   // from the middle
            {"data", 0, kSize + 1, kSize, 0},                 // the whole file at once
            {"data", kSize + 50, 10, 0, 0},                   // past the end
            {"empty", 0, 1, 0, 0},
            {"missing", 0, 10, -1, 0},
            {"folder", 0, 10, -1, 0},
        };

        std::vector<fs::NativeString> paths;
        for (const Case &c : cases)
            paths.push_back(fs::toNative(tmp.filePath(c.name)));
        std::vector<QByteArray> room(BlockReader::kBatch, QByteArray(kSize + 1, '\0'));
        for (int round = 0; round < 2; ++round) {
            std::vector<BlockRead> batch(BlockReader::kBatch);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const Case &c = cases[i % cases.size()];
                batch[i] = {paths[i % cases.size()].c_str(), c.offset, c.length, room[i].data()};
            }
            reader.read(batch);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const Case &c = cases[i % cases.size()];
                const QByteArray label = QStringLiteral("round %1, read %2 of %3 at %4")
                                             .arg(round)
                                             .arg(i)
                                             .arg(c.name)
                                             .arg(c.offset)
                                             .toUtf8();
                QVERIFY2(batch[i].got == c.expectedGot, label.constData());
                if (c.expectedGot > 0)
                    QVERIFY2(QByteArray(batch[i].into, c.expectedGot) ==
                                 content.mid(c.contentFrom, c.expectedGot),
                             label.constData());
            }
        }
        // A ring that read nothing the plain way could is given up; a working one is kept.
        QCOMPARE(reader.batched(), mode == BlockReader::Mode::Best);
    }

    // A candidate can become something else between the walk and the read. None of it may be
    // read as the listed file, and a FIFO must not make the read wait for a writer.
    void swappedFileIsNotRead_data() {
        QTest::addColumn<BlockReader::Mode>("mode");
        QTest::addColumn<QString>("swap");
        QTest::addColumn<qint64>("expectedGot");
#ifndef Q_OS_WIN // no FIFOs in a Windows file system
        QTest::newRow("one by one: FIFO") << BlockReader::Mode::Plain << "fifo" << qint64(-1);
#endif
        QTest::newRow("one by one: link to a file") << BlockReader::Mode::Plain << "link" << qint64(-1);
        QTest::newRow("one by one: other size") << BlockReader::Mode::Plain << "grown" << qint64(-1);
        // The ring cannot look at what it opened; an empty read drops the file all the same.
#ifndef Q_OS_WIN // no FIFOs in a Windows file system, and no batched reads
        QTest::newRow("batches: FIFO") << BlockReader::Mode::Best << "fifo" << qint64(0);
        QTest::newRow("batches: link to a file") << BlockReader::Mode::Best << "link" << qint64(-1);
#endif
    }
    void swappedFileIsNotRead() {
        QFETCH(BlockReader::Mode, mode);
        QFETCH(QString, swap);
        QFETCH(qint64, expectedGot);
        BlockReader reader(mode);
        if (mode != BlockReader::Mode::Plain && !reader.batched())
            QSKIP("this system does not offer batched reads");
        constexpr qint64 kListed = 100;
        QTemporaryDir tmp;
        const QString path = tmp.filePath("candidate");
        if (swap == "fifo") {
#ifndef Q_OS_WIN
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        } else if (swap == "link") {
            test::writeFile(tmp.filePath("elsewhere"), test::noise(kListed, 5));
            QVERIFY(QFile::link(tmp.filePath("elsewhere"), path));
        } else {
            test::writeFile(path, test::noise(2 * kListed, 5));
        }
        const fs::NativeString native = fs::toNative(path);
        QByteArray room(kListed + 1, '\0');
        // As the search asks for a block that ends the file: one byte more.
        BlockRead read{native.c_str(), 0, swap == "grown" ? kListed / 2 : kListed + 1, room.data(), kListed};
        QFuture<void> done = QtConcurrent::run([&] { reader.read(std::span(&read, 1)); });
        const bool finished = QTest::qWaitFor([&] { return done.isFinished(); }, 20000);
        if (!finished) {
#ifndef Q_OS_WIN
            // Free the stuck read before failing: a writer that comes and goes ends it.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
#endif
            done.waitForFinished();
        }
        QVERIFY2(finished, "the read waited on a FIFO");
        QCOMPARE(read.got, expectedGot);
    }

    // Nothing may stay open after a batch: the process's own descriptors are never used up by
    // it, whichever way it reads.
    void leavesNoFileOpen() {
        QTemporaryDir tmp;
        test::writeFile(tmp.filePath("data"), test::noise(100, 4));
        const fs::NativeString path = fs::toNative(tmp.filePath("data"));
#ifdef _WIN32
        // Every open file is a handle of the process.
        const auto openCount = [] {
            DWORD handles = 0;
            ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
            return qsizetype(handles);
        };
#else
        const auto openCount = [] {
            return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size();
        };
        if (!QDir("/proc/self/fd").exists())
            QSKIP("no list of open descriptors here");
#endif
        for (const auto mode : {BlockReader::Mode::Plain, BlockReader::Mode::Best}) {
            BlockReader reader(mode);
            char room[BlockReader::kBatch][16];
            std::vector<BlockRead> batch(BlockReader::kBatch);
            for (std::size_t i = 0; i < batch.size(); ++i)
                batch[i] = {path.c_str(), 0, 16, room[i]};
            reader.read(batch); // sets up what the reader needs
            const qsizetype before = openCount();
#ifdef _WIN32
            if (before == 0)
                QSKIP("wine: GetProcessHandleCount counts no handles");
#endif
            QVERIFY(before > 0); // the count is read at all
            for (int round = 0; round < 20; ++round)
                reader.read(batch);
            QCOMPARE(openCount(), before);
            QCOMPARE(batch.back().got, 16);
        }
    }
};

QTEST_GUILESS_MAIN(TestBlockReader)
#include "tst_block_reader.moc"
