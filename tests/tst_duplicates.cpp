#include "duplicates/duplicate_finder_service.h"
#include "duplicates/duplicate_search.h"
#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/walker.h"
#include "hub/app_provider.h"
#include "permission_guard.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quenra;

namespace {

using test::noise;

// Works on its own copy, so the caller's content stays as it was. The exclusive or with 1 turns
// over the lowest bit, 0x41 becoming 0x40, so the byte is certain to differ while the size stays
// the same. The position must lie inside the content.
QByteArray withByteFlipped(QByteArray content, qsizetype at) {
    content[at] = char(content[at] ^ 1);
    return content;
}

// Gives 32 lowercase hex digits, the same form as DuplicateGroup::hash, so the two can be compared
// as text.
QString md5(const QByteArray &content) {
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// A group as text for comparison: digest, size, then its files relative to root in order.
QString describe(const DuplicateGroup &g, const QString &root) {
    QStringList files;
    // The order of the files is kept, so two descriptions are equal only when the files also come
    // in the same order. Separators are turned to forward slashes first because root is written
    // with them; "/r/a/x" below "/r" becomes "a/x".
    for (const DuplicateFile &f : g.files)
        files << QDir(root).relativeFilePath(QDir::fromNativeSeparators(f.path));
    // The file names go in last, so a percent sign followed by a digit in a name cannot be taken
    // for a placeholder.
    return QStringLiteral("%1 %2 [%3]").arg(g.hash).arg(g.sizeBytes).arg(files.join(u' '));
}

// Paths of the regular files below root in the order the one walker meets them.
QStringList walkOrder(const QString &root) {
    QStringList order;
    // Expected orders come from the walker itself because a folder's listing order differs between
    // file systems. Entries of another kind, such as links and folders, are passed over but do not
    // end the walk.
    fs::walk(fs::toNative(root), {}, [&](const fs::WalkEntry &e) {
        if (e.kind == fs::EntryKind::File)
            order << fs::fromNative(e.path);
        return fs::WalkAction::Continue;
    });
    return order;
}

// The fixture: pairs either side of the 10,240-byte line, three of one size of which
// two agree, equal first blocks with different tails, hard links, files behind links, an
// unreadable file and folder, non-ASCII names. Answers the groups expected, each with its
// files sorted (walk order is the listing's own; it is checked separately).
struct Fixture {
    // Two separate trees: content in the second can be reached from the first only through the
    // folder link that the constructor makes.
    QTemporaryDir dir;
    QTemporaryDir outside;
    QString root;
    QMap<QString, QString> expected; // digest -> "digest size [sorted files]"
    QString unreadableFolder;
    // True only if both the file and the folder could be made unreadable; the expected groups hold
    // only then.
    bool unreadable = false;
    // True only if both hard links were made. Without them the expected name in the links group
    // may be one that does not exist.
    bool linksMade = false;

    QString path(const QString &rel) const { return root + u'/' + rel; }
    void put(const QString &rel, const QByteArray &content) { test::writeFile(path(rel), content); }
    // Records one expected group under its digest. A second call with the same content would
    // replace the first, so all files of a content must be given at once. The files are sorted to
    // match sortedDescription().
    void expect(const QByteArray &content, QStringList files) {
        files.sort();
        expected.insert(
            md5(content),
            QStringLiteral("%1 %2 [%3]").arg(md5(content)).arg(content.size()).arg(files.join(u' ')));
    }

    // Files must be written before permissions are taken away at the end. The order in which the
    // walk meets the hard links can only be asked once they exist.
    Fixture() {
        root = dir.path();
        const QByteArray at = noise(10240, 1);
        put("edge/at_a.bin", at);
        put("edge/ünïcødé/at_b.bin", at);
        expect(at, {"edge/at_a.bin", "edge/ünïcødé/at_b.bin"});
        // One byte under a minimum of 10240, so this pair is not expected although its contents
        // agree.
        const QByteArray below = noise(10239, 2);
        put("edge/below_a.bin", below);
        put("edge/below_b.bin", below);

        // Three files of 30000 bytes, so size alone puts them together; the byte changed at 100
        // must take two.dat out again and leave a group of two.
        const QByteArray same = noise(30000, 3);
        put("three/one.dat", same);
        put("three/two.dat", withByteFlipped(same, 100));
        put("three/日本語.dat", same);
        expect(same, {"three/one.dat", "three/日本語.dat"});

        // Same size but different seeds: candidates by size that must end in no group.
        put("differ/a", noise(40000, 4));
        put("differ/b", noise(40000, 5));

        // Beyond the first block: equal heads, one tail differs; the agreeing pair is a group.
        const QByteArray head = noise(200000, 6);
        put("long/x.img", head);
        // Position 199999 is the last byte of 200000, so only a comparison that reaches the very
        // end tells this file from the other two.
        put("long/y.img", withByteFlipped(head, 199999));
        put("long/z.img", head);
        expect(head, {"long/x.img", "long/z.img"});

        // Two names of one file are not two copies: with a real copy they make a group of two,
        // alone none.
        const QByteArray linked = noise(50000, 7);
        put("links/original", linked);
        put("links/real_copy", linked);
        linksMade = hardLink("links/original", "links/hard");
        // Of two hard-linked names the group shows the one the walk meets first, and that depends
        // on the listing. The walk is asked here so that the expectation fits whichever comes
        // first.
        const QStringList order = walkOrder(root);
        const QString firstName = order.indexOf(path("links/hard")) < order.indexOf(path("links/original"))
                                      ? "links/hard"
                                      : "links/original";
        expect(linked, {firstName, "links/real_copy"});
        // Two names of one file without a real copy, so nothing is expected for this size.
        put("links/lonely", noise(60000, 8));
        linksMade = linksMade && hardLink("links/lonely", "links/lonely_again");

        // Behind links: a copy reached only through a folder link is not walked.
        test::writeFile(outside.filePath("far/copy"), same);
        test::makeLink(outside.filePath("far"), path("to_outside"));
        test::makeLink(path("three/one.dat"), path("three/link_to_one"));

        // A copy in an unreadable file and one in an unreadable folder are left out.
        put("locked/copy_of_same.dat", same);
        put("closed/inside.dat", same);
        unreadableFolder = path("closed");
        // The folder is only locked if the file could be; the destructor opens both again in
        // either case.
        unreadable =
            test::makeUnreadable(path("locked/copy_of_same.dat")) && test::makeUnreadable(unreadableFolder);
    }
    // A destructor's body runs before the members are destroyed, so the permissions are back when
    // QTemporaryDir removes the tree. A folder still closed could not be emptied.
    ~Fixture() {
        test::makeReadable(unreadableFolder);
        test::makeReadable(path("locked/copy_of_same.dat"));
    }
    bool hardLink(const QString &from, const QString &to) { return test::makeHardLink(path(from), path(to)); }
};

QList<DuplicateGroup> search(DuplicateFinderService &service, const QString &root,
                             qint64 minSize = DuplicateFinderService::kDefaultMinSize,
                             DuplicateSearchReport *report = nullptr) {
    QList<DuplicateGroup> groups;
    // Collects the groups in the order they are delivered, which several tests check. The callback
    // answers true for each group, so it does not itself ask for an end.
    const DuplicateSearchReport r = service.findDuplicates(root, minSize, [&](DuplicateGroup g) {
        groups.append(std::move(g));
        return true;
    });
    if (report)
        *report = r;
    return groups;
}

// What one copy occupies on disk, as its own status says (its other links aside).
qint64 allocationOf(const QString &path) {
    const auto status = fs::statNoFollow(fs::toNative(path));
    return status ? status->allocated : -1;
}

// Takes the group by value, so sorting leaves the caller's file order alone. Sorting by path makes
// the text independent of the listing order, as the fixture's expected texts are.
QString sortedDescription(DuplicateGroup g, const QString &root) {
    std::sort(g.files.begin(), g.files.end(),
              [](const DuplicateFile &a, const DuplicateFile &b) { return a.path < b.path; });
    return describe(g, root);
}

// A group of n identical files of size bytes below root/name, as a search finds it.
DuplicateGroup makeGroup(const QString &root, const QString &name, int n, qint64 size) {
    // The seed comes from the name, so groups with different names get different contents even at
    // one size.
    const QByteArray content = noise(size, quint32(qHash(name)));
    for (int i = 0; i < n; ++i)
        test::writeFile(QStringLiteral("%1/%2/copy%3").arg(root, name).arg(i), content);
    // The group comes from a real search rather than being put together by hand, so its sizes and
    // times are those a deletion will check against. The size must therefore reach the default
    // minimum.
    DuplicateFinderService service;
    const QList<DuplicateGroup> found = search(service, root + u'/' + name);
    // Gives an empty group when nothing was found instead of failing here, so callers should check
    // the number of files before indexing them.
    return found.value(0);
}

// Every group of a search as text, in the order delivered.
QStringList describeAll(const QList<DuplicateGroup> &groups, const QString &root) {
    QStringList out;
    for (const DuplicateGroup &g : groups)
        out << describe(g, root);
    return out;
}

// What describe() gives for a group of these files below root: files in walk order.
QString expectedGroup(const QString &root, const QByteArray &content, QStringList files) {
    // Reads the disk at the time of the call, so the files must already be written; one that is
    // missing has position -1 and would sort to the front.
    const QStringList order = walkOrder(root);
    const auto at = [&](const QString &rel) { return order.indexOf(root + u'/' + rel); };
    std::sort(files.begin(), files.end(), [&](const QString &a, const QString &b) { return at(a) < at(b); });
    return QStringLiteral("%1 %2 [%3]").arg(md5(content)).arg(content.size()).arg(files.join(u' '));
}

// Sets a file's modification time, as a tool that restores times would.
void setModified(const QString &path, qint64 ms) {
    // QFile sets times only on an open file. Opening for reading and writing does not cut the file
    // short, so the content is kept. A failing QVERIFY returns from this helper only: the test is
    // marked as failed but its caller runs on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime));
}

// Builds a new QFileInfo for each call, so no earlier cached time is returned.
qint64 modifiedMs(const QString &path) {
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

// Where a row of the block tests changes a byte; -1 when the file has no such place.
qint64 placeIn(qint64 size, const QString &where) {
    // Places can fall together or be missing. For a file of block + 1 bytes, "just after the first
    // block" is its last byte and "just before the last block" is byte 0. For a file of exactly
    // one block the first would be at block and the second at -1, so both are missing.
    const qint64 block = DuplicateFinderService::kBlock;
    qint64 at = -1;
    if (where == "first byte")
        at = 0;
    else if (where == "last byte")
        at = size - 1;
    else if (where == "middle")
        at = size / 2;
    else if (where == "just after the first block")
        at = block;
    else if (where == "just before the last block")
        at = size - block - 1;
    // One range check covers every case: a name not listed above, a position past the end, a
    // negative one, and an empty file, which has no place at all.
    return at >= 0 && at < size ? at : -1;
}

} // namespace

class TestDuplicates : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, so it is in force for every test that takes
    // permissions away.
    void initTestCase() { test::dropPermissionOverride(); }

    // A chunk holds whole sizes only: a size cut in two would miss its copies across the cut.
    void chunksEndBetweenSizes_data() {
        QTest::addColumn<QList<int>>("buckets");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("atLeast");
        QTest::addColumn<int>("expected");
        // Two files from 0 end exactly where bucket 1 starts, so the chunk need not grow.
        QTest::newRow("ends at the count") << QList<int>{0, 0, 1, 1, 2, 2} << 0 << 2 << 2;
        // Index 2 is still inside bucket 0, which runs to index 2, so the end moves on to 3.
        QTest::newRow("carries on to the size's end") << QList<int>{0, 0, 0, 1, 1} << 0 << 2 << 3;
        // 2 + 10 lies beyond the four files, so the end is held at 4.
        QTest::newRow("list ends first") << QList<int>{0, 0, 1, 1} << 2 << 10 << 4;
        // From 2, one file would end at 3, in the middle of bucket 1, which fills indexes 2 to 4;
        // the end moves on to 5.
        QTest::newRow("from inside the list") << QList<int>{0, 0, 1, 1, 1, 2, 2} << 2 << 1 << 5;
        // A start at the end of the list gives that same position back, an empty chunk.
        QTest::newRow("at the end") << QList<int>{0, 0} << 2 << 4 << 2;
    }

    void chunksEndBetweenSizes() {
        QFETCH(QList<int>, buckets);
        QFETCH(int, begin);
        QFETCH(int, atLeast);
        QFETCH(int, expected);
        std::vector<duplicate_search::Candidate> files;
        // Each file gets a size that goes with its bucket, 100 + bucket, so both tell the same
        // story about where one size ends and the next begins.
        for (int bucket : buckets)
            files.push_back({nullptr, 100 + bucket, std::size_t(bucket), 0, 0, 0, 0});
        QCOMPARE(duplicate_search::chunkEnd(files, std::size_t(begin), std::size_t(atLeast)),
                 std::size_t(expected));
    }

    // The first two stages alone: only sizes met twice come out of the walk, and a size whose
    // second path is a hard link to its first has nothing to compare.
    void candidatesAndIdentities() {
        QTemporaryDir dir;
        const QString root = dir.path();
        // Three files of 300 bytes, one of them with other content: at this stage size alone
        // counts, so all three must come through.
        test::writeFile(root + "/a/one.bin", QByteArray(300, 'x'));
        test::writeFile(root + "/b/one-copy.bin", QByteArray(300, 'x'));
        test::writeFile(root + "/c/other.bin", QByteArray(300, 'y'));
        test::writeFile(root + "/linked.bin", QByteArray(200, 'z'));
        QVERIFY(test::makeHardLink(root + "/linked.bin", root + "/a/linked-again.bin"));
        test::writeFile(root + "/alone.bin", QByteArray(150, 'w'));
        test::writeFile(root + "/small.bin", QByteArray(20, 'x'));
        test::writeFile(root + "/small-copy.bin", QByteArray(20, 'x'));

        // With a minimum of 100 the two 20-byte files are dropped although they agree, and the
        // 150-byte file is dropped because no other has its size.
        const duplicate_search::Candidates candidates =
            duplicate_search::collectCandidates(fs::toNative(root), 100, nullptr, nullptr);
        QList<qint64> sizes;
        for (const auto &c : candidates.files)
            sizes << c.size;
        // Sorted because the order of the candidates follows the listing.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<qint64>{200, 200, 300, 300, 300})); // alone and below the minimum left out

        // The cache passed in is empty, so no result here can come from remembered digests.
        const duplicate_search::ChunkWork chunk =
            duplicate_search::identify(std::span(candidates.files), HashCache(), 2, nullptr);
        // Only the 300-byte size is left as a range. The two 200-byte entries are one file under
        // two names.
        QCOMPARE(chunk.sizeRanges.size(), std::size_t(1));
        QStringList names;
        for (const auto &w : chunk.works)
            names << QFileInfo(fs::fromNative(w.candidate->path)).fileName();
        names.sort();
        // other.bin is still present because identification looks at which file it is, not at its
        // content.
        QCOMPARE(names, (QStringList{"one-copy.bin", "one.bin", "other.bin"}));
    }

    void fixtureGroups() {
        Fixture fx;
        if (!fx.linksMade)
            QSKIP("this file system makes no hard links");
        if (!fx.unreadable) {
            QUENRA_SKIP_WITHOUT_PERMISSIONS();
            QSKIP("this system cannot deny reading");
        }
        DuplicateFinderService service;
        DuplicateSearchReport report;
        const QList<DuplicateGroup> groups = search(service, fx.root, 10240, &report);

        QMap<QString, QString> got;
        for (const DuplicateGroup &g : groups) {
            QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(g.hash).hasMatch());
            // Keeping one copy frees the others' bytes on disk.
            QCOMPARE(g.allocatedBytes, allocationOf(g.files.first().path));
            QVERIFY(g.allocatedBytes > g.sizeBytes);
            QCOMPARE(g.wastedBytes(), g.allocatedBytes * (g.files.size() - 1));
            for (const DuplicateFile &f : g.files) {
                QCOMPARE(f.name, QFileInfo(f.path).fileName());
                QVERIFY(!f.isSelected);
            }
            got.insert(g.hash, sortedDescription(g, fx.root));
        }
        QCOMPARE(got, fx.expected);
        // The unreadable folder was skipped and counted; it voided nothing.
        QCOMPARE(report.unreadableFolders, quint64(1));

        // Groups come in the order their size was first met, files in walk order.
        const QStringList order = walkOrder(fx.root);
        QList<qint64> sizesMet;
        for (const QString &file : order) {
            const qint64 size = QFileInfo(file).size();
            if (size >= 10240 && !sizesMet.contains(size))
                sizesMet << size;
        }
        qsizetype last = -1;
        for (const DuplicateGroup &g : groups) {
            QVERIFY(sizesMet.indexOf(g.sizeBytes) > last);
            last = sizesMet.indexOf(g.sizeBytes);
            for (qsizetype i = 1; i < g.files.size(); ++i)
                QVERIFY(order.indexOf(g.files[i - 1].path) < order.indexOf(g.files[i].path));
        }
    }

    void minimumSize_data() {
        QTest::addColumn<qint64>("minSize");
        QTest::addColumn<QList<qint64>>("sizes"); // of the groups found, sorted
        // The minimum is inclusive: at 10240 the pair of exactly 10240 bytes is found and the one
        // of 10239 is not. The 1023-byte pair falls below all three minimums.
        QTest::newRow("1 KB") << qint64(1024) << QList<qint64>{2000, 10239, 10240, 102400};
        QTest::newRow("10 KB") << qint64(10240) << QList<qint64>{10240, 102400};
        QTest::newRow("100 KB") << qint64(102400) << QList<qint64>{102400};
    }
    void minimumSize() {
        QFETCH(qint64, minSize);
        QFETCH(QList<qint64>, sizes);
        QTemporaryDir dir;
        for (qint64 size : {qint64(1023), qint64(2000), qint64(10239), qint64(10240), qint64(102400)}) {
            // The size is also the seed, so each size has its own content and gives one group of
            // two.
            const QByteArray content = noise(size, quint32(size));
            test::writeFile(dir.filePath(QStringLiteral("a/%1").arg(size)), content);
            test::writeFile(dir.filePath(QStringLiteral("b/%1").arg(size)), content);
        }
        DuplicateFinderService service;
        QList<qint64> found;
        for (const DuplicateGroup &g : search(service, dir.path(), minSize))
            found << g.sizeBytes;
        std::sort(found.begin(), found.end());
        QCOMPARE(found, sizes);
    }

    void quickHashIsWholeFileMd5() {
        QTemporaryDir dir;
        const QByteArray content = noise(3 * 1024 * 1024 + 17, 9); // several read chunks
        test::writeFile(dir.filePath("f"), content);
        DuplicateFinderService service;
        QCOMPARE(service._quickHash(dir.filePath("f")), std::optional<QString>(md5(content)));
        test::writeFile(dir.filePath("empty"), QByteArray());
        // This is the MD5 of no input. An empty file has a digest like any other, while a missing
        // file gives no value at all, so the two can be told apart.
        QCOMPARE(service._quickHash(dir.filePath("empty")),
                 std::optional<QString>("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(service._quickHash(dir.filePath("missing")), std::nullopt);
    }

    void missingRootGivesNothing() {
        DuplicateFinderService service;
        // An empty root and one that does not exist both end in an empty result rather than an
        // error.
        QVERIFY(search(service, QString()).isEmpty());
        QVERIFY(search(service, QStringLiteral("/no/such/folder/anywhere")).isEmpty());
    }

    // A stop in the digest phase keeps what was delivered and delivers nothing more.
    void stopDuringDigests() {
        QTemporaryDir dir;
        for (int i = 0; i < 4; ++i) {
            // Four different sizes, 20000 to 20003, with one pair each, so an undisturbed search
            // has four groups to deliver.
            const QByteArray content = noise(20000 + i, quint32(i));
            test::writeFile(dir.filePath(QStringLiteral("a/%1").arg(i)), content);
            test::writeFile(dir.filePath(QStringLiteral("b/%1").arg(i)), content);
        }
        DuplicateFinderService service;
        int delivered = 0;
        service.findDuplicates(dir.path(), 10240, [&](DuplicateGroup) {
            ++delivered;
            // The stop comes from inside the delivery of the first group. The callback still
            // answers true, so only the stop can keep the other three back.
            service.cancel();
            return true;
        });
        QCOMPARE(delivered, 1);
        // The same service is used again after reset(), and the search starts over: all four
        // groups arrive, including the one delivered before.
        service.reset();
        QCOMPARE(search(service, dir.path()).size(), 4);
    }

    void deleteSelection_data() {
        QTest::addColumn<QList<bool>>("selected");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("keptGroups");
        QTest::newRow("second and third") << QList<bool>{false, true, true} << 2 << 0;
        QTest::newRow("one of three") << QList<bool>{false, true, false} << 1 << 0;
        QTest::newRow("first only") << QList<bool>{true, false, false} << 1 << 0;
        QTest::newRow("every file: the group stays whole") << QList<bool>{true, true, true} << 0 << 1;
        QTest::newRow("nothing") << QList<bool>{false, false, false} << 0 << 0;
    }
    void deleteSelection() {
        QFETCH(QList<bool>, selected);
        QFETCH(int, deleted);
        QFETCH(int, keptGroups);
        QTemporaryDir dir;
        DuplicateGroup group = makeGroup(dir.path(), "g", 3, 12000);
        QCOMPARE(group.files.size(), 3);
        const qint64 each = test::bytesOnDisk(group.files[0].path); // a copy's blocks
        QVERIFY(each > 12000);
        for (int i = 0; i < 3; ++i)
            group.files[i].isSelected = selected[i];
        DuplicateFinderService service;
        const DuplicateDeleteOutcome outcome = service.deleteSelected({group});
        QCOMPARE(outcome.deleted.size(), deleted);
        QCOMPARE(outcome.bytesFreed, each * deleted);
        QCOMPARE(outcome.keptGroups.size(), keptGroups);
        QCOMPARE(outcome.summary().isEmpty(), keptGroups == 0);
        for (int i = 0; i < 3; ++i) {
            const bool gone = outcome.deleted.contains(group.files[i].path);
            QVERIFY(!gone || selected[i]);
            QCOMPARE(QFile::exists(group.files[i].path), !gone);
        }
    }

    // Between the search and the deletion files change; a changed one is left, and so is one
    // whose every unselected copy changed or went.
    void deleteChecksAgain_data() {
        QTest::addColumn<QString>("change"); // what happens to which file after the search
        QTest::addColumn<QString>("leftAs");
        QTest::newRow("selected file grew") << "grow selected"
                                            << "changed";
        QTest::newRow("selected file rewritten") << "touch selected"
                                                 << "changed";
        QTest::newRow("selected file gone") << "remove selected"
                                            << "changed";
        QTest::newRow("selected file now a folder") << "folder selected"
                                                    << "changed";
        QTest::newRow("kept file gone") << "remove kept"
                                        << "noCopyLeft";
        QTest::newRow("kept file rewritten") << "touch kept"
                                             << "noCopyLeft";
        QTest::newRow("kept file now a link to it") << "link kept"
                                                    << "noCopyLeft";
    }
    void deleteChecksAgain() {
        QFETCH(QString, change);
        QFETCH(QString, leftAs);
        QTemporaryDir dir;
        DuplicateGroup group = makeGroup(dir.path(), "g", 2, 15000);
        QCOMPARE(group.files.size(), 2);
        // File 1 is the selected one in every row and file 0 the copy that should stay; the last
        // word of the change says which of them is altered.
        group.files[1].isSelected = true;
        const QString target = group.files[change.endsWith("selected") ? 1 : 0].path;
        const QString other = group.files[change.endsWith("selected") ? 0 : 1].path;
        QFile file(target);
        if (change.startsWith("grow")) {
            // Makes 15001 bytes out of 15000, so the size no longer matches what the search saw.
            QVERIFY(file.open(QIODevice::Append));
            file.write("x");
        } else if (change.startsWith("touch")) {
            // Only the time moves, three days back. Content and size stay as found, so the time
            // alone must be enough to leave the file out.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                     QFileDevice::FileModificationTime));
        } else if (change.startsWith("remove")) {
            QVERIFY(file.remove());
        } else if (change.startsWith("folder")) {
            // Making a folder inside the path turns the path itself into a folder that is not
            // empty.
            QVERIFY(file.remove());
            test::makeDir(target + "/inside");
        } else if (change.startsWith("link")) {
            // Same size and time as seen, but now only another name of the selected file.
            QVERIFY(file.remove());
            // Both names now lead to one file, so deleting the selected one would leave no
            // independent copy. Size and recorded time agree for both, so only the identity of the
            // file can show it.
            QVERIFY(test::makeHardLink(other, target));
            QFile otherFile(other);
            QVERIFY(otherFile.open(QIODevice::ReadWrite));
            // Both names now show one time; the search is told it saw that time for both.
            const QDateTime seen = QDateTime::currentDateTime().addSecs(-60);
            QVERIFY(otherFile.setFileTime(seen, QFileDevice::FileModificationTime));
            group.files[0].modifiedMs = group.files[1].modifiedMs = seen.toMSecsSinceEpoch();
        }
        // The appended byte may still be in QFile's buffer; closing writes it out before the
        // deletion looks at the size. It also releases the handle, which on some systems would
        // stop a file from being deleted.
        file.close();
        DuplicateFinderService service;
        const DuplicateDeleteOutcome outcome = service.deleteSelected({group});
        QVERIFY(outcome.deleted.isEmpty());
        QCOMPARE(outcome.bytesFreed, 0);
        const QStringList &left = leftAs == "changed" ? outcome.changed : outcome.noCopyLeft;
        // The selected file is the one reported even when it was the kept copy that changed, since
        // it is the one that was left.
        QCOMPARE(left, QStringList{group.files[1].path});
        QVERIFY(outcome.summary().contains(group.files[1].path));
        // Except where the test removed it itself, something must still be at the selected path;
        // in the folder row that is the folder.
        if (!change.startsWith("remove selected"))
            QVERIFY(QFileInfo::exists(group.files[1].path));
    }

    void deleteFailureIsReported() {
        QTemporaryDir dir;
        DuplicateGroup group = makeGroup(dir.path(), "g", 2, 11000);
        group.files[1].isSelected = true;
        // A folder that may not be written keeps its files.
        const QString folder = QFileInfo(group.files[1].path).absolutePath();
        // On Unix, removing a file needs write permission on its folder, not on the file. Reading
        // and entering stay allowed, so the file can still be examined.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Asked of the system rather than taken for granted, because some systems or users can
        // write regardless; the test is then skipped.
        const bool locked = !QFileInfo(folder).isWritable();
        DuplicateFinderService service;
        const DuplicateDeleteOutcome outcome = service.deleteSelected({group});
        // Given back before the first check, since a failing check returns at once and the
        // temporary folder could then not be removed.
        test::makeReadable(folder);
        if (!locked) {
            QUENRA_SKIP_WITHOUT_PERMISSIONS();
            QSKIP("this system cannot deny writing");
        }
        QVERIFY(outcome.deleted.isEmpty());
        QCOMPARE(outcome.failed, QStringList{group.files[1].path});
        QVERIFY(QFile::exists(group.files[1].path));
    }

    void hubSearchSelectDelete() {
        QTemporaryDir data;
        QTemporaryDir dir;
        DatabaseService db;
        QVERIFY(db.init(data.path()).isEmpty());
        db.setSetting(QStringLiteral("moveToRecycleBin"), QStringLiteral("false")); // deletes for good
        AppProvider hub(&db);
        makeGroup(dir.path(), "three", 3, 20000);
        makeGroup(dir.path(), "pair", 2, 30000);
        test::writeFile(dir.filePath("closed/x"), QByteArray("x"));
        const bool unreadable = test::makeUnreadable(dir.filePath("closed"));

        QCOMPARE(hub.dupScanState, ScanState::idle);
        hub.startDuplicateScan(dir.path());
        QTRY_COMPARE(hub.dupScanState, ScanState::done);
        test::makeReadable(dir.filePath("closed"));
        QCOMPARE(hub.dupGroups.size(), 2);
        QCOMPARE(hub.dupUnreadableFolders, quint64(unreadable ? 1 : 0));
        const qint64 each20000 = test::bytesOnDisk(dir.filePath("three/copy0"));
        const qint64 each30000 = test::bytesOnDisk(dir.filePath("pair/copy0"));
        QVERIFY(each20000 > 20000 && each30000 > 30000);
        QCOMPARE(hub.totalDupWasted(), 2 * each20000 + each30000);
        const int three = hub.dupGroups[0].sizeBytes == 20000 ? 0 : 1;
        const int pair = 1 - three;

        hub.selectAllExceptFirst(three);
        QCOMPARE(hub.dupGroups[three].selectedCount(), 2);
        QVERIFY(!hub.dupGroups[three].files[0].isSelected);
        QCOMPARE(hub.selectedDuplicateCount(), 2);
        QCOMPARE(hub.selectedDuplicateBytes(), 40000);
        // Every file of the pair selected: it must survive whole.
        hub.setDuplicateSelected(pair, 0, true);
        hub.setDuplicateSelected(pair, 1, true);
        const QStringList pairFiles{hub.dupGroups[pair].files[0].path, hub.dupGroups[pair].files[1].path};
        const QString firstOfThree = hub.dupGroups[three].files[0].path;

        bool finished = false;
        hub.deleteSelectedDuplicates([&] { finished = true; });
        QVERIFY(hub.dupDeleting);
        QTRY_VERIFY(finished);
        QVERIFY(!hub.dupDeleting);
        // The three-file group is down to one file and leaves the list; the pair stays whole.
        QCOMPARE(hub.dupGroups.size(), 1);
        QCOMPARE(hub.dupGroups[0].sizeBytes, 30000);
        QCOMPARE(hub.dupGroups[0].selectedCount(), 2);
        for (const QString &path : pairFiles)
            QVERIFY(QFile::exists(path));
        QVERIFY(QFile::exists(firstOfThree));
        QVERIFY(hub.dupDeleteMessage.contains(QFileInfo(pairFiles[0]).fileName()));
        const QList<CleanRecord> history = db.getCleanHistory();
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].itemName, QStringLiteral("2 duplicate files"));
        QCOMPARE(history[0].type, QStringLiteral("duplicates"));
        QCOMPARE(history[0].spaceFreed, 2 * each20000);
        QCOMPARE(history[0].path, QString());

        // Nothing deletable: no record, the message says why.
        finished = false;
        hub.deleteSelectedDuplicates([&] { finished = true; });
        QTRY_VERIFY(finished);
        QCOMPARE(db.getCleanHistory().size(), 1);
        QVERIFY(!hub.dupDeleteMessage.isEmpty());

        hub.deselectAllDuplicates(0);
        QCOMPARE(hub.selectedDuplicateCount(), 0);
        hub.stopDuplicateScan();
        QCOMPARE(hub.dupScanState, ScanState::done);
    }

    // Which copy the selection helpers keep. Oldest and shortest path never keep a copy inside a
    // folder a tool fills over one outside it; among the user's own copies (or when every copy
    // is a tool's) the rule itself decides. "Select All Except First" stays the first met.
    void keepRules_data() {
        QTest::addColumn<QString>("rule");       // "first", "oldest" or "shortest"
        QTest::addColumn<QStringList>("copies"); // "path@day": modified that many days after 0
        QTest::addColumn<int>("kept");
        QTest::newRow("oldest, all the user's") << "oldest" << QStringList{"/u/b/x@5", "/u/a/x@2", "/u/x@9"} << 1;
        QTest::newRow("oldest copy is a package's")
            << "oldest" << QStringList{"/p/node_modules/lib/x@1", "/u/docs/x@7", "/u/x@9"} << 1;
        QTest::newRow("oldest: every copy a tool's")
            << "oldest" << QStringList{"/p/target/x@4", "/q/vendor/pkg/x@3"} << 1;
        QTest::newRow("oldest: same day, shorter path")
            << "oldest" << QStringList{"/u/long/er/x@3", "/p/build/x@1", "/u/x@3"} << 2;
        QTest::newRow("shortest path is in vendor")
            << "shortest" << QStringList{"/home/me/Documents/report.pdf", "/p/vendor/r.pdf"} << 0;
        QTest::newRow("shortest of the user's, not the dist one")
            << "shortest"
            << QStringList{"/p/dist/x", "/home/me/long/folder/x", "/home/me/x", "/p/.venv/lib/x"} << 2;
        QTest::newRow("Windows folders, virtual environment")
            << "shortest" << QStringList{"C:\\a\\.venv\\x.dll", "C:\\Users\\me\\tools\\x.dll"} << 1;
        // Names compare as tools write them: a user's "Build" or "Vendor" folder is the user's.
        QTest::newRow("a user's folder named like one") << "shortest"
                                                        << QStringList{"/u/Build/x", "/u/Vendor/x2", "/u/longer/x"}
                                                        << 0;
        QTest::newRow("a file named like such a folder")
            << "shortest" << QStringList{"/u/dist", "/u/a/b/dist"} << 0;
        QTest::newRow("first stays first") << "first" << QStringList{"/p/node_modules/x@1", "/u/x@0"} << 0;
    }
    void keepRules() {
        QFETCH(QString, rule);
        QFETCH(QStringList, copies);
        QFETCH(int, kept);
        DuplicateGroup group;
        group.sizeBytes = 20000;
        for (const QString &copy : copies) {
            const QStringList parts = copy.split(u'@');
            group.files << DuplicateFile::make(parts[0], parts.value(1, "0").toLongLong() * 86400000);
        }
        const DuplicateKeep keep = rule == "first"    ? DuplicateKeep::first
                                   : rule == "oldest" ? DuplicateKeep::oldest
                                                      : DuplicateKeep::shortestPath;
        QCOMPARE(keptDuplicate(group, keep), kept);
        QCOMPARE(keptDuplicate(DuplicateGroup(), keep), -1);
    }

    // What a deletion of the selection plans, before it runs: the files of groups that keep a
    // copy, with their lengths, in list order; the groups selected whole only named.
    void deletePlanAndOrder() {
        const auto group = [](const QString &name, qint64 size, int files, qint64 allocated = -1) {
            DuplicateGroup g;
            g.hash = name;
            g.sizeBytes = size;
            g.allocatedBytes = allocated;
            for (int i = 0; i < files; ++i)
                g.files << DuplicateFile::make(QStringLiteral("/%1/%2/%1").arg(name).arg(i), 0);
            return g;
        };
        // Wasted: a 2 x 100 = 200, b 1 x 1000, c 1 x 4096 on disk (a sparse 10,000), d 1 x 200.
        QList<DuplicateGroup> groups{group("a", 100, 3), group("b", 1000, 2), group("c", 10000, 2, 4096),
                                     group("d", 200, 2)};
        sortByWaste(groups);
        QStringList order;
        for (const DuplicateGroup &g : groups)
            order << g.hash;
        QCOMPARE(order, (QStringList{"c", "b", "a", "d"})); // equal waste keeps its order
        groups[0].files[1].isSelected = true;  // c: one of two
        groups[1].files[0].isSelected = true;  // b: both, kept whole
        groups[1].files[1].isSelected = true;
        groups[2].files[0].isSelected = true;  // a: two of three
        groups[2].files[2].isSelected = true;
        const DuplicateDeletePlan plan = planDuplicateDeletion(groups);
        QCOMPARE(plan.files, (QList<QPair<QString, qint64>>{{"/c/1/c", 10000}, {"/a/0/a", 100}, {"/a/2/a", 100}}));
        QCOMPARE(plan.keptWhole, QStringList{"b"});
        QCOMPARE(plan.bytes(), 10200);
    }

    // Large Files and Duplicates follow what changes under their results: a folder another
    // feature cleaned, a copy that changed, a file Large Files moved to the Recycle Bin, and
    // that file put back from History. Each is looked at again off the GUI thread.
    void listsFollowCleansAndRestores() {
        QTemporaryDir home;
        test::EnvGuard homeVar("HOME", home.path().toUtf8());
        test::EnvGuard dataVar("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        QVERIFY(QDir().mkpath(home.path() + "/.local/share"));
        const QString root = home.path() + "/tree";
        const QByteArray content = noise(1536 * 1024, 41);
        for (const char *copy : {"a", "b", "c", "d", "e"})
            test::writeFile(QStringLiteral("%1/%2/x.bin").arg(root, copy), content);
        test::writeFile(root + "/keep/y.bin", noise(2 * 1048576, 42));
        QTemporaryDir data;
        DatabaseService db;
        QVERIFY(db.init(data.path()).isEmpty());
        AppProvider hub(&db);
        hub.startLargeFileScan(root, 1);
        hub.startDuplicateScan(root);
        QTRY_COMPARE(hub.largeFileScanState, ScanState::done);
        QTRY_COMPARE(hub.dupScanState, ScanState::done);
        const auto copies = [&] {
            QStringList names;
            for (const DuplicateGroup &g : hub.dupGroups)
                for (const DuplicateFile &f : g.files)
                    names << QFileInfo(f.path).dir().dirName();
            names.sort();
            return names.join(u' ');
        };
        const auto large = [&] {
            QStringList names;
            for (const LargeFileItem &i : hub.largeFiles)
                names << QStringLiteral("%1:%2").arg(QFileInfo(i.path).dir().dirName()).arg(i.sizeBytes);
            names.sort();
            return names.join(u' ');
        };
        const QString big = QString::number(content.size());
        QCOMPARE(copies(), QStringLiteral("a b c d e"));
        QCOMPARE(large(), QStringLiteral("a:%1 b:%1 c:%1 d:%1 e:%1 keep:2097152").arg(big));

        // Another feature empties c.
        QVERIFY(QDir(root + "/c").removeRecursively());
        hub._recordClean("c", "fast_scan", 0, root + "/c");
        QTRY_COMPARE(copies(), QStringLiteral("a b d e"));
        QCOMPARE(large(), QStringLiteral("a:%1 b:%1 d:%1 e:%1 keep:2097152").arg(big));
        const quint64 generation = hub.dupListGeneration;

        // b grows: no longer a copy, and Large Files shows its new length.
        {
            QFile grown(root + "/b/x.bin");
            QVERIFY(grown.open(QIODevice::Append));
            grown.write("more");
        }
        hub._recordClean("b", "fast_scan", 0, root + "/b");
        QTRY_COMPARE(copies(), QStringLiteral("a d e"));
        QVERIFY(hub.dupListGeneration > generation); // the screen's list starts over
        QTRY_COMPARE(large(), QStringLiteral("a:%1 b:%2 d:%1 e:%1 keep:2097152").arg(big).arg(content.size() + 4));
        QCOMPARE(hub.totalDupWasted(), 2 * test::bytesOnDisk(root + "/a/x.bin"));

        // Large Files moves e to the Recycle Bin: the group loses it too.
        const auto item = std::find_if(hub.largeFiles.cbegin(), hub.largeFiles.cend(),
                                       [&](const LargeFileItem &i) { return QDir::fromNativeSeparators(i.path).endsWith("e/x.bin"); });
        QVERIFY(item != hub.largeFiles.cend());
        std::optional<bool> deleted;
        hub.deleteLargeFile(*item, [&](bool ok) { deleted = ok; });
        QTRY_VERIFY(deleted.has_value());
        if (!*deleted)
            QSKIP(qPrintable("the Recycle Bin takes no files here: " + hub.largeFileBinRefusal));
        QTRY_COMPARE(copies(), QStringLiteral("a d"));
        QCOMPARE(large(), QStringLiteral("a:%1 b:%2 d:%1 keep:2097152").arg(big).arg(content.size() + 4));

        // Put back from History: listed in both again.
        const QList<CleanRecord> records = db.getCleanHistory();
        const auto record = std::find_if(records.cbegin(), records.cend(),
                                         [](const CleanRecord &r) { return r.type == "large_file"; });
        QVERIFY(record != records.cend());
        std::optional<QString> problems;
        hub.restoreFromRecycleBin(*record, [&](const QString &p) { problems = p; });
        QTRY_VERIFY(problems.has_value());
        QCOMPARE(*problems, QString());
        QTRY_COMPARE(copies(), QStringLiteral("a d e"));
        QCOMPARE(large(), QStringLiteral("a:%1 b:%2 d:%1 e:%1 keep:2097152").arg(big).arg(content.size() + 4));

        // The Duplicates screen's own deletion leaves one copy: the group goes, Large Files
        // loses the two, and putting them back brings the group back whole.
        hub.selectAllExceptKept(0, DuplicateKeep::shortestPath);
        QCOMPARE(hub.selectedDuplicateCount(), 2);
        bool finished = false;
        hub.deleteSelectedDuplicates([&] { finished = true; });
        QTRY_VERIFY(finished);
        QCOMPARE(copies(), QString());
        QTRY_COMPARE(large(), QStringLiteral("a:%1 b:%2 keep:2097152").arg(big).arg(content.size() + 4));
        const QList<CleanRecord> after = db.getCleanHistory();
        const auto dupes = std::find_if(after.cbegin(), after.cend(),
                                        [](const CleanRecord &r) { return r.type == "duplicates"; });
        QVERIFY(dupes != after.cend());
        problems.reset();
        hub.restoreFromRecycleBin(*dupes, [&](const QString &p) { problems = p; });
        QTRY_VERIFY(problems.has_value());
        QCOMPARE(*problems, QString());
        QTRY_COMPARE(copies(), QStringLiteral("a d e"));
        QTRY_COMPARE(large(), QStringLiteral("a:%1 b:%2 d:%1 e:%1 keep:2097152").arg(big).arg(content.size() + 4));
    }

    // The selection summary and the sums are kept as selections change, group by group; they
    // must always equal a count over every file, and a group with every copy selected adds
    // nothing deletable.
    void selectionTotalsFollowEachChange_data() {
        QTest::addColumn<QString>("actions"); // space-separated: tick:G:F, untick:G:F, except:G, none:G
        QTest::addColumn<QList<qint64>>("expected"); // selected files, bytes; deletable files, bytes
        using L = QList<qint64>;
        QTest::newRow("one file") << "tick:0:1" << L{1, 100, 1, 100};
        QTest::newRow("ticked twice, then unticked") << "tick:0:1 tick:0:1 untick:0:1" << L{0, 0, 0, 0};
        QTest::newRow("all but the first, everywhere") << "except:-1" << L{3, 1200, 3, 1200};
        QTest::newRow("every copy of a pair") << "tick:1:0 tick:1:1" << L{2, 2000, 0, 0};
        QTest::newRow("pair whole, then one copy freed")
            << "tick:1:0 tick:1:1 untick:1:0" << L{1, 1000, 1, 1000};
        QTest::newRow("everywhere, then one group cleared") << "except:-1 none:0" << L{1, 1000, 1, 1000};
        QTest::newRow("everywhere, then every group cleared") << "except:-1 none:-1" << L{0, 0, 0, 0};
        QTest::newRow("a group that is not there") << "tick:5:0 except:7 none:9" << L{0, 0, 0, 0};
    }
    void selectionTotalsFollowEachChange() {
        QFETCH(QString, actions);
        QFETCH(QList<qint64>, expected);
        QTemporaryDir data;
        DatabaseService db;
        QVERIFY(db.init(data.path()).isEmpty());
        AppProvider hub(&db);
        const auto group = [](const QString &hash, qint64 size, int files) {
            DuplicateGroup g;
            g.hash = hash;
            g.sizeBytes = size;
            for (int i = 0; i < files; ++i)
                g.files << DuplicateFile::make(QStringLiteral("/%1/%2").arg(hash).arg(i), 0);
            return g;
        };
        hub.dupGroups = {group("a", 100, 3), group("b", 1000, 2)};
        QCOMPARE(hub.totalDupWasted(), 2 * 100 + 1000);
        for (const QString &action : actions.split(u' ')) {
            const QStringList p = action.split(u':');
            if (p[0] == "tick" || p[0] == "untick")
                hub.setDuplicateSelected(p[1].toInt(), p[2].toInt(), p[0] == "tick");
            else if (p[0] == "except")
                hub.selectAllExceptFirst(p[1].toInt());
            else
                hub.deselectAllDuplicates(p[1].toInt());
        }
        const QList<qint64> kept{hub.selectedDuplicateCount(), hub.selectedDuplicateBytes(),
                                 hub.deletableDuplicateCount(), hub.deletableDuplicateBytes()};
        QCOMPARE(kept, expected);
        DuplicateTotals counted;
        counted.recount(hub.dupGroups);
        QCOMPARE(counted.selectedFiles(), expected[0]);
        QCOMPARE(counted.deletableBytes(), expected[3]);
        QCOMPARE(hub.totalDupWasted(), 2 * 100 + 1000);
    }

    // Same-size files that differ in one byte, placed either side of the block edges: the
    // copies of each content form a group with the MD5 of that content, a third variant
    // stays alone, and the groups come in the order of their first file.
    void differencesAroundBlocks_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("at");
        const qint64 block = DuplicateFinderService::kBlock;
        // The sizes sit one byte below, on and above one and two blocks, where a mistake in
        // dividing the file would show. The largest ends in a partial block unless it divides
        // evenly.
        for (qint64 size : {qint64(1), block - 1, block, block + 1, 2 * block - 1, 2 * block, 2 * block + 1,
                            3 * block, qint64(3 * 1024 * 1024 + 5)})
            for (const char *where : {"first byte", "last byte", "middle", "just after the first block",
                                      "just before the last block"}) {
                const qint64 at = placeIn(size, where);
                // Rows without such a place are left out. For a file of exactly one block, the
                // first byte, the last byte and the middle remain.
                if (at >= 0)
                    QTest::addRow("%lld bytes, %s", size, where) << size << at;
            }
    }
    void differencesAroundBlocks() {
        QFETCH(qint64, size);
        QFETCH(qint64, at);
        QTemporaryDir dir;
        const QByteArray base = noise(size, quint32(size));
        const QByteArray other = withByteFlipped(base, at);
        QByteArray third = base;
        // Turns over the second bit where the other variant turns over the first. A byte of 0x40
        // gives 0x41 and 0x42, so the three contents differ from each other at this one place.
        third[at] = char(third[at] ^ 2);
        test::writeFile(dir.filePath("p1"), base);
        test::writeFile(dir.filePath("q1"), other);
        test::writeFile(dir.filePath("u"), third);
        test::writeFile(dir.filePath("p2"), base);
        test::writeFile(dir.filePath("q2"), other);

        // Groups in the order their first file was met.
        QStringList expected{expectedGroup(dir.path(), base, {"p1", "p2"}),
                             expectedGroup(dir.path(), other, {"q1", "q2"})};
        const QStringList order = walkOrder(dir.path());
        const auto firstOf = [&](const QString &line) {
            // Takes the first file back out of the text: "… 1 [p1 p2]" gives "p1 p2]" after the
            // bracket and then "p1" up to the space. This works because the names hold no spaces.
            return order.indexOf(dir.filePath(line.section(u'[', 1).section(u' ', 0, 0).remove(u']')));
        };
        // Both groups have the same size, so only the position of their first file decides which
        // is delivered first.
        if (firstOf(expected[0]) > firstOf(expected[1]))
            expected.swapItemsAt(0, 1);

        DuplicateFinderService service;
        // The minimum is 0 so that the one-byte rows are searched as well.
        QCOMPARE(describeAll(search(service, dir.path(), 0), dir.path()), expected);
    }

    // A search that keeps a cache finds what one without it finds; the next search of the
    // unchanged tree reads no content at all, also from a new service as in a new run.
    void cachedSearchFindsTheSame() {
        Fixture fx;
        DuplicateFinderService plain;
        const QStringList expected = describeAll(search(plain, fx.root), fx.root);
        // Guards the comparisons below against passing merely because both lists are empty.
        QVERIFY(expected.size() >= 3);

        QTemporaryDir cacheDir;
        DuplicateFinderService cached;
        cached.setCacheFolder(cacheDir.path());
        DuplicateSearchReport report;
        QCOMPARE(describeAll(search(cached, fx.root, 10240, &report), fx.root), expected);
        // The cache folder starts out empty, so the first search has to read content; without this
        // check the zero further down would prove little.
        QVERIFY(report.contentBytesRead > 0);
        // The file is there as soon as the search has returned, while the service is still alive.
        QVERIFY(QFileInfo(cacheDir.filePath("hash-cache.bin")).size() > 0);
        QCOMPARE(describeAll(search(cached, fx.root, 10240, &report), fx.root), expected);
        QCOMPARE(report.contentBytesRead, quint64(0));

        // Shares nothing with the earlier service but the folder, so its digests can only come
        // from the file.
        DuplicateFinderService again;
        again.setCacheFolder(cacheDir.path());
        QCOMPARE(describeAll(search(again, fx.root, 10240, &report), fx.root), expected);
        QCOMPARE(report.contentBytesRead, quint64(0));
    }

    // A file rewritten with other content of the same size is read again, whether its time
    // moved on or was put back.
    void changedFileIsReadAgain_data() {
        QTest::addColumn<bool>("timePutBack");
        QTest::newRow("later time") << false;
        QTest::newRow("time put back") << true;
    }
    void changedFileIsReadAgain() {
        QFETCH(bool, timePutBack);
        QTemporaryDir dir;
        QTemporaryDir cacheDir;
        const QByteArray first = noise(20000, 11);
        const QByteArray second = noise(20000, 12);
        test::writeFile(dir.filePath("a"), first);
        test::writeFile(dir.filePath("b"), first);
        // The third file has the size of the other two and the content that "b" takes on later, so
        // the group has to move from a and b to b and c.
        test::writeFile(dir.filePath("c"), second);
        DuplicateFinderService service;
        service.setCacheFolder(cacheDir.path());
        QCOMPARE(describeAll(search(service, dir.path()), dir.path()),
                 QStringList{expectedGroup(dir.path(), first, {"a", "b"})});

        const qint64 seen = modifiedMs(dir.filePath("b"));
        test::writeFile(dir.filePath("b"), second);
        // Writing sets a new time, so the wanted one is set afterwards. In the row with the time
        // put back, size and time both equal what the cache saw, and they alone cannot show the
        // change.
        setModified(dir.filePath("b"), timePutBack ? seen : seen + 10000);
        // Makes sure the file system really stored the time as asked; otherwise the two rows could
        // test the same thing.
        QCOMPARE(modifiedMs(dir.filePath("b")) == seen, timePutBack);

        DuplicateSearchReport report;
        const QList<DuplicateGroup> groups = search(service, dir.path(), 10240, &report);
        QCOMPARE(describeAll(groups, dir.path()), QStringList{expectedGroup(dir.path(), second, {"b", "c"})});
        QVERIFY(report.contentBytesRead > 0);
    }

    // A cache file that is not what the search wrote is ignored and written anew.
    void damagedCacheIsIgnored_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("a digest byte flipped") << "flip";
        QTest::newRow("other content") << "other";
        QTest::newRow("empty") << "empty";
    }
    void damagedCacheIsIgnored() {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        QTemporaryDir cacheDir;
        const QByteArray content = noise(30000, 21);
        test::writeFile(dir.filePath("a"), content);
        test::writeFile(dir.filePath("b"), content);
        test::writeFile(dir.filePath("c"), withByteFlipped(content, 0));
        const QStringList expected{expectedGroup(dir.path(), content, {"a", "b"})};
        DuplicateFinderService service;
        service.setCacheFolder(cacheDir.path());
        QCOMPARE(describeAll(search(service, dir.path()), dir.path()), expected);

        const QString cacheFile = cacheDir.filePath("hash-cache.bin");
        QByteArray bytes = test::readAll(cacheFile);
        // The flip reaches index 4 + 8 + 40 + 4 + 3 = 59, so the file has to be longer than that.
        QVERIFY(bytes.size() > 100);
        // The replacement content keeps the old length, so that row cannot be recognised by size,
        // whereas the cut and empty rows change it.
        if (damage == "cut")
            bytes.chop(bytes.size() / 2);
        else if (damage == "flip")
            bytes[4 + 8 + 40 + 4 + 3] = char(bytes[4 + 8 + 40 + 4 + 3] ^ 0x10); // first record's first digest
        else if (damage == "other")
            bytes = noise(bytes.size(), 22);
        else
            bytes.clear();
        test::writeFile(cacheFile, bytes);

        DuplicateSearchReport report;
        QCOMPARE(describeAll(search(service, dir.path(), 10240, &report), dir.path()), expected);
        // Content read again shows that the damaged file was not used.
        QVERIFY(report.contentBytesRead > 0);
        QCOMPARE(describeAll(search(service, dir.path(), 10240, &report), dir.path()), expected);
        // Reading nothing in the following search shows that the one before it had written a
        // usable cache again.
        QCOMPARE(report.contentBytesRead, quint64(0));
    }

    // The copy that stays is compared byte for byte just before a file goes: one changed in
    // content but not in size or time keeps the selected file.
    void deleteComparesBytes_data() {
        QTest::addColumn<QString>("where"); // the byte of the kept file changed, or none
        QTest::newRow("unchanged") << QString();
        QTest::newRow("first byte") << "first byte";
        QTest::newRow("middle") << "middle";
        QTest::newRow("last byte") << "last byte";
    }
    void deleteComparesBytes() {
        QFETCH(QString, where);
        QTemporaryDir dir;
        DuplicateGroup group = makeGroup(dir.path(), "g", 2, 1500000);
        QCOMPARE(group.files.size(), 2);
        group.files[1].isSelected = true;
        const QString kept = group.files[0].path;
        const QString selected = group.files[1].path;
        // The row without a place changes nothing and serves as the control: there the deletion
        // must go through, so the other rows can only be stopped by the altered byte.
        if (!where.isEmpty()) {
            const QByteArray content = test::readAll(kept);
            test::writeFile(kept, withByteFlipped(content, placeIn(content.size(), where)));
            // Writing moved the time on, and it is put back to what the search recorded. With the
            // size also unchanged, only the content differs from what was found.
            setModified(kept, group.files[0].modifiedMs);
            QCOMPARE(modifiedMs(kept), group.files[0].modifiedMs);
        }
        DuplicateFinderService service;
        const DuplicateDeleteOutcome outcome = service.deleteSelected({group});
        if (where.isEmpty()) {
            QCOMPARE(outcome.deleted, QStringList{selected});
            QVERIFY(!QFileInfo::exists(selected));
            return;
        }
        QVERIFY(outcome.deleted.isEmpty());
        QCOMPARE(outcome.bytesFreed, 0);
        // A difference in content has its own list, apart from the files that changed in size or
        // time.
        QCOMPARE(outcome.mismatched, QStringList{selected});
        QVERIFY(QFileInfo::exists(selected));
        QCOMPARE(outcome.summary(),
                 QStringLiteral("Left %1: its content no longer matches the copy that stays.").arg(selected));
    }

    // The hub keeps the cache beside its data file, the command line beside the app's.
    void cacheLivesBesideDataFile() {
        QTemporaryDir appData;
        QTemporaryDir dir;
        makeGroup(dir.path(), "pair", 2, 30000);
        {
            // The inner scope ends the hub and its database before the command line runs. The hub
            // is declared second and so destroyed first, while the database it points to still
            // exists.
            DatabaseService db;
            QVERIFY(db.init(appData.filePath("hub")).isEmpty());
            db.setSetting(QStringLiteral("moveToRecycleBin"), QStringLiteral("false")); // deletes for good
            AppProvider hub(&db);
            hub.startDuplicateScan(dir.path());
            QTRY_COMPARE(hub.dupScanState, ScanState::done);
            QCOMPARE(hub.dupGroups.size(), 1);
            QVERIFY(QFileInfo(appData.filePath("hub/hash-cache.bin")).size() > 0);
        }

        // Has no cache folder set, so the expectation does not rest on either of the caches being
        // tested.
        DuplicateFinderService service;
        const QStringList expected = describeAll(search(service, dir.path()), dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Changes only the environment handed to the child process, which moves the tool's data
        // folder into the temporary one.
        env.insert("APPDATA", appData.filePath("cli"));
        // The first run starts without a cache and the second finds the one it left; both must
        // print the same groups.
        for (int run = 0; run < 2; ++run) {
            QProcess cli;
            cli.setProcessEnvironment(env);
            cli.start(qEnvironmentVariable("QUENRA_CLI"), {"dupes", dir.path(), "--json"});
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 0);
            QList<DuplicateGroup> printed;
            // Rebuilds groups from the printed JSON so that the same description can be used;
            // arrays keep their order, so the order of groups and files is checked as well.
            for (const QJsonValue &entry : QJsonDocument::fromJson(cli.readAllStandardOutput()).array()) {
                DuplicateGroup g;
                g.hash = entry["hash"].toString();
                g.sizeBytes = entry["sizeBytes"].toInteger();
                for (const QJsonValue &file : entry["files"].toArray())
                    g.files.append(DuplicateFile::make(file.toString(), 0));
                printed.append(g);
            }
            QCOMPARE(describeAll(printed, dir.path()), expected);
            QVERIFY(QFileInfo(appData.filePath("cli/DalmoraCleaner/hash-cache.bin")).size() > 0);
        }
    }

    void cli() {
        Fixture fx;
        DuplicateFinderService service;
        QJsonArray expected;
        for (const DuplicateGroup &g : search(service, fx.root)) {
            QJsonArray files;
            QJsonArray links;
            for (const DuplicateFile &f : g.files) {
                files.append(f.path);
                links.append(QJsonArray::fromStringList(f.links));
            }
            QCOMPARE(g.allocatedBytes, allocationOf(g.files.first().path));
            expected.append(QJsonObject{{"hash", g.hash},
                                        {"sizeBytes", g.sizeBytes},
                                        {"allocatedBytes", g.allocatedBytes},
                                        {"wastedBytes", g.wastedBytes()},
                                        {"files", files},
                                        {"links", links}});
        }
        QVERIFY(expected.size() >= 4);
        // The tool keeps its digest cache in its data folder: a private one, not the user's.
        QTemporaryDir appData;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", appData.path());
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(qEnvironmentVariable("QUENRA_CLI"), {"dupes", fx.root, "--json"});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(QJsonDocument::fromJson(cli.readAllStandardOutput()).array(), expected);

        cli.start(qEnvironmentVariable("QUENRA_CLI"), {"dupes", fx.path("edge/at_a.bin"), "--json"});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 2);
        QVERIFY(cli.readAllStandardOutput().isEmpty());
    }

    // From the command line: empty files are no group unless asked for, and a hard link is
    // one file with another name, shown beside it rather than dropped.
    void cliGroups_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("groups"); // per group: its files, '|' between, ':' before links
        QTest::newRow("empty files left out at --min-kb 0")
            << QStringList{"--min-kb", "0"} << 0 << QStringList{"copy|hard:orig"};
        QTest::newRow("--empty groups them")
            << QStringList{"--empty"} << 0 << QStringList{"copy|hard:orig", "e1|e2"};
        QTest::newRow("--empty with a minimum above zero") << QStringList{"--empty", "--min-kb", "1"} << 2
                                                           << QStringList{};
    }
    void cliGroups() {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QStringList, groups);
        QTemporaryDir dir;
        const QString root = dir.path() + "/t";
        test::writeFile(root + "/e1", QByteArray());
        test::writeFile(root + "/e2", QByteArray());
        test::writeFile(root + "/orig", QByteArray(3000, 'q'));
        test::writeFile(root + "/copy", QByteArray(3000, 'q'));
        if (!test::makeHardLink(root + "/orig", root + "/hard"))
            QSKIP("this file system makes no hard links");
        QProcess cli;
        cli.start(qEnvironmentVariable("QUENRA_CLI"), QStringList{"dupes", root, "--json"} + options);
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), status);
        if (status != 0)
            return;
        const QJsonArray doc = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
        const auto name = [&root](const QJsonValue &v) { return QDir::fromNativeSeparators(v.toString()).mid(root.size() + 1); };
        QStringList got;
        for (const QJsonValue &g : doc) {
            const QJsonArray files = g["files"].toArray();
            const QJsonArray links = g["links"].toArray();
            QCOMPARE(links.size(), files.size());
            QStringList entries;
            for (qsizetype i = 0; i < files.size(); ++i) {
                // Which of two names of one file comes first is the walk's order.
                QStringList names{name(files[i])};
                for (const QJsonValue &l : links[i].toArray())
                    names << name(l);
                names.sort();
                entries << names.join(u':');
            }
            entries.sort();
            got << entries.join(u'|');
        }
        got.sort();
        QCOMPARE(got, groups);
    }
};

// Sets up an application object without a graphical interface, which is enough for the event loop
// that the waiting checks need. The moc file is included after it because the test class is
// declared in a source file rather than a header.
QTEST_GUILESS_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
