#include "artefacts/artefact_scanner.h"

#include "artefacts/project_kind.h"
#include "artefacts/tracked_files.h"
#include "fs/direct_entries.h"
#include "fs/file_status.h"
#include "fs/qt_path.h"
#include "fs/safe_delete.h"
#include "fs/skip_rule.h"
#include "fs/walker.h"
#include "laravel/laravel_scanner_service.h"
#include "projects/project_activity.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quenra {

namespace {

using fs::NativeString;
using fs::NativeStringView;

constexpr quint64 kProgressEvery = 4096;

// Names as the file system compares them: without regard to (ASCII) case on Windows.
NativeString folded(NativeStringView name) {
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

bool endsWith(NativeStringView name, NativeStringView suffix) {
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

bool isKind(const NativeString &path, fs::EntryKind kind) {
    const auto status = fs::statNoFollow(path);
    return status && status->kind == kind;
}

// A marker of one kind, as the walk recognises it.
struct MarkerSlot {
    int kind;
    QString marker;
    NativeString below; // for "Folder/file": the path below the folder, checked when the folder closes
};

// The table turned into what the walk looks names up in, built once.
struct Lookup {
    std::vector<MarkerSlot> markerSlots;
    std::vector<std::vector<int>> kindSlots; // per kind, its markerSlots in marker order
    std::unordered_map<NativeString, std::vector<int>> files;
    std::vector<std::pair<NativeString, int>> suffixes;
    std::unordered_map<NativeString, std::vector<int>> folders;
    std::unordered_set<NativeString> candidates; // first names of every artefact path
    NativeString anywhere;                       // "__pycache__"
    NativeString git = foldedNative(QStringLiteral(".git"));
    NativeString cmakeCache = fs::toNative(QStringLiteral("CMakeCache.txt"));
    fs::SkipRule skip;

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
                    markerSlots.push_back({k, marker, rest.isEmpty() ? NativeString() : fs::toNative(rest)});
                    folders[foldedNative(marker.left(slash))].push_back(slot);
                }
            }
            for (const ArtefactRule &rule : kinds[size_t(k)].artefacts) {
                const QString first = rule.path.section(u'/', 0, 0);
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
    }

    static const Lookup &get() {
        static const Lookup lookup;
        return lookup;
    }

    int slotOf(int kind, const QString &marker) const {
        for (int slot : kindSlots[size_t(kind)])
            if (markerSlots[size_t(slot)].marker == marker)
                return slot;
        return -1;
    }
};

struct Child {
    NativeString name; // folded
    NativeString path;
    bool link = false;
};

// A folder the walk is in: what its listing showed so far.
struct Frame {
    NativeString path;
    int depth = -1;
    std::vector<char> seen; // per marker slot
    std::vector<Child> candidates;
    std::vector<NativeString> cmakeTrees; // direct folders holding CMakeCache.txt
    std::vector<NativeString> pycache;    // below it, not yet claimed by a project
    std::int64_t lastChangeMs = 0;
};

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
    return false;
}

QString relativeTo(const NativeString &project, const NativeString &path) {
    QString relative = fs::fromNative(NativeStringView(path).substr(project.size() + 1));
    relative.replace(u'\\', u'/');
    return relative;
}

class Scan {
public:
    Scan(const ArtefactScanner::Options &options, const ArtefactScanner::OnFound &onFound,
         const ArtefactScanner::Progress &progress, const std::atomic<bool> *cancel)
        : m_lookup(Lookup::get()), m_options(options), m_onFound(onFound), m_progress(progress),
          m_cancel(cancel), m_tracked(options.useGit) {}

    // Walks root as a folder of its own; gives back what it leaves for the folders above it.
    Frame scanFolder(const NativeString &root) {
        std::vector<Frame> stack;
        stack.push_back(newFrame(root, -1));
        fs::WalkOptions options;
        options.skip = &m_lookup.skip;
        options.cancel = m_cancel;
        options.withMetadata = true;
        fs::walk(root, options, [&](const fs::WalkEntry &entry) {
            if (m_stopped)
                return fs::WalkAction::Stop;
            while (stack.back().depth >= entry.depth)
                closeTop(stack);
            if (m_progress && ++m_seen % kProgressEvery == 0)
                m_progress(m_seen, fs::fromNative(entry.path));
            return visit(stack, entry);
        });
        while (stack.size() > 1)
            closeTop(stack);
        Frame top = std::move(stack.front());
        finish(top);
        return top;
    }

private:
    Frame newFrame(const NativeString &path, int depth) const {
        Frame frame;
        frame.path = path;
        frame.depth = depth;
        frame.seen.assign(m_lookup.markerSlots.size(), 0);
        return frame;
    }

    fs::WalkAction visit(std::vector<Frame> &stack, const fs::WalkEntry &entry) {
        Frame &parent = stack.back();
        const NativeString name = folded(entry.name());
        switch (entry.kind) {
        case fs::EntryKind::File:
            parent.lastChangeMs = std::max(parent.lastChangeMs, entry.mtimeMs);
            if (const auto it = m_lookup.files.find(name); it != m_lookup.files.end())
                for (int slot : it->second)
                    parent.seen[size_t(slot)] = 1;
            for (const auto &[suffix, slot] : m_lookup.suffixes)
                if (endsWith(name, suffix))
                    parent.seen[size_t(slot)] = 1;
            return fs::WalkAction::Continue;
        case fs::EntryKind::Link:
            if (m_lookup.candidates.count(name))
                parent.candidates.push_back({name, entry.path, true});
            return fs::WalkAction::Continue;
        case fs::EntryKind::Directory:
            break;
        case fs::EntryKind::Other:
            return fs::WalkAction::Continue;
        }
        if (name == m_lookup.git || (!m_claimed.empty() && m_claimed.count(entry.path)))
            return fs::WalkAction::SkipChildren;
        if (const auto it = m_lookup.folders.find(name); it != m_lookup.folders.end())
            for (int slot : it->second)
                parent.seen[size_t(slot)] = 1;
        // Artefact folders are never entered: what lies in them is no project's source.
        if (name == m_lookup.anywhere) {
            parent.pycache.push_back(entry.path);
            return fs::WalkAction::SkipChildren;
        }
        if (m_lookup.candidates.count(name)) {
            parent.candidates.push_back({name, entry.path, false});
            return fs::WalkAction::SkipChildren;
        }
        // A CMake build tree can have any name; its CMakeCache.txt tells it apart.
        if (isKind(fs::joinNative(entry.path, m_lookup.cmakeCache), fs::EntryKind::File)) {
            parent.cmakeTrees.push_back(entry.path);
            return fs::WalkAction::SkipChildren;
        }
        stack.push_back(newFrame(entry.path, entry.depth));
        return fs::WalkAction::Continue;
    }

    void closeTop(std::vector<Frame> &stack) {
        Frame frame = std::move(stack.back());
        stack.pop_back();
        finish(frame);
        fold(stack.back(), frame);
    }

    static void fold(Frame &into, Frame &from) {
        into.lastChangeMs = std::max(into.lastChangeMs, from.lastChangeMs);
        into.pycache.insert(into.pycache.end(), std::make_move_iterator(from.pycache.begin()),
                            std::make_move_iterator(from.pycache.end()));
    }

    bool stopped() const { return m_stopped || (m_cancel && m_cancel->load(std::memory_order_relaxed)); }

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
        const bool matched = row.allMarkers ? std::all_of(markerSlots.begin(), markerSlots.end(), holds)
                                            : std::any_of(markerSlots.begin(), markerSlots.end(), holds);
        if (!matched)
            return false;
        if (row.exclusion == KindExclusion::LaravelProjects &&
            LaravelScannerService::isLaravelProject(fs::fromNative(frame.path)))
            return false;
        return true;
    }

    void claim(const Frame &frame, const NativeString &path, bool link, QList<ArtefactFolder> &into) {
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
            frame.pycache.clear();
            return;
        }
        if (rule.path == u"*") {
            for (const NativeString &path : frame.cmakeTrees)
                if (conditionHolds(rule.condition, path, m_cancel))
                    claim(frame, path, false, into);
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
        if (child->link)
            return;
        NativeString at = child->path;
        for (qsizetype i = 1; i + 1 < names.size(); ++i) {
            at = fs::joinNative(at, fs::toNative(names[i]));
            if (!isKind(at, fs::EntryKind::Directory))
                return;
        }
        if (names.last() == u"*") {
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
        if (status->kind == fs::EntryKind::Link && rule.condition == ArtefactCondition::Always)
            claim(frame, at, true, into);
        else if (status->kind == fs::EntryKind::Directory && conditionHolds(rule.condition, at, m_cancel))
            claim(frame, at, false, into);
    }

    // The folder's listing is complete: which kinds of project it is, their artefacts, and the
    // folders set aside by name that turned out to be no artefact, walked now.
    void finish(Frame &frame) {
        if (stopped())
            return;
        const std::vector<ProjectKind> &kinds = ProjectKind::all();
        std::vector<ArtefactProject> found;
        for (int k = 0; k < int(kinds.size()); ++k) {
            if (!kindHolds(frame, k))
                continue;
            ArtefactProject project;
            for (const ArtefactRule &rule : kinds[size_t(k)].artefacts) {
                if (!rule.onlyWith.isEmpty() &&
                    std::none_of(rule.onlyWith.begin(), rule.onlyWith.end(), [&](const QString &marker) {
                        const int slot = m_lookup.slotOf(k, marker);
                        return slot >= 0 && markerHolds(frame, slot);
                    }))
                    continue;
                resolve(frame, rule, project.artefacts);
            }
            if (project.artefacts.isEmpty())
                continue;
            project.kind = kinds[size_t(k)].id;
            found.push_back(std::move(project));
        }
        // Folders named like artefacts that no kind here claimed are ordinary folders.
        std::vector<NativeString> ordinary;
        for (const Child &child : frame.candidates)
            if (!child.link && !m_claimed.count(child.path))
                ordinary.push_back(child.path);
        for (const NativeString &path : frame.cmakeTrees)
            if (!m_claimed.count(path))
                ordinary.push_back(path);
        for (const NativeString &path : ordinary) {
            Frame below = scanFolder(path);
            fold(frame, below);
            if (stopped())
                return;
        }
        if (found.empty())
            return;
        report(frame, found);
    }

    void report(const Frame &frame, std::vector<ArtefactProject> &found) {
        std::vector<NativeString> measured;
        std::vector<ArtefactFolder *> targets;
        for (ArtefactProject &project : found) {
            for (ArtefactFolder &folder : project.artefacts) {
                folder.tracked = m_tracked.holdsTracked(folder.path);
                // A tracked folder counts nothing and a link frees only itself.
                if (!folder.tracked && !folder.link) {
                    measured.push_back(fs::toNative(folder.path));
                    targets.push_back(&folder);
                }
            }
        }
        const std::vector<std::int64_t> sizes = fs::dirSizes(measured, nullptr, m_cancel);
        for (size_t i = 0; i < targets.size(); ++i)
            targets[i]->sizeBytes = sizes[i];
        if (stopped())
            return;
        const QString path = fs::fromNative(frame.path);
        const QDateTime lastChange =
            frame.lastChangeMs > 0 ? QDateTime::fromMSecsSinceEpoch(frame.lastChangeMs) : QDateTime();
        for (ArtefactProject &project : found) {
            project.path = path;
            project.name = QFileInfo(path).fileName();
            if (project.name.isEmpty())
                project.name = path;
            project.lastSourceChange = lastChange;
            project.active = ProjectActivity::isActive(lastChange, m_options.activeSince);
            if (!m_onFound(std::move(project))) {
                m_stopped = true;
                return;
            }
        }
    }

    const Lookup &m_lookup;
    const ArtefactScanner::Options &m_options;
    const ArtefactScanner::OnFound &m_onFound;
    const ArtefactScanner::Progress &m_progress;
    const std::atomic<bool> *m_cancel;
    TrackedFiles m_tracked;
    std::unordered_set<NativeString> m_claimed;
    quint64 m_seen = 0;
    bool m_stopped = false;
};

// True when the folder at relativePath is reached from project without passing through a link
// (on Windows any reparse point), the last name excepted.
bool reachedWithoutLinks(const QString &project, const QString &relativePath) {
    NativeString step = fs::toNative(project);
    const QStringList names = relativePath.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        step = fs::joinNative(step, fs::toNative(names[i]));
        if (fs::isLinkLike(step))
            return false;
    }
    return true;
}

} // namespace

void ArtefactScanner::scan(const QString &root, const Options &options, const OnFound &onFound,
                           const Progress &progress) const {
    if (!QFileInfo(root).isDir())
        return;
    Scan scan(options, onFound, progress, cancelFlag());
    scan.scanFolder(fs::toNative(QDir::toNativeSeparators(root)));
}

ArtefactCleanResult ArtefactScanner::clean(const ArtefactProject &project, bool useGit) {
    ArtefactCleanResult result;
    const auto projectStatus = fs::statNoFollow(fs::toNative(project.path));
    if (!projectStatus || projectStatus->kind != fs::EntryKind::Directory) {
        result.failures << project.path + QStringLiteral(": the project folder is gone or is now a link");
        return result;
    }
    // Asked again: a file may have been added to git since the scan.
    TrackedFiles tracked(useGit);
    for (const ArtefactFolder &folder : project.artefacts) {
        if (folder.tracked || tracked.holdsTracked(folder.path)) {
            result.kept << folder.path;
            continue;
        }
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
        if (isLink != folder.link || (!isLink && status->kind != fs::EntryKind::Directory)) {
            result.failures << folder.path + QStringLiteral(": changed since the scan");
            continue;
        }
        fs::RemoveOptions options;
        options.expected = status->id();
        if (!folder.relativePath.contains(u'/'))
            options.expectedParent = projectStatus->id();
        const fs::DeleteOutcome outcome = fs::SafeDelete::remove(folder.path, fs::RemoveMode::Entry, options);
        result.bytesRemoved += outcome.bytesRemoved;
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
