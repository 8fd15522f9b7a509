/*
 * Checks MD5 hashing at three levels against published digests and Qt's own hash: the one-message
 * Md5, the Md5Lanes kernel that advances several messages together, and md5Files, which pulls file
 * jobs from a callback. Kernel tests follow one order: start a lane, compress whole 64-byte blocks
 * through an array of pointers with one entry per lane, then finish with the tail and the full
 * message length. A null pointer leaves that lane out of a run. File tests hand out jobs through a
 * shared queue, and read digests and counters after md5Files has returned. Contents and random
 * choices come from fixed seeds, so a failure can be repeated.
 */
#include "duplicates/md5.h"
#include "duplicates/md5_files.h"
#include "duplicates/md5_lanes.h"
#include "fs/qt_path.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace quenra;

// Test data columns carry values through Qt's meta-type system, so the enum is declared to it
// here, at global scope and with its full name as the macro needs.
Q_DECLARE_METATYPE(quenra::Md5Lanes::Path)

namespace {

using test::noise;

QByteArray qtMd5(const QByteArray &content) {
    return QCryptographicHash::hash(content, QCryptographicHash::Md5);
}

QByteArray bytesOf(const Md5Digest &digest) {
    return QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size()));
}

// The pointer is valid while the array lives unchanged. An offset equal to the size is allowed,
// and is what an empty tail gives: a 128-byte message has its tail at 128, with length 0.
const std::uint8_t *bytesAt(const QByteArray &content, qsizetype at) {
    return reinterpret_cast<const std::uint8_t *>(content.constData()) + at;
}

// One row per way of running the blocks; a path the processor lacks is skipped, not passed.
void addPathRows() {
    QTest::addColumn<Md5Lanes::Path>("path");
    // A kernel asked for a path the processor lacks reports a different one from path(), which is
    // how the tests using these rows know to skip.
    for (Md5Lanes::Path path : {Md5Lanes::Path::Scalar, Md5Lanes::Path::Avx2, Md5Lanes::Path::Avx512})
        QTest::newRow(Md5Lanes::pathName(path)) << path;
}

// A macro rather than a function, because QSKIP has to return from the test itself and the kernel
// has to stay in its scope. It also declares a local named path, so a test can use it once and
// must not declare that name again.
#define QUENRA_KERNEL_FOR_ROW(kernel)                                                                        \
    QFETCH(Md5Lanes::Path, path);                                                                            \
    Md5Lanes kernel(path);                                                                                   \
    if (kernel.path() != path)                                                                               \
        QSKIP("this processor lacks the path");

// The lengths around the block and padding edges, and some long ones.
const qint64 kLengths[] = {0,   1,   55,  56,  57,   63,   64,        65,    119,
                           120, 127, 128, 129, 1000, 4095, 65536 + 7, 100003};

// An expectedSize of -1 accepts whatever length is found. Where digestWanted is false, the job
// must end with no digest.
struct FileCase {
    QString name;
    QByteArray content;
    qint64 expectedSize;
    bool digestWanted;
};

// A shared job list for md5Files, handed out under a lock so that several threads can take from it.
class JobQueue {
public:
    // Holds a reference and hands out pointers into the vector, so the vector must outlive the
    // queue and must not grow while jobs are in use.
    explicit JobQueue(std::vector<Md5FileJob> &jobs) : m_jobs(jobs) {}
    // Null means the list is used up. The index stays at the size from then on, so further calls,
    // from one thread or several, keep getting null.
    Md5FileJob *next() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_at < m_jobs.size() ? &m_jobs[m_at++] : nullptr;
    }
    // Reads the index without the lock, so call it once no thread is still taking jobs, as the
    // tests do after md5Files returns.
    std::size_t handedOut() const { return m_at; }

private:
    std::vector<Md5FileJob> &m_jobs;
    std::mutex m_mutex;
    std::size_t m_at = 0;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data runs before its namesake and
// supplies the rows, and the namesake then runs once per row.
class TestMd5Lanes : public QObject {
    Q_OBJECT

private slots:
    void rfcVectors_data();
    void rfcVectors();
    void lanesMatchQt_data() { addPathRows(); }
    void lanesMatchQt();
    void idleLaneKeepsItsMessage_data() { addPathRows(); }
    void idleLaneKeepsItsMessage();
    void md5InPieces_data();
    void md5InPieces();
    void filesInLanes_data() { addPathRows(); }
    void filesInLanes();
    void filesFromSeveralThreads();
    void longerFileIsNotReadToTheEnd();
    void cancelStopsTakingJobs();
};

void TestMd5Lanes::rfcVectors_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("hex");
    // The test suite of RFC 1321, appendix A.5.
    QTest::newRow("empty") << QByteArray() << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("message digest") << QByteArray("message digest")
                                    << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    // These 62 bytes leave no room in their block for the padding byte and the 8-byte length (62 +
    // 1 + 8 = 71), so the padding spills into a second block.
    QTest::newRow("alphanumeric") << QByteArray(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                  << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
    // At 80 bytes this is the one vector with a whole block: 80 / 64 gives 1 for compress, and 16
    // bytes are left for finish.
    QTest::newRow("digits") << QByteArray("1234567890").repeated(8)
                            << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
}

// Every path, in every lane at once, and the single-message Md5 give the published digests.
void TestMd5Lanes::rfcVectors() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, hex);
    Md5 single;
    single.add(message.constData(), std::size_t(message.size()));
    QCOMPARE(bytesOf(single.result()).toHex(), hex);

    // No skip here: where a path is lacking, the kernel that was built instead is tested. The
    // failure text therefore names kernel.path(), not the path asked for.
    for (Md5Lanes::Path path : {Md5Lanes::Path::Scalar, Md5Lanes::Path::Avx2, Md5Lanes::Path::Avx512}) {
        Md5Lanes kernel(path);
        const std::uint8_t *blocks[Md5Lanes::kMaxLanes] = {};
        const std::size_t whole = std::size_t(message.size()) / 64;
        for (int lane = 0; lane < kernel.lanes(); ++lane) {
            kernel.start(lane);
            blocks[lane] = bytesAt(message, 0);
        }
        // For messages under 64 bytes the count is 0, and the run must leave the lanes as start
        // set them.
        kernel.compress(blocks, whole);
        for (int lane = 0; lane < kernel.lanes(); ++lane) {
            // The last argument is the length of the whole message, not of the tail, because MD5
            // padding records the total.
            const Md5Digest digest =
                kernel.finish(lane, bytesAt(message, qsizetype(whole * 64)),
                              std::size_t(message.size()) - whole * 64, std::uint64_t(message.size()));
            QVERIFY2(
                bytesOf(digest).toHex() == hex,
                qPrintable(QStringLiteral("%1 lane %2").arg(Md5Lanes::pathName(kernel.path())).arg(lane)));
        }
    }
}

// Messages of different lengths in every lane, fed in uneven runs of blocks with lanes sitting
// some runs out and messages ending at different times, each digest as Qt's.
void TestMd5Lanes::lanesMatchQt() {
    QUENRA_KERNEL_FOR_ROW(kernel)
    const int lanes = kernel.lanes();
    constexpr int kLengthCount = int(std::size(kLengths));
    // The fixed seed gives the same runs, pauses and endings each time.
    QRandomGenerator gen(7);
    // Enough rounds that every length visits every lane.
    for (int round = 0; round < kLengthCount; ++round) {
        std::vector<QByteArray> messages(static_cast<std::size_t>(lanes));
        std::vector<std::size_t> done(std::size_t(lanes), 0);
        std::vector<bool> finished(std::size_t(lanes), false);
        for (int lane = 0; lane < lanes; ++lane) {
            // The length index shifts by one per lane and per round: round 2, lane 3 takes entry
            // 5, which is 63 bytes, with noise seed 203.
            messages[std::size_t(lane)] =
                noise(kLengths[(round + lane) % kLengthCount], quint32(round * 100 + lane));
            kernel.start(lane);
        }
        int left = lanes;
        while (left > 0) {
            // The upper bound is exclusive, so a run takes 1 to 40 blocks.
            const std::size_t count = 1 + gen.bounded(40);
            // Fresh nulls for each run: a lane that takes the continue below sits the run out
            // because its entry was never set.
            const std::uint8_t *blocks[Md5Lanes::kMaxLanes] = {};
            for (int lane = 0; lane < lanes; ++lane) {
                const std::size_t l = std::size_t(lane);
                if (finished[l])
                    continue;
                const std::size_t remaining = std::size_t(messages[l].size()) - done[l];
                // A lane pauses when it cannot fill the run, and otherwise one time in four. One
                // that cannot fill it then ends on a coin toss, so the tail given to finish may
                // hold many blocks: 2000 bytes left in a run of 40 blocks is 31 blocks and 16
                // bytes. A lane with nothing left can never fill a run, so it ends sooner or later
                // and the loop stops.
                if (remaining < count * 64 || gen.bounded(4) == 0) {
                    // Ends here when fewer blocks remain than this run takes, any tail length.
                    if (remaining < count * 64 && gen.bounded(2) == 0) {
                        const Md5Digest digest = kernel.finish(lane, bytesAt(messages[l], qsizetype(done[l])),
                                                               remaining, std::uint64_t(messages[l].size()));
                        QCOMPARE(bytesOf(digest).toHex(), qtMd5(messages[l]).toHex());
                        finished[l] = true;
                        --left;
                    }
                    continue;
                }
                blocks[lane] = bytesAt(messages[l], qsizetype(done[l]));
                done[l] += count * 64;
            }
            // Runs even when the last lane has just finished, so the kernel must also accept a run
            // in which no lane takes part.
            kernel.compress(blocks, count);
        }
    }
}

// A lane left out of runs keeps its half-hashed message, whatever the others do meanwhile.
void TestMd5Lanes::idleLaneKeepsItsMessage() {
    QUENRA_KERNEL_FOR_ROW(kernel)
    const QByteArray kept = noise(64 * 3 + 10, 1);
    // 50 whole blocks with no tail. The kept message is 202 bytes: three blocks and a tail of 10.
    const QByteArray busy = noise(64 * 50, 2);
    for (int idle = 0; idle < kernel.lanes(); ++idle) {
        for (int lane = 0; lane < kernel.lanes(); ++lane)
            kernel.start(lane);
        const std::uint8_t *blocks[Md5Lanes::kMaxLanes] = {};
        // The kept lane alone takes bytes 0 to 127, while the others wait in their start state.
        blocks[idle] = bytesAt(kept, 0);
        kernel.compress(blocks, 2);
        for (int lane = 0; lane < kernel.lanes(); ++lane)
            blocks[lane] = lane == idle ? nullptr : bytesAt(busy, 0);
        kernel.compress(blocks, 50);
        // The kept lane goes on with its third block, at 128, after sitting out 50 blocks. Its
        // tail starts at 192.
        blocks[idle] = bytesAt(kept, 128);
        for (int lane = 0; lane < kernel.lanes(); ++lane)
            if (lane != idle)
                blocks[lane] = nullptr;
        kernel.compress(blocks, 1);
        const Md5Digest digest = kernel.finish(idle, bytesAt(kept, 192), std::size_t(kept.size() - 192),
                                               std::uint64_t(kept.size()));
        QCOMPARE(bytesOf(digest).toHex(), qtMd5(kept).toHex());
        if (kernel.lanes() > 1) {
            const int other = (idle + 1) % kernel.lanes();
            // Nothing is left over after 50 blocks, so the tail is null with length 0 and finish
            // adds just the padding. This lane sat out one run before its blocks and one after, so
            // its digest checks both pauses. A one-lane kernel has no such neighbour.
            QCOMPARE(bytesOf(kernel.finish(other, nullptr, 0, std::uint64_t(busy.size()))).toHex(),
                     qtMd5(busy).toHex());
        }
    }
}

void TestMd5Lanes::md5InPieces_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("piece");
    // The loop makes no add call for this row, so it checks result() on an untouched Md5.
    QTest::newRow("empty") << qint64(0) << 1;
    QTest::newRow("bytes one by one") << qint64(200) << 1;
    // 7 does not divide 64, so the pieces meet the block edges at changing offsets. The rows of
    // 63, 64 and 65 fall just short of a block, on it and just past it.
    QTest::newRow("pieces of 7") << qint64(5000) << 7;
    QTest::newRow("pieces of 63") << qint64(5000) << 63;
    QTest::newRow("pieces of 64") << qint64(5000) << 64;
    QTest::newRow("pieces of 65") << qint64(5000) << 65;
    QTest::newRow("56 in one") << qint64(56) << 56;
    // Three pieces of 1 MiB, then a last one of 5 bytes.
    QTest::newRow("large pieces") << qint64(3 * 1024 * 1024 + 5) << 1024 * 1024;
}

void TestMd5Lanes::md5InPieces() {
    QFETCH(qint64, length);
    QFETCH(int, piece);
    const QByteArray message = noise(length, quint32(length));
    Md5 md5;
    for (qsizetype at = 0; at < message.size(); at += piece)
        md5.add(message.constData() + at, std::size_t(std::min<qsizetype>(piece, message.size() - at)));
    QCOMPARE(bytesOf(md5.result()).toHex(), qtMd5(message).toHex());
}

// More files than lanes, of mixed sizes, with the failures mixed in: each readable file of its
// expected size gets Qt's digest and alsoSee gets exactly its content; the rest get none.
void TestMd5Lanes::filesInLanes() {
    // Spelled out instead of using the macro, as no kernel is kept: a temporary one answers
    // whether the path exists, and md5Files is given the path.
    QFETCH(Md5Lanes::Path, path);
    if (Md5Lanes(path).path() != path)
        QSKIP("this processor lacks the path");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<FileCase> cases;
    int n = 0;
    for (qint64 size : kLengths)
        for (int copy = 0; copy < 2; ++copy, ++n)
            cases.push_back(
                {QStringLiteral("f%1").arg(n), noise(size + copy * 3, quint32(n)), size + copy * 3, true});
    cases.push_back({"big", noise(3 * 1024 * 1024 + 17, 99), 3 * 1024 * 1024 + 17, true});
    cases.push_back({"shorter than expected", noise(5000, 5), 5001, false});
    cases.push_back({"longer than expected", noise(5000, 6), 4999, false});
    cases.push_back({"empty but not expected so", QByteArray(), 1, false});
    cases.push_back({"any length", noise(777, 8), -1, true});
    for (const FileCase &c : cases)
        test::writeFile(dir.filePath(c.name), c.content);
    // Added after the files are written, so that nothing exists on disk under this name.
    cases.push_back({"missing", QByteArray(), 0, false});

    // The jobs keep bare pointers into these strings, so the vector is filled completely before
    // any c_str() is taken and must outlive the run.
    std::vector<fs::NativeString> paths;
    for (const FileCase &c : cases)
        paths.push_back(fs::toNative(dir.filePath(c.name)));
    std::vector<Md5FileJob> jobs(cases.size());
    std::vector<QByteArray> seen(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        jobs[i].path = paths[i].c_str();
        jobs[i].expectedSize = cases[i].expectedSize;
        // The index is captured by value because the callback runs after the loop has moved on.
        // Appending rebuilds the file from its chunks, so a lost, repeated or misordered chunk
        // shows in the comparison below.
        jobs[i].alsoSee = [&seen, i](const char *data, std::size_t length) {
            seen[i].append(data, qsizetype(length));
        };
        // A digest left from before must not survive a failure.
        jobs[i].digest = Md5Digest{};
    }
    JobQueue queue(jobs);
    md5Files([&] { return queue.next(); }, nullptr, path);

    // Files that fail must not end the run early: the whole list has been taken.
    QCOMPARE(queue.handedOut(), jobs.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FileCase &c = cases[i];
        if (!c.digestWanted) {
            QVERIFY2(!jobs[i].digest, qPrintable(c.name));
            continue;
        }
        QVERIFY2(jobs[i].digest, qPrintable(c.name));
        QCOMPARE(bytesOf(*jobs[i].digest).toHex(), qtMd5(c.content).toHex());
        QVERIFY2(seen[i] == c.content, qPrintable(c.name));
    }
}

// Two threads taking from one list hash every file once and right.
void TestMd5Lanes::filesFromSeveralThreads() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<QByteArray> contents;
    std::vector<fs::NativeString> paths;
    for (int i = 0; i < 60; ++i) {
        // Sizes run from 1000 to 242841 bytes, so files end at different times and none is empty.
        contents.push_back(noise(1000 + i * 4099, quint32(i)));
        test::writeFile(dir.filePath(QString::number(i)), contents.back());
        paths.push_back(fs::toNative(dir.filePath(QString::number(i))));
    }
    std::vector<Md5FileJob> jobs(paths.size());
    // Counts callback calls, not files. A file may arrive in several chunks, so the check below
    // asks for at least one call and not for exactly one.
    std::vector<std::atomic<int>> seenBy(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        jobs[i].path = paths[i].c_str();
        jobs[i].expectedSize = contents[i].size();
        jobs[i].alsoSee = [&seenBy, i](const char *, std::size_t) { seenBy[i].fetch_add(1); };
    }
    JobQueue queue(jobs);
    const auto next = [&] { return queue.next(); };
    std::thread other([&] { md5Files(next, nullptr); });
    md5Files(next, nullptr);
    // The other thread may still be writing digests after this one runs out of jobs, so the join
    // has to come before the checks.
    other.join();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        QVERIFY(jobs[i].digest);
        QCOMPARE(bytesOf(*jobs[i].digest).toHex(), qtMd5(contents[i]).toHex());
        QVERIFY(seenBy[i].load() > 0);
    }
}

// A file found longer than expected is given up without reading the rest of it.
void TestMd5Lanes::longerFileIsNotReadToTheEnd() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const qint64 size = 8 * 1024 * 1024;
    test::writeFile(dir.filePath("grown"), noise(size, 3));
    const fs::NativeString path = fs::toNative(dir.filePath("grown"));
    Md5FileJob job;
    job.path = path.c_str();
    job.expectedSize = 100;
    qint64 seen = 0;
    job.alsoSee = [&](const char *, std::size_t length) { seen += qint64(length); };
    bool given = false;
    // exchange returns the old value: false on the first call, which hands out the job, and true
    // from then on, which gives null and ends the run.
    md5Files([&]() -> Md5FileJob * { return std::exchange(given, true) ? nullptr : &job; }, nullptr);
    QVERIFY(!job.digest);
    // More than the expected 100 bytes reached the callback, so the surplus was discovered by
    // reading. The next check shows that reading stopped before the full 8 MiB.
    QVERIFY(seen > 100);
    QVERIFY2(seen < size, qPrintable(QString::number(seen)));
}

// Once cancelled, the file in hand gets no digest and no further job is taken.
void TestMd5Lanes::cancelStopsTakingJobs() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<fs::NativeString> paths;
    for (int i = 0; i < 40; ++i) {
        test::writeFile(dir.filePath(QString::number(i)), noise(256 * 1024, quint32(i)));
        paths.push_back(fs::toNative(dir.filePath(QString::number(i))));
    }
    std::atomic<bool> cancel{false};
    std::vector<Md5FileJob> jobs(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        jobs[i].path = paths[i].c_str();
        jobs[i].expectedSize = 256 * 1024;
        // The first chunk of any file sets the flag, so the cancel arrives while files are being
        // hashed and not before the start.
        jobs[i].alsoSee = [&cancel](const char *, std::size_t) { cancel = true; };
    }
    JobQueue queue(jobs);
    md5Files([&] { return queue.next(); }, &cancel);
    QVERIFY(queue.handedOut() >= 1);
    // Several files may be in hand when the flag is set, so the exact count is left open. The 40
    // files are there to leave some untaken.
    QVERIFY2(queue.handedOut() < jobs.size(), qPrintable(QString::number(queue.handedOut())));
    for (const Md5FileJob &job : jobs)
        QVERIFY(!job.digest);
}

// The tests need no GUI, so a plain core application is enough. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMd5Lanes)
#include "tst_md5_lanes.moc"
