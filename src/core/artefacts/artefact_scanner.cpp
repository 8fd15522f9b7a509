/*
 * Finds project folders below a root together with their build output and dependency folders,
 * measures these, and later deletes the ones handed back to it. The table of project kinds is
 * first turned into lookup tables of names; walking threads then only note what each folder holds,
 * and once a walk is over the notes are judged deepest folder first on the calling thread.
 * Projects found wait in a batch until their folders are measured together and passed to the
 * callback, which ends the scan by returning false. Cleaning trusts none of the scan's findings
 * about the disk: it looks again at the project and at each folder before removing it.
 */
#include "artefacts/artefact_scanner.h"

#include "artefacts/project_kind.h"
#include "artefacts/tracked_files.h"
#include "fs/root_check.h"
#include "fs/direct_entries.h"
#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/safe_delete.h"
#include "fs/skip_rule.h"
#include "fs/walker.h"
#include "laravel/laravel_scanner_service.h"
#include "projects/project_activity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace quenra {

namespace {

using fs::NativeString;
using fs::NativeStringView;

// Entries between two progress reports, counted over all walking threads together.
constexpr quint64 kProgressEvery = 4096;

// Names as the file system compares them: without regard to (ASCII) case on Windows.
NativeString folded(NativeStringView name) {
    // Off Windows this is a plain copy, so names there compare exactly. On Windows only A to Z
    // change; other letters keep their case.
    NativeString out(name);
#ifdef _WIN32
    for (wchar_t &c : out)
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
#endif
    return out;
}

NativeString foldedNative(const QString &name) {
    return folded(fs::toNative(name));
}

// The size test comes first because the subtraction would wrap around for a name shorter than the
// suffix. The comparison is exact, so callers fold both sides beforehand.
bool endsWith(NativeStringView name, NativeStringView suffix) {
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// The entry itself is judged, not what a link leads to, so a link to a file does not pass as a
// File. An entry that cannot be read counts as not being of the kind.
bool isKind(const NativeString &path, fs::EntryKind kind) {
    const auto status = fs::statNoFollow(path);
    return status && status->kind == kind;
}

// Looks names up by view, without making a string of each name the walk meets.
struct NameHash {
    using is_transparent = void;
    // The standard gives a string and a view of the same characters the same hash, which is what
    // lets a view find a stored string.
    std::size_t operator()(NativeStringView name) const { return std::hash<NativeStringView>{}(name); }
};
template <class Value> using NameMap = std::unordered_map<NativeString, Value, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<NativeString, NameHash, std::equal_to<>>;

// A marker of one kind, as the walk recognises it.
struct MarkerSlot {
    // Index into ProjectKind::all(), not the kind's id.
    int kind;
    // As the table spells it, unfolded; slotOf compares against this spelling.
    QString marker;
    NativeString below; // for "Folder/file": the path below the folder, checked when the folder closes
};

// The table turned into what the walk looks names up in, built once.
struct Lookup {
    // An index into this vector is a "slot". The other tables here and Frame::seen all refer to
    // markers by that number, so the order must not change once built.
    std::vector<MarkerSlot> markerSlots;
    std::vector<std::vector<int>> kindSlots; // per kind, its markerSlots in marker order
    // Folded name to slots; a list, since several kinds may share a marker file.
    NameMap<std::vector<int>> files;
    std::vector<std::pair<NativeString, int>> suffixes;
    NameMap<std::vector<int>> folders;
    NameSet candidates; // first names of every artefact path
    // Cheap tests that pass over most names before any lookup: the lengths of the marker file
    // names, and the last characters of the marker patterns.
    std::uint64_t fileLengths = 0;
    // A set of 256 bits, one per character value. A pattern ending in 'j' (106) sets bit 42 of
    // word 1, as 106 >> 6 is 1 and 106 & 63 is 42.
    std::uint64_t suffixEnds[4] = {0, 0, 0, 0};
    NativeString anywhere; // "__pycache__"
    NativeString git = foldedNative(QStringLiteral(".git"));
    NativeString cmakeCache = fs::toNative(QStringLiteral("CMakeCache.txt"));
    fs::SkipRule skip;

    // A marker takes one of three forms: "*" and a suffix, a plain file name, or a folder name
    // followed by '/' and perhaps a path below it. The form decides which table finds it during
    // the walk.
    Lookup() {
        const std::vector<ProjectKind> &kinds = ProjectKind::all();
        kindSlots.resize(kinds.size());
        std::vector<NativeString> skipNames{fs::toNative(QStringLiteral(".git"))};
        for (int k = 0; k < int(kinds.size()); ++k) {
            for (const QString &marker : kinds[size_t(k)].markers) {
                const int slot = int(markerSlots.size());
                kindSlots[size_t(k)].push_back(slot);
                const qsizetype slash = marker.indexOf(u'/');
                if (marker.startsWith(u'*')) {
                    markerSlots.push_back({k, marker, {}});
                    suffixes.emplace_back(foldedNative(marker.mid(1)), slot);
                } else if (slash < 0) {
                    markerSlots.push_back({k, marker, {}});
                    files[foldedNative(marker)].push_back(slot);
                } else {
                    const QString rest = marker.mid(slash + 1);
                    // "a/b.txt" is looked up as folder "a" with "b.txt" left to check; "a/" leaves
                    // nothing below, so seeing the folder is enough.
                    markerSlots.push_back({k, marker, rest.isEmpty() ? NativeString() : fs::toNative(rest)});
                    folders[foldedNative(marker.left(slash))].push_back(slot);
                }
            }
            for (const ArtefactRule &rule : kinds[size_t(k)].artefacts) {
                const QString first = rule.path.section(u'/', 0, 0);
                // A rule of "*" has no name to look for; such folders are recognised by their
                // CMakeCache.txt instead.
                if (first == u"*")
                    continue;
                if (rule.anywhere)
                    anywhere = foldedNative(first);
                else
                    candidates.insert(foldedNative(first));
                skipNames.push_back(fs::toNative(first));
            }
        }
        skip = fs::SkipRule(std::move(skipNames));
        // Bit n stands for a name of n characters: "package.json" would set bit 12. Names of 64
        // characters or more have no bit, and mayBeFileMarker lets them through to the real
        // lookup.
        for (const auto &entry : files)
            if (entry.first.size() < 64)
                fileLengths |= std::uint64_t(1) << entry.first.size();
        for (const auto &suffix : suffixes) {
            const auto c = std::uint32_t(suffix.first.back()) & 0xff;
            suffixEnds[c >> 6] |= std::uint64_t(1) << (c & 63);
        }
    }

    bool mayBeFileMarker(NativeStringView name) const {
        // The length test must stay in front: shifting a 64-bit value by 64 or more is undefined.
        // A true answer only means that the lookup is worth doing.
        return name.size() >= 64 || (fileLengths >> name.size()) & 1;
    }
    bool mayEndAsPattern(NativeStringView name) const {
        // The bit set covers character values up to 255, and back() must not be called on an empty
        // name.
        if (name.empty() || std::uint32_t(name.back()) > 0xff)
            return false;
        const auto c = std::uint32_t(name.back()) & 0xff;
        return (suffixEnds[c >> 6] >> (c & 63)) & 1;
    }

    // The language builds a local static once even when several threads arrive together;
    // afterwards the walking threads only read it.
    static const Lookup &get() {
        static const Lookup lookup;
        return lookup;
    }

    int slotOf(int kind, const QString &marker) const {
        for (int slot : kindSlots[size_t(kind)])
            if (markerSlots[size_t(slot)].marker == marker)
                return slot;
        // The kind has no such marker; callers must test for this before using the result as an
        // index.
        return -1;
    }
};

// A direct subfolder, or link, whose name is the first name of some artefact path. Whether it is
// an artefact is decided in finish, when the kinds of the folder around it are known.
struct Child {
    NativeString name; // folded
    // In the spelling the walk gave, since it is used for claims and shown to the user.
    NativeString path;
    bool link = false;
};

// A folder the walk is in: what its listing showed so far.
struct Frame {
    NativeString path;
    // Says that a marker's name was met. For a marker with a path below its folder this is only
    // half the answer; markerHolds checks the other half.
    std::vector<char> seen; // per marker slot
    std::vector<Child> candidates;
    std::vector<NativeString> cmakeTrees; // direct folders holding CMakeCache.txt
    std::vector<NativeString> pycache;    // below it, not yet claimed by a project
    // Newest file time in milliseconds since the epoch, subfolders included once they are folded
    // in; 0 means that no file was seen.
    std::int64_t lastChangeMs = 0;
};

// Searches the whole tree below folder but stops at the first matching file, so a real output
// folder is usually recognised early while one without such files is walked to its end. A
// cancelled search may answer false, which callers cannot tell from a finished one.
bool holdsBuildOutput(const NativeString &folder, const std::atomic<bool> *cancel) {
    static const NativeString extensions[] = {
        foldedNative(QStringLiteral(".obj")), foldedNative(QStringLiteral(".pdb")),
        foldedNative(QStringLiteral(".tlog")), foldedNative(QStringLiteral(".ilk"))};
    bool found = false;
    fs::WalkOptions options;
    options.cancel = cancel;
    fs::walk(folder, options, [&found](const fs::WalkEntry &entry) {
        if (entry.kind != fs::EntryKind::File)
            return fs::WalkAction::Continue;
        const NativeString name = folded(entry.name());
        for (const NativeString &ext : extensions)
            if (endsWith(name, ext)) {
                found = true;
                return fs::WalkAction::Stop;
            }
        return fs::WalkAction::Continue;
    });
    return found;
}

bool conditionHolds(ArtefactCondition condition, const NativeString &folder,
                    const std::atomic<bool> *cancel) {
    switch (condition) {
    case ArtefactCondition::Always:
        return true;
    case ArtefactCondition::HoldsPyvenvCfg:
        return isKind(fs::joinNative(folder, fs::toNative(QStringLiteral("pyvenv.cfg"))),
                      fs::EntryKind::File);
    case ArtefactCondition::HoldsBuildOutput:
        return holdsBuildOutput(folder, cancel);
    case ArtefactCondition::HoldsCMakeCache:
        return isKind(fs::joinNative(folder, Lookup::get().cmakeCache), fs::EntryKind::File);
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// Path must lie below project: the project's length plus one separator is cut off. "C:\a\app" and
// "C:\a\app\out\build" give "out/build".
QString relativeTo(const NativeString &project, const NativeString &path) {
    QString relative = fs::fromNative(NativeStringView(path).substr(project.size() + 1));
    relative.replace(u'\\', u'/');
    return relative;
}

// The state of one scan. Claims and the stop mark are written while folders are judged or batches
// handed over, never by visit, so walking threads find them unchanging during a walk.
class Scan {
public:
    // Options, callbacks and the cancel flag are held by reference or pointer and must outlive
    // this object.
    Scan(const ArtefactScanner::Options &options, const ArtefactScanner::OnFound &onFound,
         const ArtefactScanner::Progress &progress, const std::atomic<bool> *cancel)
        : m_lookup(Lookup::get()), m_options(options), m_onFound(onFound), m_progress(progress),
          m_cancel(cancel), m_tracked(options.useGit) {}

    // Walks root as a folder of its own, on every core; gives back what it leaves for the
    // folders above it. The walk notes what each folder holds; once it is over, the folders
    // are judged deepest first, so that a project knows its members and its sources' newest
    // change before it is judged itself.
    Frame scanFolder(const NativeString &root) {
        // Guards the list while threads add their notes to it. The notes are held by pointer so
        // that growing the list does not move the one a thread is already writing to.
        std::mutex joining;
        std::vector<std::unique_ptr<Noted>> noted;
        fs::WalkOptions options;
        options.skip = &m_lookup.skip;
        options.cancel = m_cancel;
        options.withMetadata = true;
        fs::walkSpread(root, options, [&] {
            auto own = std::make_unique<Noted>();
            Noted *mine = own.get();
            {
                const std::lock_guard lock(joining);
                noted.push_back(std::move(own));
            }
            return [this, mine](const fs::WalkEntry &entry, fs::WalkPlace) {
                if (m_stopped)
                    return fs::WalkAction::Stop;
                // The count runs on through nested walks. Each thread gets a different number, so
                // exactly one of them meets a given multiple of 4096; if another is still
                // reporting then, that report is dropped rather than waited for.
                const quint64 seen = m_seen.fetch_add(1, std::memory_order_relaxed) + 1;
                // One thread at a time tells where the walk is; the others walk on.
                if (m_progress && seen % kProgressEvery == 0 && !m_telling.exchange(true)) {
                    // Runs on a walking thread, so the callback must not assume the thread that
                    // started the scan.
                    m_progress(seen, fs::fromNative(entry.path));
                    m_telling.store(false);
                }
                return visit(*mine, entry);
            };
        });

        // One frame per folder: what every thread saw of it, and every folder on the way up.
        std::unordered_map<NativeString, Frame> frames;
        for (auto &part : noted)
            for (auto &[path, frame] : part->frames) {
                // When the path is already there, try_emplace leaves its argument unmoved, so
                // frame is still whole for the merge.
                auto [at, added] = frames.try_emplace(path, std::move(frame));
                if (!added)
                    merge(at->second, frame);
            }
        // Gives an empty root a frame too, since the end of this method takes it out
        // unconditionally.
        frames.try_emplace(root, newFrame(root));
        // The paths are copied first because the next loop adds frames, and an insertion may
        // invalidate the iterators of a running loop.
        std::vector<NativeString> paths;
        paths.reserve(frames.size());
        for (const auto &entry : frames)
            paths.push_back(entry.first);
        // If only a/b/c got notes, this adds a/b and a. The climb may stop at a folder that
        // already has a frame: that one either climbs on its own account or was added by a climb
        // that went on upwards.
        for (const NativeString &path : paths)
            for (NativeString up = parentOf(path); up.size() > root.size(); up = parentOf(up))
                if (!frames.try_emplace(up, newFrame(up)).second)
                    break;
        // Depth is the number of separators in the path. The pointers to the map's keys stay valid
        // because no frame is added after this point.
        std::vector<std::pair<std::size_t, const NativeString *>> order;
        order.reserve(frames.size());
        for (const auto &entry : frames)
            order.emplace_back(std::count(entry.first.begin(), entry.first.end(), fs::kNativeSeparator),
                               &entry.first);
        // Paths break ties, so the order does not depend on which thread saw what or on hashing.
        std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
            return a.first != b.first ? a.first > b.first : *a.second < *b.second;
        });
        // Finishing must come before folding: a project takes its own "__pycache__" folders first,
        // and only unclaimed ones move up to its parent.
        for (const auto &[depth, path] : order) {
            if (*path == root)
                continue;
            Frame &frame = frames.at(*path);
            finish(frame);
            fold(frames.at(parentOf(*path)), frame);
        }
        // The caller folds this frame into its own when the walk was a nested one.
        Frame top = std::move(frames.at(root));
        finish(top);
        return top;
    }

private:
    // What one walking thread noted, folder by folder; entries of one folder mostly come
    // together, so the last folder is kept at hand.
    struct Noted {
        std::unordered_map<NativeString, Frame> frames;
        // Stays valid while the map grows, since unordered_map does not move its elements when it
        // rehashes.
        Frame *last = nullptr;
    };

    // Gives an empty string when there is no separator, which ends the climb in scanFolder.
    static NativeString parentOf(NativeStringView path) {
        const std::size_t cut = path.find_last_of(fs::kNativeSeparator);
        return NativeString(path.substr(0, cut == NativeStringView::npos ? 0 : cut));
    }

    Frame newFrame(const NativeString &path) const {
        Frame frame;
        frame.path = path;
        // One flag for each slot; visit and markerHolds index this without checking its size.
        frame.seen.assign(m_lookup.markerSlots.size(), 0);
        return frame;
    }

    // For two threads' notes on the same folder: a marker seen by either counts as seen. It takes
    // the lists from the second frame, which is not to be used afterwards.
    static void merge(Frame &into, Frame &from) {
        for (std::size_t i = 0; i < into.seen.size(); ++i)
            into.seen[i] = char(into.seen[i] | from.seen[i]);
        into.candidates.insert(into.candidates.end(), from.candidates.begin(), from.candidates.end());
        into.cmakeTrees.insert(into.cmakeTrees.end(), from.cmakeTrees.begin(), from.cmakeTrees.end());
        fold(into, from);
    }

    Frame &parentFrame(Noted &noted, const fs::WalkEntry &entry) const {
        NativeStringView parent(entry.path);
        // For "/a/b/x.c" the name starts at 5, so the first 4 characters, "/a/b", are the parent.
        parent = parent.substr(0, entry.nameOffset > 0 ? entry.nameOffset - 1 : 0);
        // Comparing with the last folder by view spares making a string and a lookup for each
        // further entry of the same folder.
        if (noted.last && noted.last->path == parent)
            return *noted.last;
        const NativeString key(parent);
        auto it = noted.frames.find(key);
        if (it == noted.frames.end())
            it = noted.frames.emplace(key, newFrame(key)).first;
        noted.last = &it->second;
        return it->second;
    }

    // Runs on several threads at once. It writes only to its own thread's notes and decides
    // nothing about projects, since a marker may turn up after the folders it explains.
    fs::WalkAction visit(Noted &noted, const fs::WalkEntry &entry) const {
#ifdef _WIN32
        const NativeString name = folded(entry.name());
#else
        const NativeStringView name = entry.name(); // names compare exactly here
#endif
        switch (entry.kind) {
        case fs::EntryKind::File: {
            Frame &parent = parentFrame(noted, entry);
            // Any file counts as source here, because artefact folders are not entered and so add
            // no times of their own.
            parent.lastChangeMs = std::max(parent.lastChangeMs, entry.mtimeMs);
            if (m_lookup.mayBeFileMarker(name))
                if (const auto it = m_lookup.files.find(name); it != m_lookup.files.end())
                    for (int slot : it->second)
                        parent.seen[size_t(slot)] = 1;
            if (m_lookup.mayEndAsPattern(name))
                for (const auto &[suffix, slot] : m_lookup.suffixes)
                    if (endsWith(name, suffix))
                        parent.seen[size_t(slot)] = 1;
            return fs::WalkAction::Continue;
        }
        case fs::EntryKind::Link:
            // A link is noted only under an artefact's name. It neither serves as a marker nor
            // lends its target's times to the project.
            if (m_lookup.candidates.count(name))
                parentFrame(noted, entry).candidates.push_back({NativeString(name), entry.path, true});
            return fs::WalkAction::Continue;
        case fs::EntryKind::Directory:
            break;
        case fs::EntryKind::Other:
            return fs::WalkAction::Continue;
        }
        // A claimed folder can be met again: if out/build/x64 is claimed but out itself is not,
        // out is walked as an ordinary folder, and the walk must stop at x64.
        if (name == m_lookup.git || (!m_claimed.empty() && m_claimed.count(entry.path)))
            return fs::WalkAction::SkipChildren;
        const auto marks = m_lookup.folders.find(name);
        const bool anywhere = name == m_lookup.anywhere;
        // "__pycache__" is kept apart because it may lie at any depth below its project, while a
        // candidate must be a direct subfolder.
        const bool candidate = !anywhere && m_lookup.candidates.count(name);
        // A CMake build tree can have any name; its CMakeCache.txt tells it apart.
        const bool cmakeTree = !anywhere && !candidate &&
                               isKind(fs::joinNative(entry.path, m_lookup.cmakeCache), fs::EntryKind::File);
        if (marks == m_lookup.folders.end() && !anywhere && !candidate && !cmakeTree)
            return fs::WalkAction::Continue;
        // Asked for only once there is something to note; scanFolder adds the frames of plain
        // folders in between. Markers are set before the returns below, as one folder may be both
        // marker and artefact.
        Frame &parent = parentFrame(noted, entry);
        if (marks != m_lookup.folders.end())
            for (int slot : marks->second)
                parent.seen[size_t(slot)] = 1;
        // Artefact folders are never entered: what lies in them is no project's source.
        if (anywhere) {
            parent.pycache.push_back(entry.path);
            return fs::WalkAction::SkipChildren;
        }
        if (candidate) {
            parent.candidates.push_back({NativeString(name), entry.path, false});
            return fs::WalkAction::SkipChildren;
        }
        if (cmakeTree) {
            parent.cmakeTrees.push_back(entry.path);
            return fs::WalkAction::SkipChildren;
        }
        return fs::WalkAction::Continue;
    }

    // Passes up only what matters at any depth. Candidates and CMake trees stay behind, since they
    // mean something only to the folder directly above them.
    static void fold(Frame &into, Frame &from) {
        into.lastChangeMs = std::max(into.lastChangeMs, from.lastChangeMs);
        into.pycache.insert(into.pycache.end(), std::make_move_iterator(from.pycache.begin()),
                            std::make_move_iterator(from.pycache.end()));
    }

    bool stopped() const {
        return m_stopped || (m_cancel && m_cancel->load(std::memory_order_relaxed));
    }

    // The disk is asked only for a marker with a path below its folder, and only if that folder
    // was seen.
    bool markerHolds(const Frame &frame, int slot) const {
        if (!frame.seen[size_t(slot)])
            return false;
        const MarkerSlot &marker = m_lookup.markerSlots[size_t(slot)];
        if (marker.below.empty())
            return true;
        const QString folder = marker.marker.section(u'/', 0, 0);
        return isKind(fs::joinNative(fs::joinNative(frame.path, fs::toNative(folder)), marker.below),
                      fs::EntryKind::File);
    }

    bool kindHolds(const Frame &frame, int kind) const {
        const std::vector<int> &markerSlots = m_lookup.kindSlots[size_t(kind)];
        const ProjectKind &row = ProjectKind::all()[size_t(kind)];
        const auto holds = [&](int slot) { return markerHolds(frame, slot); };
        // For a row without markers, all_of is true and any_of false: it would match every folder
        // with allMarkers set and none without.
        const bool matched = row.allMarkers ? std::all_of(markerSlots.begin(), markerSlots.end(), holds)
                                            : std::any_of(markerSlots.begin(), markerSlots.end(), holds);
        if (!matched)
            return false;
        // Tested last, so that only folders whose markers already match are looked into.
        if (row.exclusion == KindExclusion::LaravelProjects &&
            LaravelScannerService::isLaravelProject(fs::fromNative(frame.path)))
            return false;
        return true;
    }

    void claim(const Frame &frame, const NativeString &path, bool link, QList<ArtefactFolder> &into) {
        // The first claim wins. When two kinds in one folder name the same artefact, it goes to
        // the kind that comes first in the table, so its size is not counted twice.
        if (!m_claimed.insert(path).second)
            return;
        ArtefactFolder folder;
        folder.path = fs::fromNative(path);
        folder.relativePath = relativeTo(frame.path, path);
        folder.link = link;
        into.push_back(std::move(folder));
    }

    // The folders rule names in frame, if any.
    void resolve(Frame &frame, const ArtefactRule &rule, QList<ArtefactFolder> &into) {
        if (rule.anywhere) {
            for (const NativeString &path : frame.pycache)
                claim(frame, path, false, into);
            // Emptied so that fold does not offer the same folders to a project further up.
            frame.pycache.clear();
            return;
        }
        // Here "*" means any direct subfolder, and the condition alone tells which ones qualify.
        if (rule.path == u"*") {
            for (const NativeString &path : frame.cmakeTrees)
                if (conditionHolds(rule.condition, path, m_cancel))
                    claim(frame, path, false, into);
            // A build tree may also bear a name other kinds use ("build", "out").
            for (const Child &child : frame.candidates)
                if (!child.link && !m_claimed.count(child.path) &&
                    conditionHolds(rule.condition, child.path, m_cancel))
                    claim(frame, child.path, false, into);
            return;
        }
        const QStringList names = rule.path.split(u'/');
        const NativeString first = foldedNative(names.first());
        const auto child = std::find_if(frame.candidates.begin(), frame.candidates.end(),
                                        [&first](const Child &c) { return c.name == first; });
        if (child == frame.candidates.end())
            return;
        if (names.size() == 1) {
            // A link stands for its target, whose content no condition may be judged by.
            if (child->link ? rule.condition == ArtefactCondition::Always
                            : conditionHolds(rule.condition, child->path, m_cancel))
                claim(frame, child->path, child->link, into);
            return;
        }
        // A longer path would lead through the link into a folder outside the project.
        if (child->link)
            return;
        NativeString at = child->path;
        for (qsizetype i = 1; i + 1 < names.size(); ++i) {
            at = fs::joinNative(at, fs::toNative(names[i]));
            // A link on the way is refused as well, because isKind does not follow it.
            if (!isKind(at, fs::EntryKind::Directory))
                return;
        }
        if (names.last() == u"*") {
            // Links in the listing are passed over here; only real directories can match a final
            // "*".
            for (const fs::DirectEntry &entry : fs::listDirect(fs::fromNative(at)).entries) {
                const NativeString path = fs::toNative(entry.path);
                if (entry.kind == fs::EntryKind::Directory && conditionHolds(rule.condition, path, m_cancel))
                    claim(frame, path, false, into);
            }
            return;
        }
        at = fs::joinNative(at, fs::toNative(names.last()));
        const auto status = fs::statNoFollow(at);
        if (!status)
            return;
        // As for single names, a link is claimed only when the rule sets no condition on the
        // content.
        if (status->kind == fs::EntryKind::Link && rule.condition == ArtefactCondition::Always)
            claim(frame, at, true, into);
        else if (status->kind == fs::EntryKind::Directory && conditionHolds(rule.condition, at, m_cancel))
            claim(frame, at, false, into);
    }

    // The folder's listing is complete: which kinds of project it is, their artefacts, and the
    // folders set aside by name that turned out to be no artefact, walked now.
    void finish(Frame &frame) {
        // After a stop the notes may be incomplete, and a project judged by them could miss
        // markers or source changes.
        if (stopped())
            return;
        const std::vector<ProjectKind> &kinds = ProjectKind::all();
        std::vector<ArtefactProject> found;
        for (int k = 0; k < int(kinds.size()); ++k) {
            if (!kindHolds(frame, k))
                continue;
            ArtefactProject project;
            for (const ArtefactRule &rule : kinds[size_t(k)].artefacts) {
                // Such a rule applies when at least one of the markers it names holds in this
                // folder; an empty list sets no limit.
                if (!rule.onlyWith.isEmpty() &&
                    std::none_of(rule.onlyWith.begin(), rule.onlyWith.end(), [&](const QString &marker) {
                        const int slot = m_lookup.slotOf(k, marker);
                        return slot >= 0 && markerHolds(frame, slot);
                    }))
                    continue;
                resolve(frame, rule, project.artefacts);
            }
            // A matching project without artefacts has nothing to clean and is not reported.
            if (project.artefacts.isEmpty())
                continue;
            project.kind = kinds[size_t(k)].id;
            found.push_back(std::move(project));
        }
        // Folders named like artefacts that no kind here claimed are ordinary folders.
        std::vector<NativeString> ordinary;
        // Must wait until all kinds have been tried, since a later kind may still claim the
        // folder.
        for (const Child &child : frame.candidates)
            if (!child.link && !m_claimed.count(child.path))
                ordinary.push_back(child.path);
        for (const NativeString &path : frame.cmakeTrees)
            if (!m_claimed.count(path))
                ordinary.push_back(path);
        for (const NativeString &path : ordinary) {
            // The nested walk judges and reports projects inside this folder before the current
            // one.
            Frame below = scanFolder(path);
            fold(frame, below);
            if (stopped())
                return;
        }
        if (found.empty())
            return;
        // Comes after the nested walks because they can still raise the frame's newest change,
        // which decides whether the project is active.
        report(frame, found);
    }

    // Projects wait here until enough folders are found to measure them together: every
    // measuring starts threads of its own, which would cost more than small folders take.
    void report(const Frame &frame, std::vector<ArtefactProject> &found) {
        const QString path = fs::fromNative(frame.path);
        // A time of 0 becomes an invalid date, meaning that no source file was found.
        const QDateTime lastChange =
            frame.lastChangeMs > 0 ? QDateTime::fromMSecsSinceEpoch(frame.lastChangeMs) : QDateTime();
        for (ArtefactProject &project : found) {
            project.path = path;
            project.name = QFileInfo(path).fileName();
            // A path that ends in no name, such as a file system root, is shown whole.
            if (project.name.isEmpty())
                project.name = path;
            project.lastSourceChange = lastChange;
            project.active = ProjectActivity::isActive(lastChange, m_options.activeSince);
            for (ArtefactFolder &folder : project.artefacts) {
                folder.tracked = m_tracked.holdsTracked(folder.path);
                // A tracked folder counts nothing and a link frees only itself.
                if (!folder.tracked && !folder.link)
                    ++m_unmeasured;
            }
            m_waiting.push_back(std::move(project));
        }
        // The clock starts with the first project of a batch; flush invalidates it so that the
        // next batch starts its own.
        if (!m_batchAge.isValid())
            m_batchAge.start();
        // Checked only when a project is reported, so a batch can wait longer than the time limit.
        // What is left at the end is handed over by scan's own flush.
        if (m_unmeasured >= kBatchFolders || m_batchAge.elapsed() >= kBatchMs)
            flush();
    }

public:
    // Measures and hands over the projects waiting, in the order found.
    void flush() {
        m_batchAge.invalidate();
        // After a stop the waiting projects are dropped, not handed over without sizes.
        if (m_waiting.empty() || stopped())
            return;
        std::vector<NativeString> measured;
        // Points into the waiting projects and runs parallel to measured, so the sizes must be
        // written back before anything changes that list.
        std::vector<ArtefactFolder *> targets;
        for (ArtefactProject &project : m_waiting)
            for (ArtefactFolder &folder : project.artefacts)
                if (!folder.tracked && !folder.link) {
                    measured.push_back(fs::toNative(folder.path));
                    targets.push_back(&folder);
                }
        const std::vector<std::int64_t> sizes = fs::dirSizes(measured, nullptr, m_cancel);
        for (size_t i = 0; i < targets.size(); ++i)
            targets[i]->sizeBytes = sizes[i];
        std::vector<ArtefactProject> ready;
        // The waiting list is emptied before the callbacks run.
        ready.swap(m_waiting);
        m_unmeasured = 0;
        // A cancel during the measuring may have left sizes incomplete, so none of this batch is
        // reported.
        if (stopped())
            return;
        for (ArtefactProject &project : ready)
            if (!m_onFound(std::move(project))) {
                // The rest of the batch is dropped too, and the mark ends later walks and
                // judgements through stopped().
                m_stopped = true;
                return;
            }
    }

private:
    static constexpr int kBatchFolders = 4096;
    static constexpr qint64 kBatchMs = 250;

    const Lookup &m_lookup;
    const ArtefactScanner::Options &m_options;
    const ArtefactScanner::OnFound &m_onFound;
    const ArtefactScanner::Progress &m_progress;
    const std::atomic<bool> *m_cancel;
    TrackedFiles m_tracked;
    // Covers the whole scan, nested walks included, so one folder is reported at most once.
    std::unordered_set<NativeString> m_claimed;
    std::atomic<quint64> m_seen{0};
    // True while a thread is inside the progress callback.
    std::atomic<bool> m_telling{false};
    bool m_stopped = false;
    std::vector<ArtefactProject> m_waiting;
    // Folders in the waiting projects that are neither tracked nor links; these are the ones flush
    // measures.
    int m_unmeasured = 0;
    QElapsedTimer m_batchAge;
};

// True when the folder at relativePath is reached from project without passing through a link
// (on Windows any reparse point), the last name excepted.
bool reachedWithoutLinks(const QString &project, const QString &relativePath) {
    NativeString step = fs::toNative(project);
    const QStringList names = relativePath.split(u'/', Qt::SkipEmptyParts);
    // For "out/build/x64" this tests out and out/build. For "node_modules" it tests nothing, and
    // clean looks at that last name itself.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        step = fs::joinNative(step, fs::toNative(names[i]));
        if (fs::isLinkLike(step))
            return false;
    }
    return true;
}

} // namespace

// Blocks until the scan is over. A root that is no folder gives no result and no error.
void ArtefactScanner::scan(const QString &root, const Options &options, const OnFound &onFound,
                           const Progress &progress) const {
    if (!fs::isFolder(root))
        return;
    Scan scan(options, onFound, progress, cancelFlag());
    // As the walk names the folder in its entries' paths: without a trailing separator.
    NativeString start = fs::toNative(QDir::toNativeSeparators(root));
    // The lengths matter: relativeTo cuts off exactly one separator, and scanFolder compares path
    // lengths with the root's. A lone "/" is kept.
    while (start.size() > 1 && start.back() == fs::kNativeSeparator)
        start.pop_back();
    scan.scanFolder(start);
    // Hands over the last batch, which may have reached neither limit.
    scan.flush();
}

ArtefactCleanResult ArtefactScanner::clean(const ArtefactProject &project, bool useGit) {
    ArtefactCleanResult result;
    // Without a real project folder nothing is touched; its identity is also needed below for
    // folders lying directly in it.
    const auto projectStatus = fs::statNoFollow(fs::toNative(project.path));
    if (!projectStatus || projectStatus->kind != fs::EntryKind::Directory) {
        result.failures << project.path + QStringLiteral(": the project folder is gone or is now a link");
        return result;
    }
    // Asked again: a file may have been added to git since the scan.
    TrackedFiles tracked(useGit);
    for (const ArtefactFolder &folder : project.artefacts) {
        // Either answer keeps the folder: one found tracked by the scan stays even if git no
        // longer tracks it.
        if (folder.tracked || tracked.holdsTracked(folder.path)) {
            result.kept << folder.path;
            continue;
        }
        // Tested before looking at the folder itself, since a link higher up would make the same
        // path name something elsewhere.
        if (!reachedWithoutLinks(project.path, folder.relativePath)) {
            result.failures << folder.path + QStringLiteral(": leads outside the project through a link");
            continue;
        }
        const auto status = fs::statNoFollow(fs::toNative(folder.path));
        if (!status) { // already gone: nothing to free, nothing left to do
            result.removed << folder.path;
            result.freed.insert(folder.path, 0);
            continue;
        }
        const bool isLink = status->kind == fs::EntryKind::Link;
        // A folder that became a link, a link that became a folder, or a file in their place is
        // not what the user was shown, so it is left alone.
        if (isLink != folder.link || (!isLink && status->kind != fs::EntryKind::Directory)) {
            result.failures << folder.path + QStringLiteral(": changed since the scan");
            continue;
        }
        fs::RemoveOptions options;
        // Ties the removal to the very entry just inspected, not merely to its path.
        options.expected = status->id();
        // The project is the direct parent only for a single name like "node_modules"; for
        // "out/build/x64" the parent is out/build, whose identity was not read.
        if (!folder.relativePath.contains(u'/'))
            options.expectedParent = projectStatus->id();
        const fs::DeleteOutcome outcome = fs::SafeDelete::remove(folder.path, fs::RemoveMode::Entry, options);
        result.bytesRemoved += outcome.bytesRemoved;
        // Recorded even when the removal fails or is partial, so a folder may have freed bytes
        // without being listed as removed.
        result.freed.insert(folder.path, outcome.bytesRemoved);
        if (outcome.refused()) {
            result.failures << folder.path + QStringLiteral(": ") + outcome.refusal;
            continue;
        }
        result.failures << outcome.failures;
        if (outcome.ok())
            result.removed << folder.path;
    }
    return result;
}

} // namespace quenra
