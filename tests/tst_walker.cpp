/*
 * Checks folder walking and folder sizing on temporary trees by comparing the results with simpler
 * ways of finding them. Reference, a plain recursive lister, gives the output expected of walk(),
 * and walk() in turn gives the entries expected of walkSpread(). Expected sizes come from
 * bytesOnDisk() and from the allocation in a file's own status. Tests about unreadable folders
 * write the whole tree first, then take a folder's permissions away, run the code inside a
 * DropPrivileges scope, and give the permissions back before the temporary folder is deleted.
 * Results are declared outside that scope so that they can be checked after it has closed.
 */
#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/skip_rule.h"
#include "fs/walk_progress.h"
#include "fs/walker.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <optional>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quenra;
using namespace quenra::fs;
using namespace quenra::test;

namespace {

// What collect() keeps of an entry. Depth counts from 0 for an entry directly in the root, so
// a/b/two.bin has depth 2. A link has size -1, whatever the size of its target.
struct Seen {
    EntryKind kind;
    int depth;
    qint64 size;
};

// Walks root and returns every produced entry by path relative to root; fails on repeats.
std::map<QString, Seen> collect(const QString &root, WalkOptions options = {}, WalkResult *result = nullptr,
                                QStringList *order = nullptr) {
    std::map<QString, Seen> seen;
    const WalkResult r = walk(toNative(root), options, [&](const WalkEntry &e) {
        // Paths are made relative to the root so that tests can name entries as "a/one.txt",
        // wherever the temporary folder lies.
        const QString rel = QDir(root).relativeFilePath(fromNative(e.path));
        if (seen.count(rel))
            qWarning("produced twice: %s", qPrintable(rel));
        seen[rel] = {e.kind, e.depth, e.size};
        // The map sorts its keys by name, so the order in which the walk produced the entries
        // survives only in this list.
        if (order)
            order->append(rel);
        return WalkAction::Continue;
    });
    if (result)
        *result = r;
    return seen;
}

// One folder's entries in the order the system lists them, or nothing when it cannot be listed.
std::optional<std::vector<std::pair<QString, EntryKind>>> listFolder(const QString &path) {
    std::vector<std::pair<QString, EntryKind>> entries;
#ifdef _WIN32
    WIN32_FIND_DATAW data;
    // The trailing wildcard asks for the folder's contents; the bare path would find only the
    // folder itself.
    const QString pattern = path + QStringLiteral("\\*");
    const HANDLE find = ::FindFirstFileW(reinterpret_cast<const wchar_t *>(pattern.utf16()), &data);
    if (find == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // FindFirstFileW has already filled in the first entry, so the body runs before the next one
    // is fetched. The continue below jumps to the loop condition, which still moves on to the next
    // entry.
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const DWORD a = data.dwFileAttributes;
        // The reparse point is tested first because a link to a folder carries the directory
        // attribute too. Tested the other way round, it would count as a Directory and Reference
        // would descend through it.
        entries.emplace_back(name, (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                                   : (a & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Directory
                                   : (a & FILE_ATTRIBUTE_DEVICE)      ? EntryKind::Other
                                                                      : EntryKind::File);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
#else
    // A null result, from a missing folder or one without read permission, becomes nullopt. An
    // empty folder gives an empty vector instead, and Reference counts only the former as an
    // error.
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return std::nullopt;
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // lstat describes the link itself, where stat would report its target, so a link to a
        // folder comes out as Link and is not entered. An entry whose status cannot be read is
        // left out of the list.
        if (::lstat(QFile::encodeName(path + '/' + QFile::decodeName(name)).constData(), &st) != 0)
            continue;
        entries.emplace_back(QFile::decodeName(name), S_ISDIR(st.st_mode)   ? EntryKind::Directory
                                                      : S_ISREG(st.st_mode) ? EntryKind::File
                                                      : S_ISLNK(st.st_mode) ? EntryKind::Link
                                                                            : EntryKind::Other);
    }
    ::closedir(dir);
#endif
    return entries;
}

// The plain depth-first walk, one folder at a time as the system lists it: what any faster
// walk must produce, entry for entry and in the same order.
struct Reference {
    const SkipRule *skip = nullptr;
    // Called after the entry has been appended to produced, so its index is produced.size() - 1.
    std::function<WalkAction(const QString &, EntryKind, int)> decide;
    // A negative value means never. With 1234, that many entries are produced and the next look at
    // the flag ends the walk.
    int cancelAt = -1; // the cancel flag is seen set before this entry
    bool stopOnListingError = false;
    QStringList produced;
    quint64 errors = 0;
    // Once set, it ends the loop at every open level of the recursion, so nothing more is produced
    // while the calls return.
    bool ended = false;

    // Produces a folder's entries in listing order and descends into a subfolder right after
    // producing it, before the next sibling. It is called only while ended is false. The path is
    // joined with the system's separator, so the strings can be compared directly with those of
    // walk().
    void walkFolder(const QString &path, int depth) {
        const auto entries = listFolder(path);
        if (!entries) {
            ++errors;
            // The failed folder has already been produced by its parent; only its contents are
            // missing. Unless stopOnListingError is set, the parent's loop goes on with the next
            // sibling.
            ended = stopOnListingError;
            return;
        }
        // The cancel flag is looked at before every step, the end of a listing included.
        for (std::size_t i = 0; !ended; ++i) {
            if (cancelAt >= 0 && produced.size() >= cancelAt) {
                ended = true;
                break;
            }
            // This comes after the cancel check on purpose. In a folder of 3 entries with cancelAt
            // 3, the pass with i == 3 finds the cancel first, so the walk counts as ended and not
            // as completed.
            if (i == entries->size())
                break;
            const auto &[name, kind] = (*entries)[i];
            const QString child = path + QDir::separator() + name;
            produced << child;
            const WalkAction action = decide(child, kind, depth);
            if (action == WalkAction::Stop) {
                ended = true;
                break;
            }
            // The folder is already in produced here, so a skip rule or SkipChildren hides only
            // its contents. The rule is asked about the bare name, not the path, and never about
            // the root.
            if (kind == EntryKind::Directory && action == WalkAction::Continue &&
                !(skip && skip->skips(toNative(name))))
                walkFolder(child, depth + 1);
        }
    }
};

// 8 x 8 x 8 folders with a few files each, some "build" folders and links: big enough that
// folders are read on several threads while the visitor works.
bool makeWideTree(const QString &root) {
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            for (int c = 0; c < 8; ++c) {
                // For a=1, b=3, c=2 the leaf is top1/build/leaf2. It gets (1+3+2) % 4 + 1 = 3
                // files, of 2, 12 and 22 bytes.
                const QString leaf = QString("%1/top%2/%3/leaf%4")
                                         .arg(root)
                                         .arg(a)
                                         .arg(b == 3 ? QString("build") : QString("mid%1").arg(b))
                                         .arg(c);
                for (int f = 0; f < (a + b + c) % 4 + 1; ++f)
                    writeFile(leaf + QString("/file%1.dat").arg(f), f * 10 + c);
            }
    // The links are part of the tree wherever the system makes them.
    return !canMakeLinks() || (makeLink(root + "/top1", root + "/top2/mid1/link-up") &&
                               makeLink(root + "/top0/mid0/leaf0/file0.dat", root + "/top4/file-link"));
}

// The wide tree in a folder an unprivileged user may enter; when locked, one folder half-way
// cannot be listed until the fixture ends.
struct WideTree {
    // The members depend on their order: root is built from tmp and lockedFolder from root, and
    // members are initialised in the order they are declared. tmp is also destroyed last, after
    // the destructor body has unlocked the folder.
    QTemporaryDir tmp;
    QString root = tmp.filePath("root");
    QString lockedFolder = root + "/top3/mid2";
    bool locked;
    // A constructor cannot end a test through QVERIFY, so the outcome is kept here and each test
    // using the fixture checks it before walking.
    bool ok;
    explicit WideTree(bool lock) : locked(lock) {
        QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7755));
        // The folder is locked only after the whole tree is written, since nothing could be
        // created inside it afterwards. If building the tree fails, no permissions are changed.
        ok = makeWideTree(root) &&
             (!locked || QFile::setPermissions(lockedFolder, QFileDevice::Permissions()));
    }
    // Runs before tmp removes the tree. Without the owner's rights back, the locked folder could
    // not be listed and emptied, and the temporary tree would stay behind.
    ~WideTree() {
        if (locked)
            QFile::setPermissions(lockedFolder, QFileDevice::Permissions(0x7700));
    }
};

// What a test keeps of an entry, to compare walks.
struct Kept {
    QString path;
    EntryKind kind;
    int depth;
    qint64 size;
    qint64 mtimeMs;
    quint64 fileIndex;
    qint64 allocated;
    quint32 links;
    // Compares every field of the struct. A new field has to be added here and, at the same
    // position, in keep(), which fills the struct in order of declaration.
    bool operator==(const Kept &o) const {
        return path == o.path && kind == o.kind && depth == o.depth && size == o.size &&
               mtimeMs == o.mtimeMs && fileIndex == o.fileIndex && allocated == o.allocated && links == o.links;
    }
};
// Copies the path into a QString, so what is kept does not depend on the entry after the visitor
// returns.
Kept keep(const WalkEntry &e) {
    return {fromNative(e.path), e.kind, e.depth, e.size, e.mtimeMs, e.fileIndex, e.allocated, e.links};
}

// What a file occupies on disk as its own status says, ignoring its other links.
qint64 allocationOf(const QString &file) {
    // The -1 for a file whose status cannot be read fails the "> 0" check that callers make before
    // adding the value to a sum.
    const auto status = statNoFollow(toNative(file));
    return status ? status->allocated : -1;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once per row. QFETCH finds a column
// by its name and type, so both must match addColumn.
class TestWalker : public QObject {
    Q_OBJECT
private slots:
    void producesEveryReadableEntryOnceAndFollowsNoLink() {
        QTemporaryDir tmp;
        // A temporary folder is made for its owner alone. The read and enter bits for group and
        // others let the walk below reach the tree when it runs as another user.
        QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7755));
        const QString root = tmp.filePath("root");
        const QString outside = tmp.filePath("outside");
        writeFile(root + "/a/one.txt", 10);
        writeFile(root + "/a/b/two.bin", 20);
        writeFile(root + QString::fromUtf8("/ünïcødé/日本.txt"), 5);
        writeFile(root + "/locked/hidden.txt", 7);
        writeFile(outside + "/big.bin", 4096);
        QUENRA_LINK_OR_SKIP(outside, root + "/to-outside");
        // This link points back at the root. A walk that followed links would go round through
        // a/loop/a/loop and so on, instead of listing it once as a Link.
        QUENRA_LINK_OR_SKIP(root, root + "/a/loop");
        QUENRA_LINK_OR_SKIP(outside + "/big.bin", root + "/file-link");
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        // Locked only after hidden.txt is written and the steps that may skip the test are past,
        // so a skipped run leaves no folder that cannot be removed.
        QVERIFY(QFile::setPermissions(root + "/locked", QFileDevice::Permissions()));

        WalkOptions options;
        options.withMetadata = true;
        WalkResult result;
        std::map<QString, Seen> seen;
        {
            // On Unix, permission bits do not hold back the superuser, so a run as root would list
            // the locked folder and find no error. The scope closes before the permissions are
            // changed back.
            DropPrivileges unprivileged;
            seen = collect(root, options, &result);
        }
        // Unlocked before the first check, because a failing QCOMPARE returns from the test at
        // once and the temporary folder could then not be emptied.
        QFile::setPermissions(root + "/locked", QFileDevice::Permissions(0x7700));

        const std::map<QString, EntryKind> expected{{"a", EntryKind::Directory},
                                                    {"a/one.txt", EntryKind::File},
                                                    {"a/b", EntryKind::Directory},
                                                    {"a/b/two.bin", EntryKind::File},
                                                    {"a/loop", EntryKind::Link},
                                                    {QString::fromUtf8("ünïcødé"), EntryKind::Directory},
                                                    {QString::fromUtf8("ünïcødé/日本.txt"), EntryKind::File},
                                                    {"locked", EntryKind::Directory},
                                                    {"to-outside", EntryKind::Link},
                                                    {"file-link", EntryKind::Link}};
        // Equal counts, together with every expected name being present, make the two sets the
        // same. Something reached through a link, or locked/hidden.txt, would raise the count
        // above 10.
        QCOMPARE(seen.size(), expected.size());
        for (const auto &[rel, kind] : expected) {
            // Presence is checked first because seen[rel] would insert a blank entry for a missing
            // name.
            QVERIFY2(seen.count(rel), qPrintable(rel));
            QCOMPARE(int(seen[rel].kind), int(kind));
        }
        QCOMPARE(seen["a/one.txt"].size, 10);
        QCOMPARE(seen["a/b/two.bin"].size, 20);
        QCOMPARE(seen["a/b/two.bin"].depth, 2);
        QCOMPARE(seen["file-link"].size, -1);
        QCOMPARE(result.listingErrors, quint64(1));
    }

    // Big enough that the folders are read ahead on other threads while the visitor works.
    void walkMatchesThePlainDepthFirstOrder_data() {
        QTest::addColumn<bool>("skipRule");
        QTest::addColumn<int>("skipChildrenEvery"); // the visitor skips every n-th folder; 0: none
        QTest::addColumn<int>("stopAt");            // the visitor stops at this entry; -1: never
        QTest::addColumn<int>("cancelAt");          // the cancel flag is set after this many entries
        QTest::addColumn<bool>("locked");           // one folder half-way cannot be listed
        QTest::addColumn<bool>("stopOnListingError");
        QTest::newRow("whole tree") << false << 0 << -1 << -1 << false << false;
        QTest::newRow("skip rule") << true << 0 << -1 << -1 << false << false;
        QTest::newRow("visitor skips folders") << true << 3 << -1 << -1 << false << false;
        QTest::newRow("visitor stops early") << false << 0 << 57 << -1 << false << false;
        QTest::newRow("visitor stops late") << false << 5 << 1500 << -1 << false << false;
        QTest::newRow("cancelled") << false << 0 << -1 << 1234 << false << false;
        QTest::newRow("unreadable folder walked past") << false << 0 << -1 << -1 << true << false;
        QTest::newRow("unreadable folder ends the walk") << false << 0 << -1 << -1 << true << true;
    }
    void walkMatchesThePlainDepthFirstOrder() {
        QFETCH(bool, skipRule);
        QFETCH(int, skipChildrenEvery);
        QFETCH(int, stopAt);
        QFETCH(int, cancelAt);
        QFETCH(bool, locked);
        QFETCH(bool, stopOnListingError);

        if (locked)
            QUENRA_SKIP_WITHOUT_PERMISSIONS();
        const WideTree tree(locked);
        QVERIFY(tree.ok);
        const QString &root = tree.root;

        // Counts the folders given to decide, across calls. The walk and the reference skip the
        // same folders only if both start from 0 and meet the folders in the same order.
        int folderCount = 0;
        const auto decide = [&](int index, EntryKind kind) {
            // The index counts from 0 and stopAt from 1, so 57 stops at index 56, the 57th entry.
            // With -1 the comparison is never true.
            if (index + 1 == stopAt)
                return WalkAction::Stop;
            // With 3, the third, sixth and ninth folders are produced but not entered. The kind is
            // tested first so that files and links do not move the count.
            if (kind == EntryKind::Directory && skipChildrenEvery > 0 &&
                ++folderCount % skipChildrenEvery == 0)
                return WalkAction::SkipChildren;
            return WalkAction::Continue;
        };

        Reference reference;
        reference.skip = skipRule ? &SkipRule::flutterProjects() : nullptr;
        reference.cancelAt = cancelAt;
        reference.stopOnListingError = stopOnListingError;
        reference.decide = [&](const QString &, EntryKind kind, int) {
            return decide(reference.produced.size() - 1, kind);
        };

        QStringList produced;
        WalkResult result;
        std::atomic<bool> cancel{false};
        {
            DropPrivileges unprivileged;
            // The reference runs in the same scope as the walk, so both are refused the same
            // folder.
            reference.walkFolder(QDir::toNativeSeparators(root), 0); // the walk's paths are native
            // The reference has advanced the count. Without this reset, the walk would skip
            // different folders from the first one on.
            folderCount = 0;
            WalkOptions options;
            options.skip = reference.skip;
            options.cancel = &cancel;
            options.stopOnListingError = stopOnListingError;
            result = walk(toNative(root), options, [&](const WalkEntry &e) {
                produced << fromNative(e.path);
                const WalkAction action = decide(produced.size() - 1, e.kind);
                // The flag is set after the entry has been recorded, so the walk should produce
                // exactly cancelAt entries, which is where the reference ends too.
                if (produced.size() == cancelAt)
                    cancel = true;
                return action;
            });
        }

        // Two empty lists would also compare equal. This makes sure that there is something to
        // compare, even in the row that stops at entry 57.
        QVERIFY(reference.produced.size() >= 50);
        QCOMPARE(produced, reference.produced);
        QCOMPARE(result.listingErrors, reference.errors);
        QCOMPARE(result.entries, quint64(produced.size()));
        QCOMPARE(result.completed, !reference.ended);
    }

    // Read in no order on several threads, the spread walk must still produce walk()'s entries,
    // each once with the same metadata, and their places must give back walk()'s order.
    void spreadWalkGivesTheWalksEntriesInPlaceOrder_data() {
        QTest::addColumn<bool>("skipRule");
        QTest::addColumn<bool>("visitorSkips"); // the visitor does not descend into "mid5" folders
        QTest::addColumn<bool>("locked");       // one folder half-way cannot be listed
        QTest::newRow("whole tree") << false << false << false;
        QTest::newRow("skip rule") << true << false << false;
        QTest::newRow("visitor skips folders") << false << true << false;
        QTest::newRow("unreadable folder walked past") << false << false << true;
    }
    void spreadWalkGivesTheWalksEntriesInPlaceOrder() {
        QFETCH(bool, skipRule);
        QFETCH(bool, visitorSkips);
        QFETCH(bool, locked);
        if (locked)
            QUENRA_SKIP_WITHOUT_PERMISSIONS();
        const WideTree tree(locked);
        QVERIFY(tree.ok);
        const QString &root = tree.root;

        WalkOptions options;
        options.skip = skipRule ? &SkipRule::flutterProjects() : nullptr;
        options.withMetadata = true;
        // The answer depends on the entry alone and not on a running count, because the spread
        // walk meets the folders in no fixed order and must still leave out the same ones.
        const auto decide = [&](const WalkEntry &e) {
            return visitorSkips && e.kind == EntryKind::Directory &&
                           fromNative(e.name()) == QLatin1String("mid5")
                       ? WalkAction::SkipChildren
                       : WalkAction::Continue;
        };
        std::vector<Kept> ordered;
        std::mutex mutex;
        std::vector<std::pair<std::vector<std::uint32_t>, Kept>> spread;
        int visitors = 0;
        bool visitorMovedThread = false;
        WalkResult orderedResult;
        WalkResult spreadResult;
        {
            DropPrivileges unprivileged;
            orderedResult = walk(toNative(root), options, [&](const WalkEntry &e) {
                ordered.push_back(keep(e));
                return decide(e);
            });
            // The factory may be called on several threads, so it takes the lock before counting.
            // The visitor it returns remembers the thread it was made on, and the check below
            // requires that same thread to make all of its calls.
            spreadResult = walkSpread(toNative(root), options, [&]() -> SpreadVisitor {
                {
                    std::lock_guard lock(mutex);
                    ++visitors;
                }
                return [&, thread = std::this_thread::get_id()](const WalkEntry &e, WalkPlace place) {
                    std::lock_guard lock(mutex);
                    visitorMovedThread |= std::this_thread::get_id() != thread;
                    // The place is copied into a vector for sorting after the walk. Vectors
                    // compare element by element with a prefix first, so {2} < {2, 0} < {3}: a
                    // folder, then its contents, then its next sibling.
                    spread.emplace_back(std::vector<std::uint32_t>(place.begin(), place.end()), keep(e));
                    return decide(e);
                };
            });
        }

        QVERIFY(ordered.size() >= 500);
        QVERIFY(visitors >= 1);
        QVERIFY(!visitorMovedThread);
        std::sort(spread.begin(), spread.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        QCOMPARE(spread.size(), ordered.size());
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            QVERIFY2(spread[i].second == ordered[i],
                     qPrintable(spread[i].second.path + " / " + ordered[i].path));
            // A place has one number per level. An entry directly in the root has depth 0 and one
            // number; top0/mid1/leaf2 has depth 2 and three.
            QCOMPARE(int(spread[i].first.size()), ordered[i].depth + 1);
        }
        QCOMPARE(spreadResult.entries, orderedResult.entries);
        QCOMPARE(spreadResult.listingErrors, orderedResult.listingErrors);
        QCOMPARE(spreadResult.listingErrors, quint64(locked ? 1 : 0));
        QVERIFY(spreadResult.completed);
    }

    void spreadWalkEndsEarly_data() {
        QTest::addColumn<bool>("byVisitor"); // the visitor answers Stop; else the cancel flag is set
        QTest::newRow("visitor stops") << true;
        QTest::newRow("cancelled") << false;
    }
    void spreadWalkEndsEarly() {
        QFETCH(bool, byVisitor);
        QTemporaryDir tmp;
        QVERIFY(makeWideTree(tmp.filePath("root")));
        std::atomic<bool> cancel{false};
        // Atomic because visitors on different threads count into it together, so each call gets
        // its own number.
        std::atomic<int> seen{0};
        WalkOptions options;
        options.cancel = &cancel;
        const WalkResult result = walkSpread(toNative(tmp.filePath("root")), options, [&]() -> SpreadVisitor {
            return [&](const WalkEntry &, WalkPlace) {
                if (++seen < 100)
                    return WalkAction::Continue;
                // From the 100th call on, either the flag is set and the visitor still answers
                // Continue, or Stop is returned. Each row therefore tests one way of ending by
                // itself.
                if (!byVisitor)
                    cancel = true;
                return byVisitor ? WalkAction::Stop : WalkAction::Continue;
            };
        });
        QVERIFY(!result.completed);
        // Each thread ends at its next entry: at most one more entry per thread after the 100th.
        QVERIFY(seen >= 100);
        QVERIFY(seen < 100 + 64);
        // Shows that the bound means an early end. The tree has 8 + 64 + 512 folders and 1280
        // files, 1864 entries besides the links, while at most 163 may have been visited.
        QVERIFY(collect(tmp.filePath("root")).size() > 1000);
    }

    // Whichever thread's visitor throws, the walk ends and the caller gets the exception.
    void spreadWalkPassesOnWhatAVisitorThrows() {
        QTemporaryDir tmp;
        QVERIFY(makeWideTree(tmp.filePath("root")));
        std::atomic<int> seen{0};
        bool thrown = false;
        try {
            walkSpread(toNative(tmp.filePath("root")), {}, [&]() -> SpreadVisitor {
                return [&](const WalkEntry &, WalkPlace) {
                    // The atomic count reaches 50 in a single call, so exactly one visitor throws,
                    // on whichever thread that call falls.
                    if (++seen == 50)
                        throw std::runtime_error("visitor failed");
                    return WalkAction::Continue;
                };
            });
        } catch (const std::runtime_error &e) {
            // The message is compared as well, so a different runtime_error raised by the walk
            // itself does not pass for the visitor's.
            thrown = QByteArray(e.what()) == "visitor failed";
        }
        QVERIFY(thrown);
        // The other threads stop too, though only once the throwing one has unwound.
        QVERIFY(std::size_t(seen) < collect(tmp.filePath("root")).size());
    }

    void folderComesBeforeItsContents() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("x/y/z/file"), 1);
        writeFile(tmp.filePath("x/w"), 1);
        // Only relative positions are checked, since the order of siblings is whatever the
        // system's listing gives.
        QStringList order;
        collect(tmp.path(), {}, nullptr, &order);
        QVERIFY(order.indexOf("x") < order.indexOf("x/y"));
        QVERIFY(order.indexOf("x/y") < order.indexOf("x/y/z"));
        QVERIFY(order.indexOf("x/y/z") < order.indexOf("x/y/z/file"));
        // Depth first: a subtree is finished before the next sibling of its folder.
        const int w = order.indexOf("x/w");
        const int y = order.indexOf("x/y");
        const int file = order.indexOf("x/y/z/file");
        // Either w was listed before y, or it follows the last entry of y's subtree. A walk that
        // went level by level could put w between y and y/z/file.
        QVERIFY(w < y || w > file);
    }

    void skipRuleListsButDoesNotDescend_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("largeFileRule");
        QTest::addColumn<bool>("descended");
        QTest::newRow("build is skipped") << "build" << false << false;
        QTest::newRow(".dart_tool is skipped") << ".dart_tool" << false << false;
        QTest::newRow("case matters") << "Build" << false << true;
        QTest::newRow("lib is walked") << "lib" << false << true;
        QTest::newRow("dollar prefix, large files") << "$Custom" << true << false;
        QTest::newRow("dollar prefix, projects") << "$Custom" << false << true;
        QTest::newRow("ProgramData, large files") << "ProgramData" << true << false;
    }
    void skipRuleListsButDoesNotDescend() {
        QFETCH(QString, folder);
        QFETCH(bool, largeFileRule);
        QFETCH(bool, descended);
        QTemporaryDir tmp;
        // The rule is met one level below the root, by a folder with contents of its own. The
        // folder must appear in each row; only app/<folder>/inner depends on the rule.
        writeFile(tmp.filePath("app/" + folder + "/inner/file"), 3);
        WalkOptions options;
        options.skip = largeFileRule ? &SkipRule::largeFiles() : &SkipRule::flutterProjects();
        const auto seen = collect(tmp.path(), options);
        QVERIFY(seen.count("app/" + folder));
        QCOMPARE(seen.count("app/" + folder + "/inner") == 1, descended);
    }

    void cancelEndsTheWalkAtOnce() {
        QTemporaryDir tmp;
        QString deep = tmp.path();
        // Each level holds a, b and the next level, apart from the last, which has only the files.
        // That makes 40 + 80 = 120 entries, so the 60th comes half-way.
        for (int i = 0; i < 40; ++i) {
            deep += "/level" + QString::number(i);
            writeFile(deep + "/a", 1);
            writeFile(deep + "/b", 1);
        }
        std::atomic<bool> cancel{false};
        WalkOptions options;
        options.cancel = &cancel;
        int produced = 0;
        int afterCancel = 0;
        const WalkResult r = walk(toNative(tmp.path()), options, [&](const WalkEntry &e) {
            // Counts calls made once the flag is already set. The 60th call sets it after this
            // test and so does not count itself; a single further call would.
            if (cancel)
                ++afterCancel;
            if (++produced == 60)
                cancel = true; // deep inside the tree, many levels open
            return WalkAction::Continue;
        });
        QCOMPARE(afterCancel, 0);
        QCOMPARE(produced, 60);
        QVERIFY(!r.completed);
    }

    void visitorCanStopAndSkipChildren() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("p/pubspec.yaml"), 1);
        writeFile(tmp.filePath("p/lib/main.dart"), 1);
        int count = 0;
        walk(toNative(tmp.path()), {}, [&](const WalkEntry &e) {
            ++count;
            // The root holds only p, so one call proves that neither lib nor pubspec.yaml was
            // visited. The second walk gets the same count from Stop, but must also report that it
            // did not complete.
            return e.kind == EntryKind::Directory ? WalkAction::SkipChildren : WalkAction::Continue;
        });
        QCOMPARE(count, 1);
        count = 0;
        const WalkResult r = walk(toNative(tmp.path()), {}, [&](const WalkEntry &) {
            ++count;
            return WalkAction::Stop;
        });
        QCOMPARE(count, 1);
        QVERIFY(!r.completed);
    }

    void missingRootProducesNothing() {
        QTemporaryDir tmp;
        int count = 0;
        const WalkResult r = walk(toNative(tmp.filePath("nope")), {}, [&](const WalkEntry &) {
            ++count;
            return WalkAction::Continue;
        });
        QCOMPARE(count, 0);
        // A root that cannot be listed counts as one listing error, like a folder further down,
        // and the visitor is not called.
        QCOMPARE(r.listingErrors, quint64(1));
    }

    // Callers tell files apart by the identity the walk reports, without asking each file again:
    // it must be the file's own, shared by its hard links, and absent for everything else.
    void metadataNamesEachFile() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("a"), 10);
        writeFile(tmp.filePath("sub/b"), 20);
        QUENRA_LINK_OR_SKIP(tmp.filePath("a"), tmp.filePath("link-to-a"));
#ifndef _WIN32
        QCOMPARE(::link(QFile::encodeName(tmp.filePath("a")).constData(),
                        QFile::encodeName(tmp.filePath("sub/a-again")).constData()),
                 0);
#endif
        WalkOptions options;
        options.withMetadata = true;
        // Volume, file index and change time, in that order; the checks below depend on the
        // positions. Files are told apart by the first two, and the third comes from the file's
        // status as well.
        std::map<QString, std::tuple<std::uint64_t, std::uint64_t, std::int64_t>> identity;
        std::map<QString, std::pair<std::int64_t, std::uint32_t>> space;
        walk(toNative(tmp.path()), options, [&](const WalkEntry &e) {
            const QString rel = QDir(tmp.path()).relativeFilePath(fromNative(e.path));
            identity[rel] = {e.volume, e.fileIndex, e.changeNs};
            space[rel] = {e.allocated, e.links};
            return WalkAction::Continue;
        });
        QStringList walked;
        // Gathered only for the failure message, which then shows what the walk did produce when a
        // name is missing.
        for (const auto &kept : identity)
            walked << kept.first;
        for (const QString rel : {"a", "sub/b", "link-to-a", "sub"})
            QVERIFY2(identity.count(rel), qPrintable(walked.join(", ")));
        for (const QString rel : {"a", "sub/b"}) {
            const auto status = statNoFollow(toNative(tmp.filePath(rel)));
            QVERIFY(status);
            const auto [volume, fileIndex, changeNs] = identity.at(rel);
#ifdef _WIN32
            QCOMPARE(fileIndex, 0u); // the listing does not carry it; callers ask the file
#else
            QCOMPARE(volume, status->volume);
            QCOMPARE(fileIndex, status->fileIndex);
            QCOMPARE(changeNs, status->changeNs);
            QCOMPARE(space.at(rel).second, status->links);
#endif
            // Checked on every system, unlike the identity above: the allocation the walk reports
            // has to equal the one in the file's own status.
            QCOMPARE(space.at(rel).first, status->allocated);
            QVERIFY(space.at(rel).first > 0);
        }
        // Only regular files occupy space of their own.
        QCOMPARE(space.at("link-to-a").first, -1);
        QCOMPARE(space.at("sub").first, -1);
        // Links and folders carry zeros for all three values, so a caller must not take two of
        // them for the same file because their identities are equal.
        QCOMPARE(identity.at("link-to-a"),
                 std::make_tuple(std::uint64_t(0), std::uint64_t(0), std::int64_t(0)));
        QCOMPARE(identity.at("sub"), std::make_tuple(std::uint64_t(0), std::uint64_t(0), std::int64_t(0)));
#ifndef _WIN32
        QVERIFY(std::get<1>(identity.at("a")) != std::get<1>(identity.at("sub/b")));
        // A hard link is a second name for the same file, so the whole tuple matches, change time
        // included.
        QCOMPARE(identity.at("sub/a-again"), identity.at("a"));
        // The two names are a and sub/a-again. The symbolic link link-to-a is a file of its own
        // and does not raise the count.
        QCOMPARE(space.at("a").second, 2u);
        QCOMPARE(space.at("sub/b").second, 1u);
#endif
    }

    void dirSizeCountsRegularFilesOnly() {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("d/a"), 100);
        writeFile(tmp.filePath("d/sub/b"), 250);
        writeFile(tmp.filePath("d/sub/deeper/c"), 1);
        writeFile(tmp.filePath("big"), 1 << 20);
        QUENRA_LINK_OR_SKIP(tmp.filePath("big"), tmp.filePath("d/link-to-big"));
        // Points to the folder that holds d. Following it would bring in big and then d again, so
        // the size would be wrong or the walk would not end.
        QUENRA_LINK_OR_SKIP(tmp.path(), tmp.filePath("d/sub/link-to-parent"));
        const qint64 own = bytesOnDisk(tmp.filePath("d/a")) + bytesOnDisk(tmp.filePath("d/sub/b")) +
                           bytesOnDisk(tmp.filePath("d/sub/deeper/c"));
        QVERIFY(own > 0);
        QCOMPARE(bytesOnDisk(tmp.filePath("d")), own); // the reference follows no link either
        QCOMPARE(dirSize(toNative(tmp.filePath("d"))), own);
        // Neither the link's target nor the files' lengths.
        QVERIFY(own < bytesOnDisk(tmp.filePath("big")));
        // 351 is 100 + 250 + 1, the sum of the three lengths, so a measure that added lengths
        // would be caught here.
        QVERIFY(own != 351);
        QCOMPARE(dirSize(toNative(tmp.filePath("missing"))), 0);
    }

    // Every measure of a folder counts what deleting it frees: bytes on disk, not lengths; a
    // hard-linked file once, and not at all while a link outside keeps its data.
    void sizesCountBytesOnDisk_data() {
        QTest::addColumn<QStringList>("files");    // "path=length", below the fixture
        QTest::addColumn<QStringList>("hardLinks"); // "existing>new name"
        QTest::addColumn<bool>("sparse");          // d/sparse: 10 MiB long, 4 KiB written
        QTest::addColumn<QStringList>("counted");  // the files whose allocation the measure is
        // d/empty adds nothing to the lengths and is left out of the counted files, whose
        // allocation must be above 0. Where blocks are 4 KiB, 100 and 5000 bytes take 4096 + 8192
        // = 12288 bytes, against a length of 5100.
        QTest::newRow("lengths round up to blocks")
            << QStringList{"d/a=100", "d/sub/b=5000", "d/empty=0"} << QStringList{} << false
            << QStringList{"d/a", "d/sub/b"};
        QTest::newRow("sparse file by what is written")
            << QStringList{"d/a=100"} << QStringList{} << true << QStringList{"d/a", "d/sparse"};
        QTest::newRow("two links inside count once")
            << QStringList{"d/one=40000"} << QStringList{"d/one>d/sub/two"} << false << QStringList{"d/one"};
        QTest::newRow("a link outside keeps the data")
            << QStringList{"d/one=40000", "d/a=100"} << QStringList{"d/one>outside/two"} << false
            << QStringList{"d/a"};
        // The length still counts both names inside d, 80000 bytes, while the allocation is 0:
        // deleting d would leave the data reachable through outside/three.
        QTest::newRow("three links, one outside")
            << QStringList{"d/one=40000"} << QStringList{"d/one>d/two", "d/one>outside/three"} << false
            << QStringList{};
    }
    void sizesCountBytesOnDisk() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, hardLinks);
        QFETCH(bool, sparse);
        QFETCH(QStringList, counted);
#ifdef _WIN32
        if (!hardLinks.isEmpty())
            QSKIP("Windows listings carry no link count");
        // Only a file marked sparse keeps its holes there, and the listing reads that mark.
        if (sparse)
            QSKIP("an unmarked file keeps no holes on Windows");
#endif
        QTemporaryDir tmp;
        const QString d = tmp.filePath("d");
        qint64 lengths = 0;
        for (const QString &file : files) {
            const QStringList parts = file.split('=');
            writeFile(tmp.filePath(parts[0]), QByteArray(parts[1].toLongLong(), 'x'));
            // Only what lies below d is measured, so only those lengths are added.
            if (parts[0].startsWith("d/"))
                lengths += parts[1].toLongLong();
        }
        for (const QString &pair : hardLinks) {
            const QStringList parts = pair.split('>');
            // A hard link can only be made in a folder that exists, and sub or outside may not
            // have been created by the files above.
            makeDir(QFileInfo(tmp.filePath(parts[1])).absolutePath());
            if (!makeHardLink(tmp.filePath(parts[0]), tmp.filePath(parts[1])))
                QSKIP("this file system makes no hard links");
            // Lengths are counted once per name, so a second link inside d adds its 40000 bytes
            // again. measure.length is expected to do the same, unlike measure.allocated.
            if (parts[1].startsWith("d/"))
                lengths += QFileInfo(tmp.filePath(parts[0])).size();
        }
        const qint64 sparseLength = qint64(10) << 20;
        if (sparse) {
            QVERIFY(writeSparse(d + "/sparse", sparseLength, noise(4096, 1)));
            // A file system that fills the gap gives the file close to its full 10 MiB. Half of
            // that separates this from the small amount a file with a hole takes.
            if (allocationOf(d + "/sparse") >= sparseLength / 2)
                QSKIP("this file system made no hole");
            lengths += sparseLength;
        }
        qint64 expected = 0;
        for (const QString &file : counted) {
            QVERIFY(allocationOf(tmp.filePath(file)) > 0);
            expected += allocationOf(tmp.filePath(file));
        }
        // If allocation and length happened to be equal, a measure that added lengths would pass
        // unnoticed.
        QVERIFY(expected != lengths);
        QCOMPARE(bytesOnDisk(d), expected);
        if (sparse)
            QVERIFY(expected < 1 << 20);

        const NativeString folder = toNative(d);
        QCOMPARE(dirSize(folder), expected);
        const FolderMeasure measure = measureFolder(folder);
        QCOMPARE(measure.allocated, expected);
        QCOMPARE(measure.length, lengths);
        QCOMPARE(measure.unreadable, quint64(0));
        QVERIFY(measure.complete);
        // The same folder given twice must get its full size both times, so a hard-linked file
        // counted for the first may not be left out of the second.
        QCOMPARE(dirSizes({folder, folder}), std::vector<std::int64_t>(2, expected));
        // The cap of 1 TiB is far above the fixture, so quickSize has to add up everything and
        // agree with the other measures.
        QCOMPARE(quickSize(folder, nullptr, qint64(1) << 40), expected);
    }

    // A folder that cannot be listed does not end the measuring: what can be read is counted,
    // wherever it lies beside the folder, and the folder is counted as unreadable.
    void sizingCountsWhatItCanReadAndTheUnreadableFolders() {
        QTemporaryDir tmp;
        QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7755));
        const QString d = tmp.filePath("d");
        const QStringList lockedFolders = {d + "/locked", d + "/sub/also-locked"};
        for (const QString &folder : lockedFolders)
            writeFile(folder + "/x", 100000);
        // Enough readable files on every side of the locked folders that no listing order puts
        // them all first.
        for (int i = 0; i < 12; ++i) {
            writeFile(d + QStringLiteral("/f%1").arg(i), 5000);
            writeFile(d + QStringLiteral("/sub/g%1").arg(i), 9000);
        }
        writeFile(d + "/after/y", 10);
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        // Taken while the folders can still be read. What should remain countable later is the
        // whole of d less these two.
        const qint64 lockedAway = bytesOnDisk(lockedFolders[0]) + bytesOnDisk(lockedFolders[1]);
        const qint64 readable = bytesOnDisk(d) - lockedAway;
        QVERIFY(readable > 0);
        QVERIFY(lockedAway > 0);
        for (const QString &folder : lockedFolders)
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
        FolderMeasure measure;
        FolderMeasure lockedRoot;
        qint64 size = -1;
        std::vector<std::int64_t> sizes;
        std::vector<std::uint64_t> unreadable;
        {
            DropPrivileges unprivileged;
            measure = measureFolder(toNative(d));
            lockedRoot = measureFolder(toNative(lockedFolders[0]));
            size = dirSize(toNative(d));
            // Both folders are measured in one call. The unreadable counts line up with the
            // folders by position: two inside d, none inside d/after.
            sizes = dirSizes({toNative(d), toNative(d + "/after")}, nullptr, nullptr, &unreadable);
        }
        for (const QString &folder : lockedFolders)
            QFile::setPermissions(folder, QFileDevice::Permissions(0x7700));
        QCOMPARE(measure.allocated, readable);
        QCOMPARE(measure.unreadable, quint64(2));
        QStringList named;
        for (const NativeString &path : measure.firstUnreadable)
            named << QDir::fromNativeSeparators(fromNative(path));
        // The order in which unreadable folders are met is not fixed, so the names are sorted.
        // lockedFolders is already sorted, as "locked" comes before "sub".
        named.sort();
        QCOMPARE(named, lockedFolders);
        // Complete is about the measuring reaching its end. Unreadable folders are reported by
        // their own count and leave it true.
        QVERIFY(measure.complete);
        QCOMPARE(size, readable);
        QCOMPARE(sizes, (std::vector<std::int64_t>{readable, bytesOnDisk(d + "/after")}));
        QCOMPARE(unreadable, (std::vector<std::uint64_t>{2, 0}));
        // A folder that cannot be listed itself holds nothing that can be counted.
        QCOMPARE(lockedRoot.allocated, 0);
        QCOMPARE(lockedRoot.unreadable, quint64(1));
    }

    // Measured side by side and in no order, each folder must still come to what dirSize says,
    // an unreadable folder inside included.
    // Closing the app during a sizing sets the cancel flag: the measuring ends there, with
    // whatever it had summed (nothing, when the flag was set before it began).
    void sizingStopsWhenCancelled_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("running") << false;
        QTest::newRow("cancelled") << true;
    }
    void sizingStopsWhenCancelled() {
        QFETCH(bool, cancelled);
        QTemporaryDir tmp;
        std::vector<NativeString> folders;
        for (int f = 0; f < 3; ++f) {
            // Files are named by i % 4 only, so the 20 writes land on four files, sub0 to sub3,
            // each written five times.
            for (int i = 0; i < 20; ++i)
                writeFile(tmp.filePath(QStringLiteral("f%1/sub%2/file").arg(f).arg(i % 4)), 10);
            folders.push_back(toNative(tmp.filePath(QStringLiteral("f%1").arg(f))));
        }
        const std::atomic<bool> cancel{cancelled};
        // Each folder holds four files of 10 bytes.
        const std::int64_t each = cancelled ? 0 : bytesOnDisk(tmp.filePath("f0"));
        // 40 is the combined length of the four files, so the expected value has to be an
        // allocation and not a sum of lengths.
        QVERIFY(cancelled || each > 40);
        // With the flag set beforehand, there is still one result per folder, each 0; the list
        // does not become shorter.
        QCOMPARE(dirSizes(folders, nullptr, &cancel), std::vector<std::int64_t>(3, each));
        QCOMPARE(dirSize(folders.front(), nullptr, &cancel), each);
    }

    void dirSizesAgreeWithDirSize() {
        QTemporaryDir tmp;
        QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7755));
        // The folders repeat with i % 5 and i % 7, but the file name holds i itself, so all 40
        // files are distinct. Their lengths run from 100 to 139 bytes.
        for (int i = 0; i < 40; ++i)
            writeFile(tmp.filePath(QStringLiteral("deep/%1/%2/f%3").arg(i % 5).arg(i % 7).arg(i)), 100 + i);
        writeFile(tmp.filePath("wide/big"), 1 << 20);
        // Three hundred folders side by side, all empty but one. The only file below them is in
        // sub299, so losing a single folder's result could change the sum.
        for (int i = 0; i < 300; ++i)
            QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("wide/sub%1").arg(i)));
        writeFile(tmp.filePath("wide/sub299/last"), 7);
        writeFile(tmp.filePath("links/own"), 3);
        QUENRA_LINK_OR_SKIP(tmp.filePath("wide/big"), tmp.filePath("links/to-big"));
        QUENRA_LINK_OR_SKIP(tmp.path(), tmp.filePath("links/to-top"));
        QVERIFY(QDir(tmp.path()).mkdir("empty"));
        // Files beside unreadable folders, which are walked past: every readable file counts.
        qint64 lockedReadable = 0;
        for (int i = 0; i < 20; ++i) {
            // Lengths double from 1 byte to 512 KiB, and each file's allocation is added while it
            // can still be read.
            writeFile(tmp.filePath(QStringLiteral("locked/f%1").arg(i)), qint64(1) << i);
            lockedReadable += bytesOnDisk(tmp.filePath(QStringLiteral("locked/f%1").arg(i)));
        }
        const QStringList lockedFolders = {"locked/x", "locked/y", "locked/z"};
        QUENRA_SKIP_WITHOUT_PERMISSIONS();
        // Measured before any permission is removed. The locked folder gets its expected value
        // from the sum above, because the inside files written below must not count.
        const qint64 deep = bytesOnDisk(tmp.filePath("deep"));
        const qint64 wide = bytesOnDisk(tmp.filePath("wide"));
        const qint64 links = bytesOnDisk(tmp.filePath("links"));
        for (const QString &folder : lockedFolders) {
            writeFile(tmp.filePath(folder + "/inside"), 1 << 21);
            QVERIFY(QFile::setPermissions(tmp.filePath(folder), QFileDevice::Permissions()));
        }

        // The checks below use positions in this list, so new names belong at the end. "deep"
        // appears twice to test a repeated folder, "missing" does not exist, and "wide/big" is a
        // file, for which dirSizes and dirSize only have to agree.
        const QStringList names = {"deep", "wide", "links", "empty", "missing", "locked", "deep", "wide/big"};
        std::vector<NativeString> folders;
        for (const QString &name : names)
            folders.push_back(toNative(tmp.filePath(name)));
        std::vector<std::int64_t> together;
        std::vector<std::int64_t> alone;
        std::vector<std::uint64_t> unreadable;
        WalkProgress progress;
        {
            DropPrivileges unprivileged;
            together = dirSizes(folders, &progress, nullptr, &unreadable);
            for (const NativeString &folder : folders)
                alone.push_back(dirSize(folder));
        }
        for (const QString &folder : lockedFolders)
            QFile::setPermissions(tmp.filePath(folder), QFileDevice::Permissions(0x7700));
        QCOMPARE(together.size(), alone.size());
        for (std::size_t i = 0; i < alone.size(); ++i)
            QVERIFY2(together[i] == alone[i], qPrintable(names[int(i)]));
        QCOMPARE(together[0], deep);
        // 780 is 0 + 1 + ... + 39, so the right side, 4780, is the sum of the forty lengths.
        QVERIFY(deep > 40 * 100 + 780); // forty files of a block each, not their lengths
        QCOMPARE(together[1], wide);
        QVERIFY(wide > (1 << 20) + 7);
        QCOMPARE(together[2], links);
        QVERIFY(links > 0 && links < 1 << 20); // not the link's target
        QCOMPARE(together[3], 0);
        QCOMPARE(together[4], 0);
        QCOMPARE(together[5], lockedReadable);
        QCOMPARE(unreadable[5], quint64(3));
        QCOMPARE(unreadable[0], quint64(0));
        QCOMPARE(unreadable[2], quint64(0));
        // A floor and not an exact total: deep alone holds 40 files and wide 300 folders.
        QVERIFY(progress.entries() >= 40 + 300 + 3);
    }

    void quickSizeStopsAboveTheCap() {
        QTemporaryDir tmp;
        for (int i = 0; i < 12; ++i)
            writeFile(tmp.filePath(QString("part%1").arg(i)), 64 * 1024);
        const qint64 each = bytesOnDisk(tmp.filePath("part0"));
        QVERIFY(each >= 64 * 1024);
        // After ten files the sum equals the cap and is not yet above it, so an eleventh is added.
        // That passes the cap and ends the count at 11 * each, with the twelfth file left out.
        const qint64 cap = 10 * each;
        const qint64 size = quickSize(toNative(tmp.path()), nullptr, cap);
        QVERIFY(size > cap);
        QCOMPARE(size, 11 * each);
        QCOMPARE(quickSize(toNative(tmp.path()), nullptr, 100 * each), 12 * each);
        std::atomic<bool> cancelled{true};
        // The flag is already set when the call begins, so nothing is summed, although the folder
        // has more in it than the cap.
        QCOMPARE(quickSize(toNative(tmp.path()), &cancelled, cap), 0);
    }
};

// Runs the tests under a QCoreApplication, with no window system needed. The moc output is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestWalker)
#include "tst_walker.moc"
