#!/usr/bin/env python3
"""Turns the measurements of bench/run into the Markdown ratio table.

    report.py RESULTS_DIR [OUT.md]

RESULTS_DIR holds hyperfine's JSON exports, the /usr/bin/time reports and meta.json, all
written by bench/run. Works that were not measured are left out of the table.
"""

import json
import os
import re
import sys

# (result file, our command, peer file, peer command, peer shown as, goal: ours / peer at most)
RATIO_ROWS = {
    "hotspots": [
        ("hotspots", "quenra", "hotspots", "du", "du -s --apparent-size", 0.35),
        ("hotspots", "quenra", "hotspots", "ncdu", "ncdu -o /dev/null", 0.5),
        ("hotspots", "quenra", "hotspots", "gdu", "gdu -n -p -a", None),
        ("hotspots", "quenra", "hotspots", "fdfind", "fdfind -u -t f .", 1.1),
        ("hotspots", "quenra", "hotspots", "floor", "bare sizing walker (bench/tools/walk_floor.cpp)", None),
    ],
    "large": [("large", "quenra", "large", "find", "find -type f -size +100k", 0.4)],
    "projects": [("projects", "quenra", "projects", "fdfind", "fdfind -u -t f '^pubspec.yaml$'", 1.1)],
    "artefacts": [("artefacts", "quenra", "artefacts", "hotspots", "quenra-cli hotspots (same tree)", 1.2)],
    "artefacts-node": [("artefacts-node", "quenra", "artefacts-node", "npkill",
                        "npkill 0.12 search and sizing (bench/tools/npkill_scan.mjs)", 0.5)],
    "dupes": [
        ("dupes", "quenra", "dupes", "jdupes", "jdupes -r -q", 1.0),
        ("dupes", "quenra", "dupes", "rdfind", "rdfind -dryrun true", 0.4),
        ("dupes", "quenra", "dupes", "fdupes", "fdupes -r", 0.4),
    ],
    "dupes-cached": [("dupes-cached", "quenra-cached", "dupes", "jdupes", "jdupes -r -q (no cache)", 0.2)],
    "ntfs": [("ntfs", "quenra", "ntfs", "floor", "bare sizing walker of the same tree on the native file system", 1.0)],
}

MEMORY_LIMIT_MB = 100
NTFS_MEMORY_LIMIT_MB = 150  # the whole table of an image held at once
FAST_SCAN_LIMIT_S = 1.0
MD5_GOAL_GBS = 0.6
GUI_LIMIT_MS = 50
CLOSE_LIMIT_MS = 200
TREEMAP_LAYOUT_MS = 20
TREEMAP_PAINT_MS = 16
FRAME_LIMIT_MS = 16
FIRST_GROUP_LIMIT_MS = 1000
STOP_LIMIT_MS = 200
SCALE_TIME_RATIO = 1.3
SCALE_MEMORY_RATIO = 2.0
GB = 1e9


def load_runs(folder, name):
    path = os.path.join(folder, name + ".json")
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8") as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def timing(meta):
    """How the runs were taken; exports of older runs name no rounds."""
    rounds, warmups = meta.get("rounds", 1), meta.get("warmups", 2)
    if rounds == 1:
        return f"{warmups} warm-ups, {meta['runs']} runs"
    per_round = -(-meta["runs"] // rounds)
    return (f"{rounds} rounds of {warmups} warm-up{'s' if warmups != 1 else ''} and {per_round} runs "
            f"per command, {per_round * rounds} runs in all")


def seconds(value):
    return f"{value * 1000:.0f} ms" if value < 1 else f"{value:.2f} s"


def peak_rss_mb(path):
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    failed = re.search(r"Exit status: (\d+)", text)
    if not found or (failed and failed.group(1) != "0"):
        return None
    return int(found.group(1)) / 1024


def elapsed_s(path):
    """The wall-clock time of a /usr/bin/time -v report, in seconds."""
    found = found_in(os.path.dirname(path), os.path.basename(path),
                     r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)")
    if not found:
        return None
    total = 0.0
    for part in found[0].split(":"):
        total = total * 60 + float(part)
    return total


def scale_rows(folder, meta):
    """Long lists in the app: the duplicates screen on many groups beside quenra-cli, then the
    other lists that grow with the user's data."""
    rows = []
    gui = "scale-gui.txt"
    groups = f"{meta.get('scale_groups', 0):,} groups"
    cli_s = elapsed_s(os.path.join(folder, "scale-cli.txt"))
    cli_mb = peak_rss_mb(os.path.join(folder, "scale-cli.txt"))

    def limit_row(work, shown, limit, value, unit="ms"):
        rows.append([work, shown, "—", "", "", f"≤ {limit:,} {unit}" if unit else limit,
                     yes_no(value is not None and value <= limit)])

    for total, longest in found_in(folder, gui, r"^duplicates, many groups: (\d+) ms in all, GUI thread held up at most (\d+) ms"):
        app_s = int(total) / 1000
        if cli_s:
            rows.append([f"duplicates screen, {groups}: the search", seconds(app_s), "quenra-cli dupes (no cache)",
                         seconds(cli_s), f"{app_s / cli_s:.2f}×", f"≤ {SCALE_TIME_RATIO}×",
                         yes_no(app_s / cli_s <= SCALE_TIME_RATIO)])
        rows.append([f"duplicates screen, {groups}: GUI thread during the search", f"held up {longest} ms at most",
                     "—", "", "", f"never > {GUI_LIMIT_MS} ms", yes_no(int(longest) <= GUI_LIMIT_MS)])
    for after, _, mb in found_in(folder, gui, r"^duplicates, many groups: \d+ groups, first group on screen (-?\d+) ms "
                                              r"after it reached the GUI thread \((-?\d+) ms after the start\), peak resident (\d+) MB"):
        limit_row(f"duplicates screen, {groups}: first group on screen once it reached the GUI thread",
                  f"{after} ms", FIRST_GROUP_LIMIT_MS, int(after))
        if cli_mb:
            rows.append([f"duplicates screen, {groups}: memory", f"{mb} MB peak (the whole app)",
                         "quenra-cli dupes", f"{cli_mb:.0f} MB peak", f"{int(mb) / cli_mb:.2f}×",
                         f"≤ {SCALE_MEMORY_RATIO}×", yes_no(int(mb) / cli_mb <= SCALE_MEMORY_RATIO)])
    for what, slowest, median in found_in(folder, gui, r"^(duplicates, many groups(?:, with a selection)?|history): "
                                                       r"scrolling page by page, slowest frame (\d+) ms, median (\d+) ms"):
        label = what.replace("duplicates, many groups", f"duplicates screen, {groups}")
        if what == "history":
            label = f"history, {meta.get('scale_records', 0):,} records over 3 years"
        limit_row(f"{label}: scrolling, each frame", f"{slowest} ms slowest, {median} ms median",
                  FRAME_LIMIT_MS, int(slowest))
    for opened, ticked, kept, files in found_in(folder, gui, r"^duplicates, many groups: open a group (\d+) ms, tick a file "
                                                            r"(\d+) ms, keep one copy in every group (\d+) ms \((\d+) files"):
        limit_row(f"duplicates screen, {groups}: open a group", f"{opened} ms", GUI_LIMIT_MS, int(opened))
        limit_row(f"duplicates screen, {groups}: tick a file (selection summary)", f"{ticked} ms", GUI_LIMIT_MS,
                  int(ticked))
        limit_row(f"duplicates screen, {groups}: keep one copy in every group ({int(files):,} files selected)",
                  f"{kept} ms", GUI_LIMIT_MS, int(kept))
    for after, stopped, longest in found_in(folder, gui, r"^duplicates, many groups: Stop after (\d+) groups ended the "
                                                         r"search in (\d+) ms, GUI thread held up at most (\d+) ms"):
        limit_row(f"duplicates screen, {groups}: Stop (after {int(after):,} groups)", f"{stopped} ms",
                  STOP_LIMIT_MS, int(stopped))
    sizes = {"Git repositories": f"{meta.get('scale_repos', 0):,} repositories",
             "Flutter projects, many": f"{meta.get('scale_projects', 0):,} projects",
             "Laravel projects": f"{meta.get('scale_projects', 0):,} projects"}
    for name, total, longest in found_in(folder, gui, r"^(Git repositories|Flutter projects, many|Laravel projects): "
                                                      r"(\d+) ms in all, GUI thread held up at most (\d+) ms"):
        rows.append([f"GUI thread while the app scans: {name.replace(', many', '')}, {sizes[name]}",
                     f"held up {longest} ms at most ({total} ms in all)", "—", "", "",
                     f"never > {GUI_LIMIT_MS} ms", yes_no(int(longest) <= GUI_LIMIT_MS)])
    records = f"{meta.get('scale_records', 0):,} records over 3 years"
    for shown, longest in found_in(folder, gui, r"^history: shown in (\d+) ms(?: \(\d+ of them making the screen\))?, GUI thread held up at most (\d+) ms"):
        limit_row(f"history, {records}: first shown", f"{shown} ms", GUI_LIMIT_MS, int(longest))
    for ms in found_in(folder, gui, r"^history: redraw after a notification that changed no record (\d+) ms"):
        limit_row(f"history, {records}: redraw while another feature scans", f"{ms} ms", GUI_LIMIT_MS, int(ms))
    return rows


def found_in(folder, name, pattern):
    """The matches of pattern in one of the run's result files; none when the file is missing."""
    path = os.path.join(folder, name)
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as f:
        return re.findall(pattern, f.read(), re.M)


def md5_row(work, shown, per_core):
    return [work, shown, "—", "", "", f"≥ {MD5_GOAL_GBS} GB/s per core", yes_no(per_core >= MD5_GOAL_GBS)]


def yes_no(ok):
    return "yes" if ok else "**no**"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    with open(os.path.join(folder, "meta.json"), encoding="utf-8") as f:
        meta = json.load(f)
    labels = {
        "hotspots": f"storage hotspots, {meta['walk_files']:,} files",
        "large": f"large files, {meta['walk_files']:,} files",
        "projects": f"Flutter projects, {meta['walk_files']:,} files",
        "artefacts": f"dev projects, {meta.get('walk_files', 0):,} files, {meta.get('dev_projects', 0):,} projects",
        "artefacts-node": f"node_modules of {meta.get('node_projects', 0):,} Node projects",
        "dupes": f"duplicates, {meta['dupes_mb']:,} MB in {meta['dupes_groups']:,} size groups",
        "dupes-cached": "duplicates, second scan (hash cache kept)",
        "ntfs": f"NTFS file table of an image of {meta['walk_files']:,} files",
    }

    rows = []
    for work, pairs in RATIO_ROWS.items():
        for ours_file, ours_name, peer_file, peer_name, peer_label, goal in pairs:
            ours = (load_runs(folder, ours_file) or {}).get(ours_name)
            peer = (load_runs(folder, peer_file) or {}).get(peer_name)
            if ours is None:
                continue
            if peer is None:
                rows.append([labels[work], seconds(ours["median"]), peer_label, "not run", "", "", ""])
                continue
            ratio = ours["median"] / peer["median"]
            rows.append([labels[work], seconds(ours["median"]), peer_label, seconds(peer["median"]),
                         f"{ratio:.2f}×", f"≤ {goal}×" if goal is not None else "—",
                         yes_no(ratio <= goal) if goal is not None else "—"])

    fast = (load_runs(folder, "fastscan") or {}).get("quenra")
    if fast is not None:
        rows.append([f"fast scan, profile of {meta['profile_files']:,} files", seconds(fast["median"]),
                     "—", "", "", f"< {FAST_SCAN_LIMIT_S:g} s", yes_no(fast["median"] < FAST_SCAN_LIMIT_S)])

    md5 = load_runs(folder, "md5")
    if md5 and "quenra" in md5:
        size = meta["pair_mb"] * 1024 * 1024
        ours = md5["quenra"]["median"]
        rate = size / ours / GB
        row = [f"MD5 throughput, 2 identical files of {meta['pair_mb']:,} MB",
               f"{seconds(ours)} ({rate:.2f} GB/s)", "openssl dgst -md5 (one file)", "", "",
               f"≥ {MD5_GOAL_GBS} GB/s", yes_no(rate >= MD5_GOAL_GBS)]
        if "openssl" in md5:
            theirs = md5["openssl"]["median"]
            row[3] = f"{seconds(theirs)} ({size / theirs / GB:.2f} GB/s)"
            row[4] = f"{ours / theirs:.2f}×"
        rows.append(row)

    # In memory, through the digest the duplicate finder uses: one thread, then one per core.
    for threads, total, per_thread in found_in(
            folder, "md5-throughput.txt", r"threads=(\d+) total=([\d.]+) GB/s per_thread=([\d.]+) GB/s"):
        rows.append(md5_row(f"MD5 throughput in memory, {threads} thread{'s' if threads != '1' else ''}",
                            f"{float(per_thread):.2f} GB/s per thread ({float(total):.2f} GB/s in all)",
                            float(per_thread)))

    # Many messages at once, as the duplicate search computes its groups' MD5s: one thread.
    for path, count, rate in found_in(folder, "md5-lanes.txt",
                                      r"^(\w+)\s+lanes=\s*(\d+): ([\d.]+) GB/s per core$"):
        rows.append(md5_row(f"MD5 throughput in memory, {count} message{'s' if count != '1' else ''} at once ({path})",
                            f"{float(rate):.2f} GB/s per core", float(rate)))

    for name, total, longest in found_in(folder, "gui-latency.txt",
                                         r"^(.+): (\d+) ms in all, GUI thread held up at most (\d+) ms(?: \(until \d+ ms\))?$"):
        tree = "the duplicates tree" if name == "duplicates" else f"{meta['walk_files']:,} files"
        rows.append([f"GUI thread while the app scans: {name}, {tree}",
                     f"held up {longest} ms at most ({total} ms in all)", "—", "", "",
                     f"never > {GUI_LIMIT_MS} ms", yes_no(int(longest) <= GUI_LIMIT_MS)])

    for name, during, tries, ms in found_in(folder, "close.txt",
                                            r"^close, (.+): closed during the scan (\d+) of (\d+) times, slowest close (\d+) ms$"):
        tree = (f"a profile of {meta['profile_files']:,} files" if name in ("fast scan", "system targets")
                else f"{meta['walk_files']:,} files")
        rows.append([f"closing the app during a scan: {name}, {tree}",
                     f"{ms} ms at most ({during} of {tries} closes while it ran)", "—", "", "",
                     f"≤ {CLOSE_LIMIT_MS} ms", yes_no(int(ms) <= CLOSE_LIMIT_MS)])

    for name, ms, chip in found_in(folder, "gui-latency.txt", r"^(large files): slowest filter chip (\d+) ms \((.+)\)$"):
        rows.append([f"large files, {meta['walk_files']:,} files: a filter chip", f"{ms} ms ({chip})", "—", "", "",
                     f"≤ {GUI_LIMIT_MS} ms", yes_no(int(ms) <= GUI_LIMIT_MS)])

    rows += scale_rows(folder, meta)

    # The Storage treemap: its layout and a full paint, each of 10,000 rectangles.
    for what, count, ms in found_in(folder, "treemap.txt", r"^treemap (layout|paint): (\d+) rectangles, ([\d.]+) ms median$"):
        limit = TREEMAP_LAYOUT_MS if what == "layout" else TREEMAP_PAINT_MS
        rows.append([f"treemap {what}, {int(count):,} rectangles", f"{float(ms):.2f} ms", "—", "", "",
                     f"< {limit} ms", yes_no(float(ms) < limit)])

    for verb in ("hotspots", "large", "ntfs"):
        peak = peak_rss_mb(os.path.join(folder, f"memory-{verb}.txt"))
        limit = NTFS_MEMORY_LIMIT_MB if verb == "ntfs" else MEMORY_LIMIT_MB
        if os.path.isfile(os.path.join(folder, f"memory-{verb}.txt")):
            shown = f"{peak:.1f} MB peak" if peak is not None else "failed"
            rows.append([f"memory, {verb}, {meta['memory_files']:,} files", shown, "—", "", "",
                         f"< {limit} MB", yes_no(peak is not None and peak < limit)])

    lines = [f"## Benchmark{' (quick: small trees, few runs; the goals are for the full trees)' if meta['quick'] else ''}",
             "",
             f"{meta['date']}, {meta['cpu']}, {meta['cores']} cores; quenra-cli {meta['cli_version']}; "
             f"hyperfine, warm cache, {timing(meta)}, medians.",
             "",
             "| work | quenra-cli (median) | peer | peer (median) | ratio | goal | met |",
             "|---|---|---|---|---|---|---|"]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    notes = []
    if md5 and "quenra" in md5:
        notes.append("MD5 row: no verb hashes alone, so this is `quenra-cli dupes` on a folder holding two "
                     "identical sparse files, hash cache removed before each run; the rate is one file's "
                     "size over the time (the data the group's MD5 needs), so it is a lower bound: the "
                     "time also covers reading the second copy.")
    walks = load_runs(folder, "hotspots") or {}
    if "floor" in walks and "du" in walks:
        notes.append(f"The bare sizing walker (getdents64 + fstatat, one thread per core, no order, names or "
                     f"progress) takes {seconds(walks['floor']['median'])}, "
                     f"{walks['floor']['median'] / walks['du']['median']:.2f}× du: no walker that must "
                     f"ask every file its size gets far below that ratio on this machine.")
    if meta.get("openssl_speed"):
        notes.append(f"`openssl speed -evp md5` (16 KiB blocks, one core, in memory): {meta['openssl_speed']}.")
    failed = os.path.join(folder, "failed.txt")
    if os.path.isfile(failed):
        with open(failed, encoding="utf-8") as f:
            works = [line.strip() for line in f if line.strip()]
        notes.append("Not measured, a command failed: " + ", ".join(works) + ".")
    checks = os.path.join(folder, "checks.txt")
    if os.path.isfile(checks):
        with open(checks, encoding="utf-8") as f:
            found = [line.strip() for line in f if line.strip()]
        if found:
            notes.append("Same results: " + "; ".join(found) + ".")
    if notes:
        lines += [""] + [f"- {n}" for n in notes]
    text = "\n".join(lines) + "\n"
    print(text, end="")
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
