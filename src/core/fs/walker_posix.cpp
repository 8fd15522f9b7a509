#include "fs/skip_rule.h"
#include "fs/spread_queue.h"
#include "fs/stat_times_posix.h"
#include "fs/walk_progress.h"
#include "fs/space_tally.h"
#include "fs/walker.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <sys/syscall.h>
#endif

// Folder listings are read by a small pool of threads ahead of the walk, while the visitor
// is called on the walking thread in exactly the order a plain depth-first walk would give.
// The cost of a walk is almost all system calls (one listing per folder, one status query
// per file), so reading several folders at once is where the time goes down.

namespace quenra::fs {

namespace {

EntryKind kindFromMode(mode_t mode) {
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Directory;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    return EntryKind::Other;
}

#ifdef __linux__
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Hands each entry of the open folder fd to add(name, type), in listing order, through a large
// buffer; false when the listing broke off.
template <typename Add> bool listFolder(int fd, Add &&add) {
    thread_local std::vector<char> buffer(64 * 1024);
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        for (long at = 0; at < n;) {
            const auto *d = reinterpret_cast<const LinuxDirent64 *>(buffer.data() + at);
            at += d->d_reclen;
            add(d->d_name, d->d_type);
        }
    }
}
#endif

// The root as the walk names it: without trailing separators, "/" itself excepted.
NativeString trimmedRoot(NativeString path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Makes path, a folder's, ready to take the name of one of its entries.
void endWithSeparator(NativeString &path) {
    if (path.empty() || path.back() != '/')
        path.push_back('/');
}

bool isDotOrDotDot(const char *name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The kind of the entry name of folder fd from its listing type, asking for its status only where
// the listing gives no type, and for a regular file's status too when metadata is wanted. True
// when st holds a regular file's status; a file whose status cannot be read comes without one.
bool classify(int fd, const char *name, unsigned char type, bool withMetadata, EntryKind &kind,
              struct stat &st) {
    bool haveStat = false;
    kind = EntryKind::Other;
    switch (type) {
    case DT_REG:
        kind = EntryKind::File;
        break;
    case DT_DIR:
        kind = EntryKind::Directory;
        break;
    case DT_LNK:
        kind = EntryKind::Link;
        break;
    case DT_UNKNOWN:
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            haveStat = true;
            kind = kindFromMode(st.st_mode);
        }
        break;
    default:
        break;
    }
    return withMetadata && kind == EntryKind::File &&
           (haveStat || ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) && S_ISREG(st.st_mode);
}

// An open folder, closed when the last listing that opens a child relative to it is done.
struct DirFd {
    explicit DirFd(int f) : fd(f) {}
    ~DirFd() { ::close(fd); }
    DirFd(const DirFd &) = delete;
    DirFd &operator=(const DirFd &) = delete;
    int fd;
};
using DirFdRef = std::shared_ptr<DirFd>;

struct Rec {
    std::uint32_t nameOffset;
    std::int32_t child; // index into Listing::children, or -1 when the walk will not descend
    EntryKind kind;
    std::uint32_t nameLength;
    std::int64_t size;
    std::int64_t mtime;
    std::uint64_t volume;
    std::uint64_t fileIndex;
    std::int64_t changeNs;
    std::int64_t allocated;
    std::uint32_t links;
};

struct WalkState;

enum class TaskState : std::uint8_t { Queued, Reading, Ready, Abandoned };

// One folder's entries in listing order. Created queued; read by a pool thread or by the
// walking thread itself, whichever comes first.
struct Listing {
    WalkState *walk = nullptr;
    DirFdRef parent;                     // the folder to open name in; none for the root
    std::string name;                    // the name inside parent, or the root's whole path
    TaskState state = TaskState::Queued; // guarded by the pool's mutex

    std::string names; // every name followed by a NUL
    std::vector<Rec> recs;
    std::vector<std::shared_ptr<Listing>> children;
    bool openFailed = false;
    bool readFailed = false; // the listing broke off; recs holds what came before
};
using ListingRef = std::shared_ptr<Listing>;

struct WalkState {
    const SkipRule *skip = nullptr;
    bool withMetadata = false;
    int inFlight = 0; // listings of this walk being read right now; guarded by the pool's mutex
};

void readListing(Listing &l) {
    const int fd =
        l.parent ? ::openat(l.parent->fd, l.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                 : ::open(l.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    l.parent.reset();
    if (fd < 0) {
        l.openFailed = true;
        return;
    }
    // Held by the children until each has opened itself relative to this folder.
    const DirFdRef self = std::make_shared<DirFd>(fd);
    const WalkState &walk = *l.walk;
    // Gathered in this thread's buffers, which keep their room from folder to folder, and
    // copied once at their final size: growing each folder's own lists cost more than the copy.
    thread_local std::string names;
    thread_local std::vector<Rec> recs;
    names.clear();
    recs.clear();

    const auto add = [&](const char *name, unsigned char type) {
        if (isDotOrDotDot(name))
            return;
        EntryKind kind;
        struct stat st;
        const bool withStat = classify(fd, name, type, walk.withMetadata, kind, st);
        const std::size_t length = std::strlen(name);
        Rec rec{std::uint32_t(names.size()), -1, kind, std::uint32_t(length), -1, 0, 0, 0, 0, -1, 1};
        if (withStat) {
            rec.size = std::int64_t(st.st_size);
            rec.allocated = std::int64_t(st.st_blocks) * 512;
            rec.links = std::uint32_t(st.st_nlink);
            rec.mtime = mtimeMs(st);
            rec.volume = std::uint64_t(st.st_dev);
            rec.fileIndex = std::uint64_t(st.st_ino);
            rec.changeNs = changeNs(st);
        }
        if (kind == EntryKind::Directory &&
            !(walk.skip && walk.skip->skips(NativeStringView(name, length)))) {
            auto child = std::make_shared<Listing>();
            child->walk = l.walk;
            child->parent = self;
            child->name.assign(name, length);
            rec.child = std::int32_t(l.children.size());
            l.children.push_back(std::move(child));
        }
        names.append(name, length + 1);
        recs.push_back(rec);
    };
    const auto keep = [&] {
        l.names.assign(names);
        l.recs.assign(recs.begin(), recs.end());
    };

#ifdef __linux__
    l.readFailed = !listFolder(fd, add);
    keep();
#else
    const int listFd = ::dup(fd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        l.readFailed = true;
        return;
    }
    for (;;) {
        errno = 0;
        const struct dirent *d = ::readdir(dir);
        if (!d) {
            l.readFailed = errno != 0;
            break;
        }
        add(d->d_name, d->d_type);
    }
    ::closedir(dir);
    keep();
#endif
}

// The threads that read ahead, shared by every walk of the process. They pick the most
// recently queued folder first, which keeps them close to where the walks are.
class ReadAheadPool {
public:
    static ReadAheadPool &instance() {
        // Never destroyed: its threads may still wait on it while the process exits.
        static ReadAheadPool *pool = new ReadAheadPool;
        return *pool;
    }

    // Makes l ready: reads it here when no pool thread has started on it. While a pool
    // thread reads it, the walking thread reads other queued folders of its walk rather than
    // sleep: the visitor is usually quicker than the reading, so this thread is a reader too.
    void acquire(const ListingRef &l) {
        std::unique_lock lock(m_mutex);
        while (l->state == TaskState::Queued || l->state == TaskState::Reading) {
            if (l->state == TaskState::Queued) {
                read(l, lock);
                return;
            }
            if (ListingRef other = takeQueued(l->walk)) {
                read(other, lock);
                continue;
            }
            ++m_waitingWalks;
            m_done.wait(lock, [&] { return l->state != TaskState::Reading; });
            --m_waitingWalks;
        }
    }

    // The walk has passed l and everything below it.
    void release(const ListingRef &l) {
        std::lock_guard lock(m_mutex);
        abandon(*l);
    }

    // The walk ends: drops whatever of it is still queued and waits for reads in progress.
    void finish(WalkState &walk, const std::vector<ListingRef> &open) {
        std::unique_lock lock(m_mutex);
        for (const ListingRef &l : open)
            abandon(*l);
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                     [&](const ListingRef &l) { return l->walk == &walk; }),
                      m_queue.end());
        ++m_waitingWalks;
        m_done.wait(lock, [&] { return walk.inFlight == 0; });
        --m_waitingWalks;
    }

private:
    // Listings read but not yet passed by their walk; beyond this the threads wait, so that
    // a slow visitor does not make the walk hold a whole tree in memory or open folders.
    static constexpr int kMaxAhead = 192;

    ReadAheadPool() {
        // The walking threads read as well, so one core is left to them.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 9u) - 1;
        for (unsigned i = 0; i < threads; ++i)
            std::thread([this] { work(); }).detach();
    }

    // Under the mutex: the most recently queued folder of walk still wanted, if any.
    ListingRef takeQueued(const WalkState *walk) {
        if (m_ahead >= kMaxAhead)
            return {};
        for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it) {
            if ((*it)->walk != walk || (*it)->state != TaskState::Queued)
                continue;
            ListingRef l = std::move(*it);
            m_queue.erase(std::next(it).base());
            return l;
        }
        return {};
    }

    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idleThreads;
            m_wake.wait(lock, [&] { return !m_queue.empty() && m_ahead < kMaxAhead; });
            --m_idleThreads;
            ListingRef l = std::move(m_queue.back());
            m_queue.pop_back();
            if (l->state == TaskState::Queued)
                read(l, lock);
            // else taken by its walk, or no longer wanted
        }
    }

    // Reads a queued listing outside the mutex; lock holds it before and after.
    void read(const ListingRef &l, std::unique_lock<std::mutex> &lock) {
        l->state = TaskState::Reading;
        ++l->walk->inFlight;
        lock.unlock();
        readListing(*l);
        lock.lock();
        finishRead(l);
    }

    // Under the mutex.
    void finishRead(const ListingRef &l) {
        --l->walk->inFlight;
        if (l->state == TaskState::Abandoned) {
            l->children.clear();
        } else {
            l->state = TaskState::Ready;
            ++m_ahead;
            // Reversed, so that the first child is read first.
            for (auto it = l->children.rbegin(); it != l->children.rend(); ++it)
                m_queue.push_back(*it);
            if (!l->children.empty())
                wakeThreads();
        }
        // Waking costs a system call; most reads finish with nobody waiting for them.
        if (m_waitingWalks > 0)
            m_done.notify_all();
    }

    // Under the mutex: l and everything queued or read below it is no longer wanted.
    void abandon(Listing &l) {
        switch (l.state) {
        case TaskState::Queued:
            l.parent.reset();
            break;
        case TaskState::Ready:
            --m_ahead;
            for (const ListingRef &child : l.children)
                abandon(*child);
            l.children.clear();
            wakeThreads();
            break;
        case TaskState::Reading: // the reader drops what it found
        case TaskState::Abandoned:
            break;
        }
        l.state = TaskState::Abandoned;
    }

    void wakeThreads() {
        if (m_idleThreads > 0)
            m_wake.notify_all();
    }

    std::mutex m_mutex;
    int m_idleThreads = 0;
    int m_waitingWalks = 0;
    std::condition_variable m_wake; // work or room to read ahead
    std::condition_variable m_done; // a read finished
    std::vector<ListingRef> m_queue;
    int m_ahead = 0;
};

struct Level {
    ListingRef listing;
    std::size_t next = 0;
    std::size_t pathLen;
};

} // namespace

#ifdef __linux__

namespace {

// One folder still to be listed by a spread walk, opened relative to its parent when its turn comes
// so that only the folders on the way down stay open.
struct SpreadJob {
    DirFdRef parent;   // none for a root
    std::string name;  // inside parent, or the root's whole path
    std::size_t owner; // which root it belongs to
    // Kept only when the walk hands out files: the folder's full path and its place in walk order.
    std::string path;
    std::vector<std::uint32_t> place;
};

// Reads the folders of one or more trees on every core with no order between them. Each thread
// hands the entries it lists to its own visitor, visit(folder, name, length, index, kind, st),
// which answers as walk()'s visitor does: index is the entry's position among its folder's
// entries, st a regular file's status when metadata is asked for and could be read.
class SpreadWalk {
public:
    struct Settings {
        const SkipRule *skip = nullptr;
        const std::atomic<bool> *cancel = nullptr;
        bool withMetadata = true;
        // Fill SpreadJob::path and place; progress then shows every folder as it is read, not
        // only the roots.
        bool keepPlaces = false;
        WalkProgress *progress = nullptr;
    };

    SpreadWalk(const std::vector<NativeString> &roots, const Settings &settings)
        : m_roots(roots), m_settings(settings), m_failed(roots.size()), m_queue(firstJobs(roots, settings)) {}

    // makeVisitor(thread) gives each thread its visitor; the calling thread is thread 0.
    template <typename MakeVisitor> void run(MakeVisitor makeVisitor) {
        m_queue.run(std::max(1u, std::thread::hardware_concurrency()), [this, &makeVisitor](std::size_t t) {
            auto visit = makeVisitor(t);
            std::uint64_t uncounted = 0;
            std::uint64_t entries = 0;
            m_queue.drain([&](SpreadJob &job, std::vector<SpreadJob> &found) {
                if (!ending())
                    list(job, visit, found, uncounted, entries);
            });
            if (m_settings.progress)
                m_settings.progress->addEntries(uncounted);
            m_entries.fetch_add(entries);
        });
    }

    bool failed(std::size_t root) const { return m_failed[root].load() > 0; }
    std::uint64_t errorsOf(std::size_t root) const { return m_failed[root].load(); }
    std::uint64_t listingErrors() const { return m_errors.load(); }
    std::uint64_t entries() const { return m_entries.load(); }
    bool stopped() const { return m_queue.stopped(); }

private:
    static std::vector<SpreadJob> firstJobs(const std::vector<NativeString> &roots,
                                            const Settings &settings) {
        std::vector<SpreadJob> jobs;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            SpreadJob job{nullptr, roots[i], i, {}, {}};
            if (settings.keepPlaces)
                job.path = trimmedRoot(roots[i]);
            jobs.push_back(std::move(job));
        }
        return jobs;
    }

    bool ending() { return m_queue.ending(m_settings.cancel); }

    void fail(const SpreadJob &job) {
        m_failed[job.owner].fetch_add(1);
        m_errors.fetch_add(1);
        // Paths are kept only where the walk hands them out; elsewhere a root is named, a
        // folder below it only counted.
        if (m_settings.progress)
            m_settings.progress->noteUnreadable(m_settings.keepPlaces ? NativeStringView(job.path)
                                                : !job.parent       ? NativeStringView(job.name)
                                                                    : NativeStringView());
    }

    template <typename Visit>
    void list(SpreadJob &job, Visit &visit, std::vector<SpreadJob> &found, std::uint64_t &uncounted,
              std::uint64_t &entries) {
        WalkProgress *const progress = m_settings.progress;
        if (progress && !job.parent)
            progress->setFolder(m_settings.keepPlaces ? job.path : m_roots[job.owner]);
        else if (progress && m_settings.keepPlaces)
            progress->offerFolder(job.path);
        int fd;
        if (job.parent) {
            fd = ::openat(job.parent->fd, job.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            job.parent.reset();
        } else {
            fd = ::open(job.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd < 0) {
            fail(job);
            return;
        }
        const DirFdRef self = std::make_shared<DirFd>(fd);
        std::uint32_t index = 0;
        bool stop = false;
        const bool listed = listFolder(fd, [&](const char *name, unsigned char type) {
            if (stop || isDotOrDotDot(name))
                return;
            if (ending()) {
                stop = true;
                return;
            }
            const std::uint32_t at = index++;
            ++entries;
            if (progress && ++uncounted == 1024) {
                progress->addEntries(uncounted);
                uncounted = 0;
            }
            EntryKind kind;
            struct stat st;
            const bool withStat = classify(fd, name, type, m_settings.withMetadata, kind, st);
            const std::size_t length = std::strlen(name);
            const WalkAction action = visit(job, name, length, at, kind, withStat ? &st : nullptr);
            if (action == WalkAction::Stop) {
                m_queue.stop();
                stop = true;
                return;
            }
            if (kind != EntryKind::Directory || action == WalkAction::SkipChildren ||
                (m_settings.skip && m_settings.skip->skips(NativeStringView(name, length))))
                return;
            SpreadJob child{self, std::string(name, length), job.owner, {}, {}};
            if (m_settings.keepPlaces) {
                child.path.reserve(job.path.size() + 1 + length);
                child.path = job.path;
                endWithSeparator(child.path);
                child.path.append(name, length);
                child.place.reserve(job.place.size() + 1);
                child.place = job.place;
                child.place.push_back(at);
            }
            found.push_back(std::move(child));
        });
        if (!listed)
            fail(job);
    }

    const std::vector<NativeString> &m_roots;
    const Settings m_settings;
    std::vector<std::atomic<std::uint64_t>> m_failed;
    std::atomic<std::uint64_t> m_errors{0};
    std::atomic<std::uint64_t> m_entries{0};
    SpreadQueue<SpreadJob> m_queue;
};

} // namespace

std::vector<std::int64_t> dirSizes(const std::vector<NativeString> &folders, WalkProgress *progress,
                                   const std::atomic<bool> *cancel, std::vector<std::uint64_t> *unreadable,
                                   std::vector<std::int64_t> *lengths) {
    std::vector<std::int64_t> sizes(folders.size(), 0);
    if (unreadable)
        unreadable->assign(folders.size(), 0);
    if (lengths)
        lengths->assign(folders.size(), 0);
    if (folders.empty())
        return sizes;
    SpreadWalk::Settings settings;
    settings.cancel = cancel;
    settings.progress = progress;
    SpreadWalk spread(folders, settings);
    std::vector<std::vector<SpaceTally>> tallies(std::max(1u, std::thread::hardware_concurrency()),
                                                 std::vector<SpaceTally>(folders.size()));
    spread.run([&](std::size_t thread) {
        return [&tally = tallies[thread]](const SpreadJob &folder, const char *, std::size_t, std::uint32_t,
                                          EntryKind, const struct stat *st) {
            if (st)
                tally[folder.owner].addFile(std::int64_t(st->st_size), std::int64_t(st->st_blocks) * 512,
                                            std::uint32_t(st->st_nlink),
                                            {std::uint64_t(st->st_dev), std::uint64_t(st->st_ino)});
            return WalkAction::Continue;
        };
    });
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SpaceTally whole;
        for (const auto &perThread : tallies)
            whole.merge(perThread[i]);
        sizes[i] = whole.allocated();
        if (lengths)
            (*lengths)[i] = whole.length();
        if (unreadable)
            (*unreadable)[i] = spread.errorsOf(i);
    }
    return sizes;
}

WalkResult walkSpread(const NativeString &root, const WalkOptions &options,
                      const std::function<SpreadVisitor()> &makeVisitor, WalkProgress *progress) {
    SpreadWalk::Settings settings;
    settings.skip = options.skip;
    settings.cancel = options.cancel;
    settings.withMetadata = options.withMetadata;
    settings.keepPlaces = true;
    settings.progress = progress;
    const std::vector<NativeString> roots{root};
    SpreadWalk spread(roots, settings);
    spread.run([&](std::size_t) {
        // The folder's part of path and place is written at its first entry, not at every one.
        return [visit = makeVisitor(), path = NativeString(), place = std::vector<std::uint32_t>(),
                folderLength = std::size_t(0)](const SpreadJob &folder, const char *name, std::size_t length,
                                               std::uint32_t index, EntryKind kind,
                                               const struct stat *st) mutable {
            if (index == 0) {
                path.assign(folder.path);
                endWithSeparator(path);
                folderLength = path.size();
                place.assign(folder.place.begin(), folder.place.end());
                place.push_back(0);
            }
            path.resize(folderLength);
            const std::size_t nameOffset = path.size();
            path.append(name, length);
            place.back() = index;
            WalkEntry entry{path, nameOffset, kind, int(folder.place.size())};
            if (st) {
                entry.size = std::int64_t(st->st_size);
                entry.allocated = std::int64_t(st->st_blocks) * 512;
                entry.links = std::uint32_t(st->st_nlink);
                entry.mtimeMs = mtimeMs(*st);
                entry.volume = std::uint64_t(st->st_dev);
                entry.fileIndex = std::uint64_t(st->st_ino);
                entry.changeNs = changeNs(*st);
            }
            return visit(entry, place);
        };
    });
    WalkResult result;
    result.entries = spread.entries();
    result.listingErrors = spread.listingErrors();
    result.completed = !spread.stopped() && !(options.cancel && options.cancel->load());
    return result;
}

#endif

WalkResult walk(const NativeString &root, const WalkOptions &options, const WalkVisitor &visit) {
    WalkResult result;
    NativeString path = trimmedRoot(root);

    const auto fail = [&result, &options](const NativeString &folder) {
        ++result.listingErrors;
        if (options.onListingError)
            options.onListingError(folder);
        if (options.stopOnListingError)
            result.completed = false;
        return options.stopOnListingError;
    };

    ReadAheadPool &pool = ReadAheadPool::instance();
    WalkState state;
    state.skip = options.skip;
    state.withMetadata = options.withMetadata;

    auto top = std::make_shared<Listing>();
    top->walk = &state;
    top->name = path;
    pool.acquire(top);
    std::vector<Level> stack;
    if (top->openFailed) {
        pool.release(top);
        fail(path);
        pool.finish(state, {});
        return result;
    }
    stack.push_back({top, 0, path.size()});

    while (!stack.empty()) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            result.completed = false;
            break;
        }
        Level &level = stack.back();
        const Listing &listing = *level.listing;
        if (level.next == listing.recs.size()) {
            const bool failed = listing.readFailed;
            const std::size_t folderLen = level.pathLen;
            pool.release(level.listing);
            stack.pop_back();
            if (failed && fail(path.substr(0, folderLen)))
                break;
            continue;
        }
        const Rec &rec = listing.recs[level.next++];
        const char *name = listing.names.data() + rec.nameOffset;

        path.resize(level.pathLen);
        endWithSeparator(path);
        const std::size_t nameOffset = path.size();
        path.append(name, rec.nameLength);

        ++result.entries;
        const WalkEntry entry{path,      nameOffset,    rec.kind,     int(stack.size()) - 1,
                              rec.size,  rec.mtime,     rec.volume,   rec.fileIndex,
                              rec.changeNs, rec.allocated, rec.links};
        const WalkAction action = visit(entry);
        if (action == WalkAction::Stop) {
            result.completed = false;
            break;
        }
        if (rec.child < 0)
            continue;
        const ListingRef child = listing.children[std::size_t(rec.child)];
        if (action == WalkAction::SkipChildren) {
            pool.release(child);
            continue;
        }
        pool.acquire(child);
        if (child->openFailed) {
            pool.release(child);
            if (fail(path))
                break;
            continue;
        }
        // level may have moved when the stack grows.
        stack.push_back({child, 0, path.size()});
    }

    std::vector<ListingRef> open;
    open.reserve(stack.size());
    for (Level &level : stack)
        open.push_back(std::move(level.listing));
    pool.finish(state, open);
    return result;
}

} // namespace quenra::fs
