#!/usr/bin/env python3
"""Makes the folder trees the benchmarks walk, deterministically.

    make_trees.py walk    ROOT [--files N] [--dirs N]     sparse tree for hotspots, large, projects
    make_trees.py dupes   ROOT [--mb N] [--groups N]      real content in same-size groups
    make_trees.py pair    ROOT [--mb N]                   two identical sparse files (hash throughput)
    make_trees.py groups  ROOT [--groups N]               many small duplicate groups (sparse, one size each)
    make_trees.py repos   ROOT [--repos N]                many git repositories
    make_trees.py apps    ROOT [--projects N]             N Flutter and N Laravel projects
    make_trees.py history ROOT [--records N] [--days N]   a data folder whose history holds N cleans
    make_trees.py profile ROOT [--files N]                a user profile with the usual caches
    make_trees.py dev     ROOT [--files N] [--projects N] a sparse tree with projects of eight kinds
    make_trees.py nodes   ROOT [--projects N]             Node projects whose node_modules hold real bytes

The same arguments and seed always give the same names, sizes and bytes. A finished tree is
recorded in ROOT.stamp; a later call with the same parameters reuses it and returns at once.
A tree left half-made (ROOT.partial) or made with other parameters is removed and made again;
a ROOT this script did not make is never touched.
"""

import argparse
import json
import math
import os
import random
import shutil
import sys

# Raise when the layout changes, so that trees made by an older version are made again.
LAYOUT_VERSION = 1

KB = 1024
MB = 1024 * KB

SYLLABLES = ["ka", "lo", "mi", "ne", "ra", "tu", "vo", "zi", "qu", "en", "ar", "is", "om", "ux",
             "el", "pa", "dr", "st", "th", "sh", "bo", "ce", "fy", "gi", "ho", "jo", "wa", "ye"]
SEPARATORS = ["_", "-", ".", " "]
# A few names outside ASCII, so that names are handled as bytes and not only as letters.
EXOTIC = ["résumé", "über", "données", "日本語", "каталог", "naïve", "ğüşiöç"]
EXTENSIONS = [".dart", ".js", ".ts", ".json", ".png", ".jpg", ".txt", ".md", ".so", ".o", ".class",
              ".jar", ".zip", ".apk", ".mp4", ".pdf", ".log", ".bin", ".db", ".cpp", ".h", ".py",
              ".yaml", ".xml", ".lock", ".gz", ""]


# ---- keeping a finished tree -----------------------------------------------------------------

def begin(root, params):
    """Prepares ROOT for making; False when a finished tree with these parameters is already there."""
    root = os.path.abspath(root)
    stamp, partial = root + ".stamp", root + ".partial"
    wanted = json.dumps(params, sort_keys=True)
    if os.path.isdir(root) and os.path.isfile(stamp) and not os.path.exists(partial):
        with open(stamp, encoding="utf-8") as f:
            if f.read().strip() == wanted:
                return False
    if os.path.lexists(root):
        if not (os.path.exists(stamp) or os.path.exists(partial)):
            sys.exit(f"make_trees: {root} exists but was not made here; remove it or pick another folder")
        print(f"make_trees: removing the outdated {root}", file=sys.stderr)
        shutil.rmtree(root)
    if os.path.exists(stamp):
        os.remove(stamp)
    os.makedirs(os.path.dirname(root), exist_ok=True)
    open(partial, "w").close()
    os.makedirs(root)
    return True


def finish(root, params, summary):
    root = os.path.abspath(root)
    with open(root + ".stamp", "w", encoding="utf-8") as f:
        f.write(json.dumps(params, sort_keys=True) + "\n")
    os.remove(root + ".partial")
    print(f"make_trees: {root}: {summary}", file=sys.stderr)


# ---- names and sizes -------------------------------------------------------------------------

def word(rng, length):
    parts = []
    total = 0
    while total < length:
        s = rng.choice(SYLLABLES)
        if parts and rng.random() < 0.12:
            s = rng.choice(SEPARATORS) + s
        parts.append(s)
        total += len(s)
    return "".join(parts)[:length].strip(" .") or "x"


def name(rng):
    """A file or folder name of varied length: mostly 4 to 20 characters, sometimes far longer."""
    length = max(1, min(120, int(rng.lognormvariate(2.3, 0.6))))
    base = word(rng, length)
    if rng.random() < 0.01:
        base = rng.choice(EXOTIC) + "_" + base
    return base


def file_name(rng, taken):
    n = name(rng) + rng.choice(EXTENSIONS)
    while n in taken or n in (".", ".."):
        n = name(rng) + "_" + str(len(taken)) + rng.choice(EXTENSIONS)
    taken.add(n)
    return n


def folder_name(rng, taken):
    """Like a file name, but only one folder in ten has something like an extension."""
    n = name(rng) + (rng.choice(EXTENSIONS) if rng.random() < 0.1 else "")
    while n in taken or n in (".", ".."):
        n = name(rng) + "_" + str(len(taken))
    taken.add(n)
    return n


def log_uniform(rng, lo, hi):
    return int(math.exp(rng.uniform(math.log(lo), math.log(hi))))


def walk_size(rng):
    """Mostly small files, about a fifth above 100 KB, one in a thousand of many megabytes."""
    r = rng.random()
    if r < 0.001:
        return log_uniform(rng, 5 * MB, 400 * MB)
    if r < 0.20:
        return log_uniform(rng, 100 * KB + 1, 8 * MB)
    if r < 0.23:
        return 0
    return log_uniform(rng, 1, 100 * KB)


def sparse_file(path, size):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        if size:
            os.ftruncate(fd, size)
    finally:
        os.close(fd)


def text_file(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class Folder:
    """A folder being filled: remembers the names taken so that siblings never clash."""

    def __init__(self, path, depth):
        self.path = path
        self.depth = depth
        self.taken = set()

    def sub(self, rng, fixed=None):
        n = fixed if fixed is not None else folder_name(rng, self.taken)
        self.taken.add(n)
        child = Folder(os.path.join(self.path, n), self.depth + 1)
        os.mkdir(child.path)
        return child

    def add_sparse(self, rng, size, fixed=None):
        n = fixed if fixed is not None else file_name(rng, self.taken)
        self.taken.add(n)
        sparse_file(os.path.join(self.path, n), size)


def nested(rng, top, folders, depth):
    """Makes `folders` folders below top, at most `depth` levels deep; returns them with top."""
    made = [top]
    parents = [top]
    for _ in range(folders):
        # Half the new folders go near the latest ones, so that some branches grow deep and wide.
        child = rng.choice(parents[-200:] if rng.random() < 0.5 else parents).sub(rng)
        made.append(child)
        if child.depth - top.depth < depth:
            parents.append(child)
    return made


def fill(rng, top, folders, depth, files_each, size):
    """A small subtree below top whose folders hold files_each = (lo, hi) files; the file count."""
    count = 0
    for folder in nested(rng, top, folders, depth):
        for _ in range(rng.randint(*files_each)):
            folder.add_sparse(rng, size(rng))
            count += 1
    return count


def scatter(rng, folders, files, size=walk_size):
    """Spreads `files` sparse files over the folders, some folders far fuller than others."""
    weights = [rng.paretovariate(1.3) for _ in folders]
    for folder in rng.choices(folders, weights, k=files):
        folder.add_sparse(rng, size(rng))


# ---- the walk tree ---------------------------------------------------------------------------

PUBSPEC = """name: {name}
description: A benchmark fixture.
publish_to: 'none'
version: 1.0.0+1

environment:
  sdk: '>=3.2.0 <4.0.0'

dependencies:
  flutter:
    sdk: flutter
  cupertino_icons: ^1.0.6

dev_dependencies:
  flutter_test:
    sdk: flutter

flutter:
  uses-material-design: true
"""


def flutter_project(rng, parent, index):
    """A Flutter project with sources, a build folder worth cleaning and tool caches; its file count."""
    project = parent.sub(rng, f"app_{index}_{word(rng, rng.randint(3, 12))}")
    text_file(os.path.join(project.path, "pubspec.yaml"), PUBSPEC.format(name=f"app_{index}"))
    project.taken.add("pubspec.yaml")
    count = 1
    lib = project.sub(rng, "lib")
    for _ in range(rng.randint(5, 30)):
        lib.add_sparse(rng, log_uniform(rng, 200, 40 * KB))
        count += 1
    build = project.sub(rng, "build")
    outputs = build.sub(rng, "app").sub(rng, "outputs").sub(rng, "flutter-apk")
    outputs.add_sparse(rng, log_uniform(rng, 20 * MB, 90 * MB), "app-release.apk")
    count += 1
    count += fill(rng, build.sub(rng, "intermediates"), rng.randint(5, 15), 3, (3, 12), walk_size)
    tool = project.sub(rng, ".dart_tool")
    for _ in range(rng.randint(5, 20)):
        tool.add_sparse(rng, log_uniform(rng, 100, 2 * MB))
        count += 1
    return count


def git_folder(rng, parent):
    git = parent.sub(rng, ".git")
    text_file(os.path.join(git.path, "HEAD"), "ref: refs/heads/main\n")
    text_file(os.path.join(git.path, "config"), "[core]\n\trepositoryformatversion = 0\n\tbare = false\n")
    git.taken.update({"HEAD", "config"})
    count = 2
    objects = git.sub(rng, "objects")
    for byte in rng.sample(range(256), rng.randint(4, 12)):
        shard = objects.sub(rng, f"{byte:02x}")
        for _ in range(rng.randint(2, 8)):
            shard.add_sparse(rng, log_uniform(rng, 50, 60 * KB), f"{rng.getrandbits(152):038x}")
            count += 1
    pack = objects.sub(rng, "pack")
    pack.add_sparse(rng, log_uniform(rng, 1 * MB, 120 * MB), f"pack-{rng.getrandbits(160):040x}.pack")
    return count + 1


def node_modules(rng, parent):
    modules = parent.sub(rng, "node_modules")
    return sum(fill(rng, modules.sub(rng), rng.randint(0, 3), 2, (1, 8),
                    lambda r: log_uniform(r, 100, 300 * KB))
               for _ in range(rng.randint(10, 40)))


def build_folder(rng, parent):
    return fill(rng, parent.sub(rng, "build"), rng.randint(1, 6), 2, (2, 15), walk_size)


def make_walk(root, files, dirs, seed):
    params = {"kind": "walk", "files": files, "dirs": dirs, "seed": seed, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    rng = random.Random(seed)
    top = Folder(os.path.abspath(root), 0)
    tops = [top.sub(rng) for _ in range(min(24, max(2, dirs // 50)))]
    folders = list(tops)
    # The special folders below bring about a sixth of the folders themselves.
    per_top = max(0, dirs * 5 // 6 - len(tops)) // len(tops)
    for t in tops:
        folders.extend(nested(rng, t, per_top, 5)[1:])

    # Folders the scanners treat specially: projects to find, and folders some skip rules pass over.
    placed = 0
    candidates = [f for f in folders if f.depth <= 4]

    def free_for(fixed):
        while True:
            folder = rng.choice(candidates)
            if fixed not in folder.taken:
                return folder

    for i in range(max(2, dirs // 1000)):
        placed += flutter_project(rng, rng.choice(candidates), i)
    for _ in range(max(2, dirs // 200)):
        placed += git_folder(rng, free_for(".git"))
    for _ in range(max(1, dirs // 500)):
        placed += node_modules(rng, free_for("node_modules"))
    for _ in range(max(2, dirs // 300)):
        placed += build_folder(rng, free_for("build"))

    for _ in range(min(10, files // 1000)):
        top.add_sparse(rng, walk_size(rng))
        placed += 1
    scatter(rng, folders, max(0, files - placed))
    finish(root, params, f"{max(files, placed)} files in about {dirs} folders (sparse)")


# ---- the duplicates tree ---------------------------------------------------------------------

POOL_SIZE = 4 * MB
MIN_DUPE_SIZE = 12 * KB  # above the 10 KB floor of the search, so every tool sees the same files
MARK = 64                # bytes that tell near-copies apart


class ContentWriter:
    """Writes seeded pseudo-random content: windows into one random pool, at a per-group offset."""

    def __init__(self, rng):
        pool = rng.randbytes(POOL_SIZE)
        self.doubled = memoryview(pool + pool)

    def write(self, path, size, offset, head=None, tail=None):
        with open(path, "wb", buffering=0) as f:
            pos = 0
            if head is not None:
                f.write(head)
                pos = len(head)
            end = size - (len(tail) if tail is not None else 0)
            while pos < end:
                start = (offset + pos) % POOL_SIZE
                n = min(end - pos, POOL_SIZE)
                f.write(self.doubled[start:start + n])
                pos += n
            if tail is not None:
                f.write(tail)


def make_dupes(root, total_mb, groups, seed):
    params = {"kind": "dupes", "mb": total_mb, "groups": groups, "seed": seed, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    rng = random.Random(seed)
    writer = ContentWriter(rng)

    # Same-size groups: most copies differ in their first bytes, some only in their last, a
    # quarter are identical. A few groups are of large files.
    kinds = ["identical"] * (groups // 4) + ["last"] * (groups // 5)
    kinds += ["first"] * (groups - len(kinds))
    rng.shuffle(kinds)
    counts = [rng.choices([2, 3, 4, 5, 6], [60, 22, 9, 5, 4])[0] for _ in range(groups)]
    raw = [log_uniform(rng, MIN_DUPE_SIZE, 2 * MB) for _ in range(groups)]
    for i in rng.sample(range(groups), max(1, groups // 300)):
        raw[i] = log_uniform(rng, 8 * MB, 40 * MB)
    uniques = [log_uniform(rng, MIN_DUPE_SIZE, 4 * MB) for _ in range(groups // 5)]

    # Scale the part above the floor so that everything together comes to about total_mb.
    target = total_mb * MB
    floor = MIN_DUPE_SIZE * (sum(counts) + len(uniques))
    above = sum(c * (s - MIN_DUPE_SIZE) for c, s in zip(counts, raw)) + sum(s - MIN_DUPE_SIZE for s in uniques)
    factor = max(0.0, (target - floor) / above) if above else 0.0

    def scaled(s):
        return MIN_DUPE_SIZE + int((s - MIN_DUPE_SIZE) * factor)

    used = set()

    def distinct(size):
        while size in used:
            size += 1
        used.add(size)
        return size

    top = Folder(os.path.abspath(root), 0)
    folders = []
    for t in [top.sub(rng) for _ in range(max(2, groups // 100))]:
        folders.extend(nested(rng, t, rng.randint(3, 12), 2))

    total = 0
    nfiles = 0
    for kind, count, size in zip(kinds, counts, raw):
        size = distinct(scaled(size))
        offset = rng.randrange(POOL_SIZE)
        for _ in range(count):
            folder = rng.choice(folders)
            path = os.path.join(folder.path, file_name(rng, folder.taken))
            head = rng.randbytes(MARK) if kind == "first" else None
            tail = rng.randbytes(MARK) if kind == "last" else None
            writer.write(path, size, offset, head, tail)
            total += size
            nfiles += 1
    for size in uniques:
        size = distinct(scaled(size))
        folder = rng.choice(folders)
        writer.write(os.path.join(folder.path, file_name(rng, folder.taken)), size, rng.randrange(POOL_SIZE))
        total += size
        nfiles += 1
    finish(root, params, f"{nfiles} files, {total / MB:.0f} MB, {groups} same-size groups "
                         f"({kinds.count('first')} differ first, {kinds.count('last')} differ last, "
                         f"{kinds.count('identical')} identical), {len(uniques)} of unique size")


# ---- many small duplicate groups --------------------------------------------------------------

def make_groups(root, groups, seed):
    """Thousands of small groups, as node_modules trees and photo libraries hold: every group has
    a size of its own, so its sparse copies are identical and no two groups are."""
    params = {"kind": "groups", "groups": groups, "seed": seed, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    rng = random.Random(seed)
    top = Folder(os.path.abspath(root), 0)
    folders = []
    for t in [top.sub(rng) for _ in range(max(2, groups // 2000))]:
        folders.extend(nested(rng, t, max(3, groups // 100), 4))
    used = set()
    nfiles = 0
    for _ in range(groups):
        size = log_uniform(rng, MIN_DUPE_SIZE, 256 * KB)
        while size in used:
            size += 1
        used.add(size)
        for _ in range(rng.choices([2, 3, 4, 5, 6], [70, 20, 6, 3, 1])[0]):
            rng.choice(folders).add_sparse(rng, size)
            nfiles += 1
    finish(root, params, f"{nfiles} files in {groups} groups of identical sparse files")


# ---- many repositories and projects ---------------------------------------------------------

COMPOSER = """{{
    "name": "bench/{name}",
    "type": "project",
    "require": {{
        "php": "^8.2",
        "laravel/framework": "^11.0"
    }}
}}
"""


def spread(rng, top, count):
    """Folders to hold count projects: a few levels of workspaces, as a code folder has."""
    return nested(rng, top, max(3, count // 8), 3)


def make_repos(root, repos, seed):
    params = {"kind": "repos", "repos": repos, "seed": seed, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    rng = random.Random(seed)
    top = Folder(os.path.abspath(root), 0)
    places = spread(rng, top, repos)
    nfiles = 0
    for i in range(repos):
        repo = rng.choice(places).sub(rng, f"repo_{i}_{word(rng, rng.randint(3, 12))}")
        nfiles += git_folder(rng, repo)
        for _ in range(rng.randint(1, 10)):
            repo.add_sparse(rng, log_uniform(rng, 100, 60 * KB))
            nfiles += 1
    finish(root, params, f"{repos} git repositories, {nfiles} files")


def make_apps(root, projects, seed):
    params = {"kind": "apps", "projects": projects, "seed": seed, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    rng = random.Random(seed)
    top = Folder(os.path.abspath(root), 0)
    places = spread(rng, top, 2 * projects)
    for i in range(projects):
        flutter_project(rng, rng.choice(places), i)
        site = rng.choice(places).sub(rng, f"site_{i}_{word(rng, rng.randint(3, 12))}")
        text_file(os.path.join(site.path, "artisan"), "#!/usr/bin/env php\n")
        text_file(os.path.join(site.path, "composer.json"), COMPOSER.format(name=f"site_{i}"))
        site.taken.update({"artisan", "composer.json"})
        fill(rng, site.sub(rng, "vendor"), rng.randint(2, 8), 2, (2, 10), lambda r: log_uniform(r, 100, 200 * KB))
        cache = site.sub(rng, "storage").sub(rng, "framework").sub(rng, "cache")
        for _ in range(rng.randint(1, 10)):
            cache.add_sparse(rng, log_uniform(rng, 100, 100 * KB))
        bootstrap = site.sub(rng, "bootstrap").sub(rng, "cache")
        bootstrap.add_sparse(rng, log_uniform(rng, 1 * KB, 40 * KB), "packages.php")
    finish(root, params, f"{projects} Flutter and {projects} Laravel projects")


# ---- projects of many kinds -------------------------------------------------------------------

# kind -> (marker files, artefact folders); a .venv holds pyvenv.cfg and a CMake build folder
# CMakeCache.txt, as the tools leave them.
DEV_KINDS = [
    ("node", ["package.json"], ["node_modules", ".next"]),
    ("rust", ["Cargo.toml"], ["target"]),
    ("python", ["pyproject.toml"], [".venv", ".pytest_cache"]),
    ("dotnet", ["App.csproj"], ["bin", "obj"]),
    ("gradle", ["build.gradle"], ["build", ".gradle"]),
    ("cmake", ["CMakeLists.txt"], ["build"]),
    ("maven", ["pom.xml"], ["target"]),
    ("dart", ["pubspec.yaml"], [".dart_tool", "build"]),
]


def dev_project(rng, parent, index):
    """A project of one of the eight kinds with sources and artefact folders; its file count."""
    kind, markers, artefacts = DEV_KINDS[index % len(DEV_KINDS)]
    project = parent.sub(rng, f"{kind}_{index}_{word(rng, rng.randint(3, 10))}")
    count = 0
    for marker in markers:
        text_file(os.path.join(project.path, marker), f"# {kind} project {index}\n")
        project.taken.add(marker)
        count += 1
    count += fill(rng, project.sub(rng, "src"), rng.randint(1, 5), 2, (3, 12), lambda r: log_uniform(r, 200, 40 * KB))
    for name in artefacts:
        folder = project.sub(rng, name)
        if name == ".venv":
            folder.add_sparse(rng, 80, "pyvenv.cfg")
            count += 1
        if kind == "cmake":
            folder.add_sparse(rng, 20 * KB, "CMakeCache.txt")
            count += 1
        count += fill(rng, folder, rng.randint(3, 15), 3, (3, 12), walk_size)
    return count


def make_dev(root, files, projects, seed):
    params = {"kind": "dev", "files": files, "projects": projects, "seed": seed, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    rng = random.Random(seed)
    top = Folder(os.path.abspath(root), 0)
    dirs = max(10, files // 20)
    tops = [top.sub(rng) for _ in range(min(24, max(2, dirs // 50)))]
    folders = list(tops)
    per_top = max(0, dirs * 2 // 3 - len(tops)) // len(tops)
    for t in tops:
        folders.extend(nested(rng, t, per_top, 5)[1:])
    candidates = [f for f in folders if f.depth <= 4]
    placed = sum(dev_project(rng, rng.choice(candidates), i) for i in range(projects))
    scatter(rng, folders, max(0, files - placed))
    finish(root, params, f"{max(files, placed)} files, {projects} projects of {len(DEV_KINDS)} kinds (sparse)")


def make_nodes(root, projects, seed):
    """Node projects whose node_modules hold real bytes, so that tools that count blocks see them."""
    params = {"kind": "nodes", "projects": projects, "seed": seed, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    rng = random.Random(seed)
    top = Folder(os.path.abspath(root), 0)
    places = spread(rng, top, projects)
    pool = rng.randbytes(64 * KB)
    nfiles = 0
    for i in range(projects):
        project = rng.choice(places).sub(rng, f"web_{i}_{word(rng, rng.randint(3, 10))}")
        text_file(os.path.join(project.path, "package.json"), f'{{"name": "web-{i}", "version": "1.0.0"}}\n')
        project.taken.add("package.json")
        modules = project.sub(rng, "node_modules")
        for _ in range(rng.randint(10, 30)):
            for folder in nested(rng, modules.sub(rng), rng.randint(0, 3), 2):
                for _ in range(rng.randint(1, 6)):
                    n = file_name(rng, folder.taken)
                    folder.taken.add(n)
                    with open(os.path.join(folder.path, n), "wb") as f:
                        f.write(pool[: rng.randint(100, 16 * KB)])
                    nfiles += 1
    finish(root, params, f"{projects} Node projects, {nfiles} files in their node_modules")


# ---- a long clean history ----------------------------------------------------------------------

HISTORY_TYPES = ["flutter", "fast_scan", "system", "large_file", "duplicates", "git", "laravel", "emulator"]


def make_history(root, records, days, seed):
    """ROOT/data.json with records spread over the days before the day it is made (and today)."""
    import datetime
    params = {"kind": "history", "records": records, "days": days, "seed": seed, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    rng = random.Random(seed)
    now = datetime.datetime.now().replace(microsecond=0)
    history = []
    total = 0
    for i in range(records):
        when = now - datetime.timedelta(seconds=rng.randrange(days * 86400))
        freed = log_uniform(rng, 1 * KB, 8 * 1024 * MB)
        total += freed
        kind = rng.choice(HISTORY_TYPES)
        history.append({"id": f"bench-{i}", "date": when.strftime("%Y-%m-%dT%H:%M:%S.000"),
                        "itemName": f"{kind} {word(rng, rng.randint(4, 30))}", "type": kind,
                        "spaceFreed": freed, "path": ""})
    history.sort(key=lambda r: r["date"], reverse=True)
    doc = {"cleanHistory": history, "projectCache": [], "communityPaths": [],
           "settings": {"totalLifetimeCleaned": total, "lastScanDate": "", "appVersion": "2.0.0"}}
    with open(os.path.join(root, "data.json"), "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False)
    finish(root, params, f"{records} clean records over {days} days")


# ---- two identical files ---------------------------------------------------------------------

def make_pair(root, mb):
    params = {"kind": "pair", "mb": mb, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    for n in ("a.bin", "b.bin"):
        sparse_file(os.path.join(root, n), mb * MB)
    finish(root, params, f"two identical sparse files of {mb} MB")


# ---- a user profile with caches --------------------------------------------------------------

# Folders under the profile (USERPROFILE) and their share of the files; `None` share: no files.
PROFILE_CACHES = [
    ("AppData/Local/Pub/Cache/hosted/pub.dev", 0.25),
    ("flutter/bin/cache/artifacts/engine", 0.06),
    ("AppData/Local/.dartServer/.analysis-driver", 0.05),
    ("AppData/Local/Android/Sdk/.temp", 0.01),
    (".gradle/caches/modules-2/files-2.1", 0.15),
    (".gradle/wrapper/dists/gradle-8.5-all", 0.001),
    (".android/avd/Pixel_7_API_34.avd", 0.001),
    ("AppData/Local/Google/AndroidStudio2023.3/caches", 0.04),
    ("AppData/Local/Google/AndroidStudio2024.1/caches", 0.03),
    ("AppData/Local/Temp", 0.05),
    ("AppData/Local/Microsoft/Windows/Explorer", 0.002),
    ("AppData/Local/Google/Chrome/User Data/Default/Cache/Cache_Data", 0.08),
    ("AppData/Local/Microsoft/Edge/User Data/Default/Cache/Cache_Data", 0.04),
    (".cache/huggingface/hub/models--bench--tiny/blobs", 0.002),
    (".ollama/models/blobs", 0.002),
    (".cache/torch/hub/checkpoints", 0.002),
    ("AppData/Roaming/npm-cache/_cacache/content-v2/sha512", 0.10),
    ("AppData/Local/pip/cache/http-v2", 0.04),
    ("AppData/Roaming/Code/Cache/Cache_Data", 0.03),
    ("AppData/Roaming/Code/CachedData", 0.02),
    (".nuget/packages", 0.05),
    ("Documents/projects", 0.03),
]
# Single large files where caches keep images, models and distributions.
PROFILE_BIG_FILES = [
    (".gradle/wrapper/dists/gradle-8.5-all/5t9huq95ubn472n8rpzujfbqh/gradle-8.5-all.zip", 180 * MB),
    (".android/avd/Pixel_7_API_34.avd/userdata-qemu.img", 6 * 1024 * MB),
    (".cache/huggingface/hub/models--bench--tiny/blobs/model.safetensors", 2 * 1024 * MB),
    (".ollama/models/blobs/sha256-6a0746a1ec1aef3e7ec53868f220ff6e389f6f8ef87a01d77c96807de94ca2aa",
     4 * 1024 * MB),
    (".cache/torch/hub/checkpoints/resnet50-0676ba61.pth", 98 * MB),
]
# Outside the profile, under the fake SystemRoot.
WINDOWS_CACHES = [("Windows/Temp", 0.01), ("Windows/Prefetch", 0.005)]


def cache_size(rng):
    r = rng.random()
    if r < 0.01:
        return log_uniform(rng, 20 * MB, 2000 * MB)
    return log_uniform(rng, 100, 2 * MB)


def make_profile(root, files, seed):
    """ROOT/Users/bench is the profile (USERPROFILE, HOME), ROOT/Windows the SystemRoot."""
    params = {"kind": "profile", "files": files, "seed": seed, "layout": LAYOUT_VERSION}
    if not begin(root, params):
        return
    rng = random.Random(seed)
    base = os.path.abspath(root)
    profile = os.path.join(base, "Users", "bench")
    os.makedirs(os.path.join(profile, "AppData", "Roaming"))
    made = 0
    for parent, caches in ((profile, PROFILE_CACHES), (base, WINDOWS_CACHES)):
        for relative, share in caches:
            path = os.path.join(parent, relative)
            os.makedirs(path, exist_ok=True)
            count = max(1, int(files * share))
            folders = nested(rng, Folder(path, 0), max(1, count // 25), 3)
            scatter(rng, folders, count, cache_size)
            made += count
    for relative, size in PROFILE_BIG_FILES:
        os.makedirs(os.path.dirname(os.path.join(profile, relative)), exist_ok=True)
        sparse_file(os.path.join(profile, relative), size)
        made += 1
    finish(root, params, f"{made} files in a profile with {len(PROFILE_CACHES)} cache folders")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="kind", required=True)
    # kind -> help, then the whole-number options with their defaults (None: no default)
    kinds = {
        "walk": ("sparse tree for hotspots, large and projects", {"files": 200_000, "dirs": None, "seed": 11}),
        "dupes": ("real content in same-size groups", {"mb": 600, "groups": 1500, "seed": 11}),
        "pair": ("two identical sparse files", {"mb": 1024}),
        "groups": ("many small duplicate groups", {"groups": 50_000, "seed": 11}),
        "repos": ("many git repositories", {"repos": 2000, "seed": 11}),
        "apps": ("many Flutter and Laravel projects", {"projects": 500, "seed": 11}),
        "history": ("a data folder with a long clean history", {"records": 10_000, "days": 3 * 365, "seed": 11}),
        "profile": ("a user profile with the usual caches", {"files": 30_000, "seed": 11}),
        "dev": ("a sparse tree with projects of eight kinds", {"files": 200_000, "projects": 400, "seed": 11}),
        "nodes": ("Node projects with real node_modules", {"projects": 200, "seed": 11}),
    }
    for kind, (text, options) in kinds.items():
        p = sub.add_parser(kind, help=text)
        p.add_argument("root")
        for option, default in options.items():
            p.add_argument("--" + option, type=int, default=default)
    a = parser.parse_args()

    if a.kind == "walk":
        make_walk(a.root, a.files, a.dirs or max(10, a.files // 20), a.seed)
    elif a.kind == "dupes":
        make_dupes(a.root, a.mb, a.groups, a.seed)
    elif a.kind == "groups":
        make_groups(a.root, a.groups, a.seed)
    elif a.kind == "repos":
        make_repos(a.root, a.repos, a.seed)
    elif a.kind == "apps":
        make_apps(a.root, a.projects, a.seed)
    elif a.kind == "history":
        make_history(a.root, a.records, a.days, a.seed)
    elif a.kind == "pair":
        make_pair(a.root, a.mb)
    elif a.kind == "dev":
        make_dev(a.root, a.files, a.projects, a.seed)
    elif a.kind == "nodes":
        make_nodes(a.root, a.projects, a.seed)
    else:
        make_profile(a.root, a.files, a.seed)


if __name__ == "__main__":
    main()
