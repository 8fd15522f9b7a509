// Checks the Windows walker and deletion backends on real fixture trees. Plain C++ so that it
// can be cross-compiled with mingw-w64 and run under wine as well as on Windows.

#include "../disk_tally.h"
#include "fs/content_reader.h"
#include "fs/file_status.h"
#include "fs/long_path_win.h"
#include "fs/path_forms.h"
#include "fs/remove_tree.h"
#include "fs/skip_rule.h"
#include "fs/walker.h"

#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace quenra::fs;

namespace {

// Failed checks over the whole run. wmain compares the count before and after a test to print PASS
// or FAIL, and a count above zero makes the exit code 1. The table-driven tests raise it
// themselves, because they print a message of their own instead of going through CHECK.
int g_failures = 0;
// The label CHECK puts before a failure. A test may set it several times, once per stage, and the
// checks inside walkAll and checkLinkOutcome report under whichever label was set last.
std::string g_test;

// For messages only: a unit outside ASCII becomes '?', so two different paths can print alike.
// Compare the native strings, not this form.
std::string narrow(NativeStringView s) {
    std::string out;
    for (wchar_t c : s)
        out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// A failed check is counted and the test goes on, so code that goes on to use the checked value
// needs a guard of its own. The do/while(0) wrapper makes the macro one statement, which keeps it
// usable after an if without braces.
#define CHECK(cond)                                                                                          \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            ++g_failures;                                                                                    \
            std::printf("FAIL %s: %s (line %d)\n", g_test.c_str(), #cond, __LINE__);                         \
        }                                                                                                    \
    } while (0)

// Each operand is evaluated once, into a copy, and both are cast to long long for the message, so
// this takes integers and characters only. Strings and enum classes go through CHECK with ==.
#define CHECK_EQ(a, b)                                                                                       \
    do {                                                                                                     \
        const auto va = (a);                                                                                 \
        const auto vb = (b);                                                                                 \
        if (!(va == vb)) {                                                                                   \
            ++g_failures;                                                                                    \
            std::printf("FAIL %s: %s == %s: %lld vs %lld (line %d)\n", g_test.c_str(), #a, #b,               \
                        (long long)va, (long long)vb, __LINE__);                                             \
        }                                                                                                    \
    } while (0)

// ---- fixtures ----

NativeString g_base; // a fresh folder under the temp folder

// Relative names use backslashes and may hold several parts, or even a trailing one. g_base has to
// be set first, which wmain does before it builds any fixture.
NativeString at(NativeStringView rel) {
    return joinNative(g_base, rel);
}

bool exists(const NativeString &path) {
    return GetFileAttributesW(longPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// For a path that cannot be examined this is INVALID_FILE_ATTRIBUTES, which has all bits set, so a
// test of a single bit says yes for it too. Compare with that value first where a missing path
// must be told apart.
DWORD attributesOf(const NativeString &path) {
    return GetFileAttributesW(longPathForm(path).c_str());
}

// Makes the last level only, so parents come first; a folder already there is accepted. A failure
// is printed but not counted, and shows up in the checks that rely on the folder.
void makeDir(const NativeString &path) {
    if (!CreateDirectoryW(longPathForm(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        std::printf("setup: cannot make %s (%lu)\n", narrow(path).c_str(), GetLastError());
}

// CREATE_ALWAYS empties a file that is already there, which testRemoveFolderHeldOpen and the
// name-swapping tests may rely on when they write again. The fill character gives look-alike files
// different bytes.
void writeFile(const NativeString &path, DWORD size, DWORD attributes = 0, char fill = 'q') {
    HANDLE h = CreateFileW(longPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::printf("setup: cannot write %s (%lu)\n", narrow(path).c_str(), GetLastError());
        return;
    }
    std::string content(size, fill);
    DWORD written = 0;
    WriteFile(h, content.data(), size, &written, nullptr);
    CloseHandle(h);
    // Set after the content is written and the handle closed, so that a read-only fixture can
    // still be filled. Zero leaves the attributes the file was created with.
    if (attributes)
        SetFileAttributesW(longPathForm(path).c_str(), attributes);
}

// What the regular files at or below path occupy on disk, found by a listing of its own and the
// status reader rather than the walker under test (see disk_tally.h). Reparse points are
// neither followed nor counted; a missing path holds nothing.
void addOnDisk(quenra::test::DiskTally &tally, const NativeString &path) {
    // Reparse points are turned away before the folder test below, because a junction carries both
    // attributes. In the other order the listing would go through the link and count its target.
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        WIN32_FIND_DATAW data;
        const HANDLE find = FindFirstFileW(longPathForm(joinNative(path, L"*")).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return;
        // The names are gathered and the search handle closed before going deeper, so one handle
        // is open at a time however deep the tree is.
        std::vector<NativeString> names;
        do {
            const NativeString name = data.cFileName;
            // Without this the folder would list itself and its parent, and the recursion would
            // not end.
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
        for (const NativeString &name : names)
            addOnDisk(tally, joinNative(path, name));
        return;
    }
    if (const auto status = statNoFollow(path))
        tally.add(*status);
}

// Taken before a removal to give the figure bytesRemoved must match; afterwards the path holds
// nothing. Each call starts a tally of its own, so the sums of separate files can be added up.
std::int64_t onDisk(const NativeString &path) {
    quenra::test::DiskTally tally;
    addOnDisk(tally, path);
    return tally.bytes();
}

// The 678 ms past the full second matter: a reader that cut times to whole seconds would fail the
// comparison in the walk test.
constexpr std::int64_t kFixedMtimeMs = 1577934245678LL; // 2020-01-02 03:04:05.678 UTC

void setMtime(const NativeString &path, std::int64_t ms) {
    // FILETIME counts steps of 100 ns from 1601, so milliseconds are multiplied by 10,000 and the
    // distance from 1601 to 1970 is added. For kFixedMtimeMs that gives 132224078456780000, which
    // the next line splits into its low and high 32 bits.
    const std::int64_t ticks = ms * 10000 + 116444736000000000LL;
    FILETIME ft{DWORD(ticks & 0xffffffff), DWORD(ticks >> 32)};
    // Access to the attributes is enough to set a time. Without FILE_FLAG_BACKUP_SEMANTICS a
    // folder cannot be opened, so this works on files only.
    HANDLE h = CreateFileW(longPathForm(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

// Windows: a real junction made with FSCTL_SET_REPARSE_POINT. Wine (8.x) supports neither that
// nor `mklink /J`, but lists a Unix symbolic link as a folder reparse point; there the test
// makes one with /bin/ln as the closest stand-in.
enum class LinkKind { None, Junction, WineSymlink };
// Set by the first makeDirLink that succeeds, which makeWalkFixture brings about before any test
// runs. It then decides what the removal tests expect of a link, so a single test picked by name
// still finds it set.
LinkKind g_linkKind = LinkKind::None;

// Wine's ntdll exports this function and the one in Windows does not, so finding its address is
// the whole test.
bool isWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The mount point form of the data FSCTL_SET_REPARSE_POINT takes, so field order and sizes are
// fixed. Offsets and lengths are in bytes, offsets count from PathBuffer, and lengths leave out
// the terminators. Both names with their terminators must fit the 2048 units, which allows a
// target of up to 1021 characters.
struct MountPointBuffer {
    DWORD ReparseTag;
    WORD ReparseDataLength;
    WORD Reserved;
    WORD SubstituteNameOffset;
    WORD SubstituteNameLength;
    WORD PrintNameOffset;
    WORD PrintNameLength;
    wchar_t PathBuffer[2048];
};

// A junction begins as an empty folder that is then given reparse data, so link must not exist yet
// and target has to be an absolute path. True is returned only when the data was accepted.
bool makeJunction(const NativeString &link, const NativeString &target) {
    if (!CreateDirectoryW(link.c_str(), nullptr))
        return false;
    // Backup semantics are what lets CreateFileW open a folder at all; the other flag opens the
    // entry itself and not what it may lead to.
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool ok = false;
    if (h != INVALID_HANDLE_VALUE) {
        const NativeString substitute = L"\\??\\" + target;
        MountPointBuffer b{};
        b.ReparseTag = IO_REPARSE_TAG_MOUNT_POINT;
        // With the target C:\t the substitute has 8 characters, so its length is 16 bytes, the
        // print name starts at 18 behind a terminator, and its length is 8. The data length is
        // then 8 + 18 + 8 + 2 = 36: four name fields, both names and two terminators. The
        // terminators come from the buffer being zeroed.
        b.SubstituteNameLength = WORD(substitute.size() * 2);
        b.PrintNameOffset = WORD(b.SubstituteNameLength + 2);
        b.PrintNameLength = WORD(target.size() * 2);
        std::copy(substitute.begin(), substitute.end(), b.PathBuffer);
        std::copy(target.begin(), target.end(), b.PathBuffer + substitute.size() + 1);
        b.ReparseDataLength = WORD(8 + b.PrintNameOffset + b.PrintNameLength + 2);
        DWORD returned = 0;
        // ReparseDataLength does not count the 8 bytes of tag, length and reserved field before
        // it, so they are added here: 44 bytes for the example above.
        ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &b, 8 + b.ReparseDataLength, nullptr, 0, &returned,
                             nullptr);
        CloseHandle(h);
    }
    // Takes the plain folder away again, so that makeDirLink can try the other kind of link under
    // the same name.
    if (!ok)
        RemoveDirectoryW(link.c_str());
    return ok;
}

bool makeWineSymlink(const NativeString &link, const NativeString &target) {
    using ToUnix = char *(CDECL *)(LPCWSTR);
    // Looked up at run time because only wine's kernel32 has it; linking against it would keep the
    // program from starting on Windows.
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return false;
    char *unixTarget = toUnix(target.c_str());
    char *unixLink = toUnix(link.c_str());
    std::wstring command = L"ln -s \"";
    // Each byte of the Unix path becomes one wchar_t, so both paths need to be plain ASCII. The
    // quotes around them keep blanks within one argument.
    for (char *p = unixTarget; p && *p; ++p)
        command.push_back(wchar_t(*p));
    command += L"\" \"";
    for (char *p = unixLink; p && *p; ++p)
        command.push_back(wchar_t(*p));
    command += L"\"";
    // The strings come from the process heap and belong to the caller.
    HeapFree(GetProcessHeap(), 0, unixTarget);
    HeapFree(GetProcessHeap(), 0, unixLink);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Z: is wine's usual name for the Unix root. CreateProcessW may write into the command line,
    // so it gets the string's own buffer and not a constant.
    if (!CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Wine cannot wait on a Unix process; watch for its result instead.
    for (int i = 0; i < 500; ++i) {
        // Up to 500 looks with 10 ms between them, so about five seconds before giving up. As soon
        // as the name appears the answer is final, and it is false when wine lists the link as
        // something other than a reparse point.
        const DWORD attributes = attributesOf(link);
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        Sleep(10);
    }
    return false;
}

bool makeDirLink(const NativeString &link, const NativeString &target) {
    if (g_linkKind != LinkKind::WineSymlink && makeJunction(link, target)) {
        g_linkKind = LinkKind::Junction;
        return true;
    }
    if (isWine() && makeWineSymlink(link, target)) {
        g_linkKind = LinkKind::WineSymlink;
        return true;
    }
    std::printf("setup: cannot make a folder link %s\n", narrow(link).c_str());
    return false;
}

bool realJunctions() {
    return g_linkKind == LinkKind::Junction;
}

// ---- walker ----

struct Seen {
    EntryKind kind;
    int depth;
    // As the walker gave it: -1 for folders and links, and for files too when the walk ran without
    // metadata.
    std::int64_t size;
    std::int64_t mtimeMs;
    // How many distinct entries were recorded before this one, 0 for the first. It lets a test
    // check that a folder came before its contents, which the sorted map alone no longer shows.
    std::size_t order;
};

// Walks root and records each entry under its path relative to root. The entry is stored before
// also is asked what to do, so the one on which it stops or skips is still in the map. An entry
// produced twice would overwrite itself here; comparing the map's size with WalkResult::entries
// brings that out.
std::map<NativeString, Seen> walkAll(const NativeString &root, WalkOptions options,
                                     WalkResult *result = nullptr,
                                     const std::function<WalkAction(const WalkEntry &)> &also = {}) {
    std::map<NativeString, Seen> seen;
    // The root with its closing separator, so cutting this many characters from an entry's path
    // leaves a name such as sub\b.txt. The two checks below hold for each entry of each walk made
    // through this helper.
    const NativeString prefix = joinNative(root, L"");
    const WalkResult r = walk(root, options, [&](const WalkEntry &e) {
        CHECK(e.path.compare(0, prefix.size(), prefix) == 0);
        CHECK(e.name() == NativeStringView(e.path).substr(e.path.find_last_of(L'\\') + 1));
        // The right side of an assignment is evaluated before the left, so seen.size() is read
        // before the new key goes in.
        seen[e.path.substr(prefix.size())] = {e.kind, e.depth, e.size, e.mtimeMs, seen.size()};
        return also ? also(e) : WalkAction::Continue;
    });
    if (result)
        *result = r;
    return seen;
}

// One tree shared by the walk, final path and link tests. They only read it; tests that delete
// build trees of their own, so the order in which tests run does not matter to it.
NativeString g_walkRoot;

// The file sizes differ from one another and add up to 56, so a wrong sum hints at the file behind
// it. The 1000-byte file lies outside the tree, behind the link, where following the link would
// show at once in both the entries and the sum.
void makeWalkFixture() {
    g_walkRoot = at(L"walk");
    makeDir(g_walkRoot);
    writeFile(joinNative(g_walkRoot, L"a.txt"), 3);
    setMtime(joinNative(g_walkRoot, L"a.txt"), kFixedMtimeMs);
    makeDir(joinNative(g_walkRoot, L"sub"));
    writeFile(joinNative(g_walkRoot, L"sub\\b.txt"), 5);
    makeDir(joinNative(g_walkRoot, L"sub\\deep"));
    writeFile(joinNative(g_walkRoot, L"sub\\deep\\c.txt"), 7);
    writeFile(joinNative(g_walkRoot, L"sub\\deep\\d.txt"), 11);
    makeDir(joinNative(g_walkRoot, L"build"));
    writeFile(joinNative(g_walkRoot, L"build\\x.txt"), 13);
    writeFile(joinNative(g_walkRoot, L"hidden.txt"), 17, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    makeDir(at(L"walk_outside"));
    writeFile(at(L"walk_outside\\big.bin"), 1000);
    makeDir(at(L"walk_outside\\inner"));
    // The first link of the run: this call settles g_linkKind.
    makeDirLink(joinNative(g_walkRoot, L"link"), at(L"walk_outside"));
}

void testWalkProducesEveryEntryOnce() {
    g_test = "walk produces every entry, folders first, links unfollowed";
    WalkOptions options;
    options.withMetadata = true;
    WalkResult result;
    const auto seen = walkAll(g_walkRoot, options, &result);
    // Depth counts the folders between the root and the entry, so the root's own children have 0.
    // The root itself is not produced, and nothing below link is expected, since links are not
    // followed.
    const std::map<NativeString, std::pair<EntryKind, int>> expected{
        {L"a.txt", {EntryKind::File, 0}},
        {L"sub", {EntryKind::Directory, 0}},
        {L"sub\\b.txt", {EntryKind::File, 1}},
        {L"sub\\deep", {EntryKind::Directory, 1}},
        {L"sub\\deep\\c.txt", {EntryKind::File, 2}},
        {L"sub\\deep\\d.txt", {EntryKind::File, 2}},
        {L"build", {EntryKind::Directory, 0}},
        {L"build\\x.txt", {EntryKind::File, 1}},
        {L"hidden.txt", {EntryKind::File, 0}},
        {L"link", {EntryKind::Link, 0}},
    };
    // The map's size shows a missing or an extra name, the walker's own count an entry produced
    // twice. Both have to be 10.
    CHECK_EQ(seen.size(), expected.size());
    CHECK_EQ(result.entries, expected.size());
    CHECK(result.completed);
    CHECK_EQ(result.listingErrors, 0);
    for (const auto &[rel, want] : expected) {
        const auto it = seen.find(rel);
        if (it == seen.end()) {
            // A negated string literal is false, so this fails with the text as its message. The
            // continue keeps the end iterator from being used.
            CHECK(!"an expected entry is missing");
            std::printf("  missing %s\n", narrow(rel).c_str());
            continue;
        }
        CHECK(it->second.kind == want.first);
        CHECK_EQ(it->second.depth, want.second);
        // Each folder comes before everything inside it.
        const std::size_t sep = rel.find_last_of(L'\\');
        // An entry at depth 0 has no separator in its relative path and so no parent in the map to
        // compare with.
        if (sep != NativeString::npos)
            CHECK(seen.at(rel.substr(0, sep)).order < it->second.order);
    }
    CHECK_EQ(seen.at(L"a.txt").size, 3);
    CHECK_EQ(seen.at(L"sub\\deep\\d.txt").size, 11);
    CHECK_EQ(seen.at(L"hidden.txt").size, 17);
    CHECK_EQ(seen.at(L"a.txt").mtimeMs, kFixedMtimeMs);
    CHECK_EQ(seen.at(L"sub").size, -1);
    CHECK_EQ(seen.at(L"link").size, -1);

    // With default options the walker gives no metadata: the size is -1 and the time 0, not values
    // that could pass for real ones.
    const auto bare = walkAll(g_walkRoot, WalkOptions{});
    CHECK_EQ(bare.at(L"a.txt").size, -1);
    CHECK_EQ(bare.at(L"a.txt").mtimeMs, 0);

    // A trailing separator on the root changes nothing about the entry paths.
    const auto trailing = walkAll(g_walkRoot + L"\\", WalkOptions{});
    // The count is checked here; that the paths have a single separator after the root is checked
    // by walkAll itself, on each entry.
    CHECK_EQ(trailing.size(), expected.size());
}

void testWalkSkipRuleAndVisitorActions() {
    g_test = "skip rule lists the folder but not its contents";
    const SkipRule skipBuild{L"build"};
    WalkOptions options;
    options.skip = &skipBuild;
    auto seen = walkAll(g_walkRoot, options);
    CHECK(seen.count(L"build") == 1);
    CHECK(seen.count(L"build\\x.txt") == 0);
    CHECK(seen.count(L"sub\\deep\\c.txt") == 1);

    g_test = "SkipChildren from the visitor";
    // Only what lies below sub is left out. Finding build\x.txt shows that the walk went on with
    // the folder's siblings.
    seen = walkAll(g_walkRoot, WalkOptions{}, nullptr, [](const WalkEntry &e) {
        return e.name() == L"sub" ? WalkAction::SkipChildren : WalkAction::Continue;
    });
    CHECK(seen.count(L"sub") == 1);
    CHECK(seen.count(L"sub\\b.txt") == 0);
    CHECK(seen.count(L"sub\\deep") == 0);
    CHECK(seen.count(L"build\\x.txt") == 1);

    g_test = "Stop from the visitor ends the walk";
    int calls = 0;
    WalkResult result;
    // The third call answers Stop, and exactly three calls are expected although the tree has ten
    // entries, so nothing is produced after it.
    seen = walkAll(g_walkRoot, WalkOptions{}, &result,
                   [&](const WalkEntry &) { return ++calls == 3 ? WalkAction::Stop : WalkAction::Continue; });
    CHECK_EQ(calls, 3);
    CHECK(!result.completed);
}

void testWalkCancelEndsEveryLevel() {
    g_test = "cancel is checked before the next entry at every level";
    std::atomic<bool> cancel{false};
    WalkOptions options;
    options.cancel = &cancel;
    WalkResult result;
    std::size_t produced = 0;
    std::size_t cancelledAt = 0;
    walkAll(g_walkRoot, options, &result, [&](const WalkEntry &e) {
        ++produced;
        // deep lies inside sub, so its own files have still to come when the flag is set. Any
        // entry produced after this one would make the two counters differ.
        if (e.name() == L"deep") {
            cancel = true; // two levels open, entries left in both
            cancelledAt = produced;
        }
        return WalkAction::Continue;
    });
    // Keeps the comparison below from passing on 0 == 0 if the walk produced nothing.
    CHECK(cancelledAt > 0);
    CHECK_EQ(produced, cancelledAt);
    CHECK(!result.completed);
}

void testWalkErrorsAndSizes() {
    g_test = "missing root is a listing error, never a failure";
    // A root that cannot be listed counts as one listing error and the walk still completes. With
    // stopOnListingError the same error ends it, and completed is false.
    WalkResult result;
    auto seen = walkAll(at(L"no such folder"), WalkOptions{}, &result);
    CHECK(seen.empty());
    CHECK_EQ(result.listingErrors, 1);
    CHECK(result.completed);
    WalkOptions stopping;
    stopping.stopOnListingError = true;
    walkAll(at(L"no such folder"), stopping, &result);
    CHECK(!result.completed);
    CHECK_EQ(dirSize(at(L"no such folder")), 0);

    g_test = "dirSize counts the blocks of regular files, never what a link points at";
    // The sum over the six files named one by one, without the link's target. The library's folder
    // sums are held against it, and so is the helper onDisk when it finds the files for itself.
    std::int64_t files = 0;
    for (const wchar_t *file :
         {L"a.txt", L"sub\\b.txt", L"sub\\deep\\c.txt", L"sub\\deep\\d.txt", L"build\\x.txt", L"hidden.txt"})
        files += onDisk(joinNative(g_walkRoot, file));
    // Needed for the rest to mean anything: if the files held no more than their 56 bytes, a
    // function adding up lengths would pass as one adding up clusters.
    CHECK(files > 3 + 5 + 7 + 11 + 13 + 17); // whole clusters, not lengths
    CHECK_EQ(onDisk(g_walkRoot), files);
    CHECK_EQ(dirSize(g_walkRoot), files);
    CHECK_EQ(measureFolder(g_walkRoot).allocated, files);
    // Lengths are summed apart from the space occupied: 3 + 5 + 7 + 11 + 13 + 17 = 56.
    CHECK_EQ(measureFolder(g_walkRoot).length, 3 + 5 + 7 + 11 + 13 + 17);
    CHECK_EQ(measureFolder(g_walkRoot).unreadable, 0);
    CHECK_EQ(dirSizes({g_walkRoot, at(L"no such folder")}).front(), files);

    g_test = "the walk gives each file the clusters it occupies";
    WalkOptions withMetadata;
    withMetadata.withMetadata = true;
    walk(g_walkRoot, withMetadata, [&](const WalkEntry &e) {
        if (e.kind == EntryKind::File) {
            const auto status = statNoFollow(e.path);
            CHECK(status.has_value());
            if (status)
                CHECK_EQ(e.allocated, status->allocated);
        } else {
            CHECK_EQ(e.allocated, -1);
        }
        return WalkAction::Continue;
    });

    g_test = "quickSize stops at the first sum over the cap";
    // With a cap of 10 bytes the sum may stop early. If each file held one cluster of 4,096 bytes,
    // the first would give 4,096, above the cap and below the 24,576 of all six.
    const std::int64_t capped = quickSize(g_walkRoot, nullptr, 10);
    CHECK(capped > 10);
    CHECK(capped < files);
}

void testWalkLongPaths() {
    g_test = "long paths are walked and removed; entry paths keep the root's form";
    NativeString deep = at(L"long");
    makeDir(deep);
    const NativeString root = deep;
    // Six names of 60 characters with their separators add 366 to the root's length, which passes
    // MAX_PATH (260) whatever the temp folder is. The check below confirms it.
    for (int i = 0; i < 6; ++i) {
        deep = joinNative(deep, NativeString(60, wchar_t(L'a' + i)));
        makeDir(deep);
    }
    const NativeString file = joinNative(deep, L"file.bin");
    writeFile(file, 21);
    CHECK(file.size() > MAX_PATH);

    WalkOptions options;
    options.withMetadata = true;
    bool found = false;
    // Whatever form the walker uses to open long paths, the entries must come back in the form the
    // root was given in. The second walk, from a prefixed root, checks the same the other way
    // round.
    bool prefixed = false;
    walk(root, options, [&](const WalkEntry &e) {
        prefixed = prefixed || e.path.rfind(L"\\\\?\\", 0) == 0;
        if (e.path == file) {
            found = true;
            CHECK_EQ(e.size, 21);
        }
        return WalkAction::Continue;
    });
    CHECK(found);
    CHECK(!prefixed);
    const std::int64_t held = onDisk(file);
    CHECK(held > 21);
    CHECK_EQ(dirSize(root), held);

    const NativeString longRoot = L"\\\\?\\" + root;
    bool foundPrefixed = false;
    walk(longRoot, WalkOptions{}, [&](const WalkEntry &e) {
        CHECK(e.path.rfind(longRoot, 0) == 0);
        foundPrefixed = foundPrefixed || e.path == L"\\\\?\\" + file;
        return WalkAction::Continue;
    });
    CHECK(foundPrefixed);

    const RemoveReport report = removeNative(root, RemoveMode::Entry);
    CHECK(report.ok());
    // Six nested folders, the file and the root folder itself.
    CHECK_EQ(report.entriesRemoved, 6 + 1 + 1);
    CHECK_EQ(report.bytesRemoved, held);
    CHECK(!exists(root));
}

void testLongPathForm() {
    wchar_t cwd[MAX_PATH + 1];
    GetCurrentDirectoryW(MAX_PATH + 1, cwd);
    using Form = NativeString (*)(const NativeString &);
    // Typed pointers let both functions share one table, and let the failure message tell them
    // apart by comparing the pointer.
    const Form normalised = longPathForm;
    // A listed path keeps every character of its names: "weird." is not "weird".
    const Form verbatim = verbatimLongPathForm;
    // Both forms add the prefix and resolve "..", which does not climb above a drive or a share:
    // C:\.. stays C:\. A path already prefixed is returned as it is, so even its ".." is kept.
    // They differ in what normalising would do to names: the verbatim form keeps the dot of
    // "weird." and the blank of "trailing ".
    const struct {
        Form form;
        const wchar_t *in;
        NativeString out;
    } cases[] = {
        {normalised, L"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
        {normalised, L"C:/a/b", L"\\\\?\\C:\\a\\b"},
        {normalised, L"C:\\a\\..\\b", L"\\\\?\\C:\\b"},
        {normalised, L"C:\\", L"\\\\?\\C:\\"},
        {normalised, L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {normalised, L"\\\\?\\C:\\a\\..", L"\\\\?\\C:\\a\\.."},
        {normalised, L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
        {normalised, L"rel", L"\\\\?\\" + joinNative(trimTrailingSeparators(cwd), L"rel")},
        {verbatim, L"C:\\weird.\\big.iso", L"\\\\?\\C:\\weird.\\big.iso"},
        {verbatim, L"C:\\trailing \\x", L"\\\\?\\C:\\trailing \\x"},
        {verbatim, L"C:/a//b/", L"\\\\?\\C:\\a\\b\\"},
        {verbatim, L"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
        {verbatim, L"C:\\", L"\\\\?\\C:\\"},
        {verbatim, L"C:\\..", L"\\\\?\\C:\\"},
        {verbatim, L"\\\\server\\share\\x.\\..", L"\\\\?\\UNC\\server\\share"},
        {verbatim, L"\\\\server\\share\\..", L"\\\\?\\UNC\\server\\share"},
        {verbatim, L"\\\\?\\C:\\a.", L"\\\\?\\C:\\a."},
        {verbatim, L"rel.", longPathForm(L"rel.")},
    };
    for (const auto &c : cases) {
        const NativeString got = c.form(c.in);
        if (got != c.out) {
            ++g_failures;
            std::printf("FAIL %s(%s) = %s, expected %s\n", c.form == verbatim ? "verbatim" : "longPathForm",
                        narrow(c.in).c_str(), narrow(got).c_str(), narrow(c.out).c_str());
        }
    }
    CHECK(trimTrailingSeparators(L"C:\\x\\\\") == L"C:\\x");
    // A drive root keeps its separator, because C: alone means the current folder on that drive.
    CHECK(trimTrailingSeparators(L"C:\\") == L"C:\\");
}

// ---- where a path leads; what counts as a link ----

void testFinalPath() {
    g_test = "finalPath names where a spelling leads, as the file system names it";
    // The temp folder may itself be reached through a short name; its final form is the base.
    const NativeString base = finalPath(g_base);
    CHECK(!base.empty());
    // A final path has to be its own final path.
    CHECK(finalPath(base) == base);
    const NativeString walkBase = joinNative(base, L"walk");
    const NativeString outside = joinNative(base, L"walk_outside");
    makeDir(at(L"Long Folder Name"));
    wchar_t shortForm[MAX_PATH + 1] = {};
    // Needs the folder to exist already. The '~' check after the loop makes sure a short name
    // really came back, since otherwise the "short name" case would only repeat the long one.
    GetShortPathNameW(at(L"Long Folder Name").c_str(), shortForm, MAX_PATH + 1);
    // Each spelling must come out as the same path on disk. A path that leads nowhere, or an empty
    // one, gives an empty string and not a tidied copy of the input.
    const struct {
        const char *what;
        NativeString in;
        bool followLast;
        NativeString out;
    } cases[] = {
        {"as listed", at(L"walk\\sub"), true, joinNative(walkBase, L"sub")},
        {"a file", at(L"walk\\a.txt"), true, joinNative(walkBase, L"a.txt")},
        {"letter case as on disk", joinNative(g_base, L"WALK\\Sub\\DEEP"), true,
         joinNative(walkBase, L"sub\\deep")},
        {"trailing dot", at(L"walk\\sub."), true, joinNative(walkBase, L"sub")},
        {"trailing blank", at(L"walk\\sub "), true, joinNative(walkBase, L"sub")},
        {"dot inside", at(L"walk.\\sub"), true, joinNative(walkBase, L"sub")},
        {"slashes and ..", g_base + L"/walk/sub/../build/", true, joinNative(walkBase, L"build")},
        {"device prefix", L"\\\\?\\" + at(L"walk\\sub"), true, joinNative(walkBase, L"sub")},
        {"short name", shortForm, true, joinNative(base, L"Long Folder Name")},
        {"through a link", at(L"walk\\link\\inner"), true, joinNative(outside, L"inner")},
        {"a link followed", at(L"walk\\link"), true, outside},
        {"missing", at(L"walk\\no such"), true, L""},
        {"below a missing folder", at(L"no such\\walk"), true, L""},
        {"empty", L"", true, L""},
    };
    for (const auto &c : cases) {
        const NativeString got = finalPath(c.in, c.followLast);
        if (got != c.out) {
            ++g_failures;
            std::printf("FAIL %s: finalPath(%s) = %s, expected %s\n", c.what, narrow(c.in).c_str(),
                        narrow(got).c_str(), narrow(c.out).c_str());
        }
    }
    CHECK(NativeStringView(shortForm).find(L'~') != NativeStringView::npos);

    g_test = "finalPath of a link itself never names its target";
    // Only the last part is left unfollowed. A link further up is still resolved, so
    // walk\link\inner ends in walk_outside\inner, while walk\link stays itself in each spelling.
    const struct {
        NativeString in;
        NativeString out;
    } unfollowed[] = {
        {at(L"walk\\link"), joinNative(walkBase, L"link")},
        {joinNative(g_base, L"WALK\\LINK\\"), joinNative(walkBase, L"link")},
        {L"\\\\?\\" + at(L"walk\\link"), joinNative(walkBase, L"link")},
        {at(L"walk\\sub"), joinNative(walkBase, L"sub")},
        {at(L"walk\\link\\inner"), joinNative(outside, L"inner")},
        {at(L"walk\\no such"), L""},
    };
    for (const auto &c : unfollowed) {
        const NativeString got = finalPath(c.in, false);
        if (got != c.out) {
            ++g_failures;
            std::printf("FAIL finalPath(%s, unfollowed) = %s, expected %s\n", narrow(c.in).c_str(),
                        narrow(got).c_str(), narrow(c.out).c_str());
        }
    }
}

void testLinkLike() {
    g_test = "every entry carrying the reparse-point attribute counts as a link, nothing else does";
    // What a junction carries, and the only thing the guard asks for.
    CHECK(attributesOf(at(L"walk\\link")) & FILE_ATTRIBUTE_REPARSE_POINT);
    // A separator after the link's name still means the link, while entries below it are ordinary
    // ones reached through it. A missing path is no link.
    const struct {
        const wchar_t *rel;
        bool link;
    } cases[] = {
        {L"walk\\link", true},     {L"walk\\link\\", true},      {L"walk\\sub", false},
        {L"walk\\a.txt", false},   {L"walk\\hidden.txt", false}, {L"walk\\link\\inner", false},
        {L"walk\\no such", false}, {L"walk_outside", false},     {L"walk\\link\\big.bin", false},
    };
    for (const auto &c : cases) {
        if (isLinkLike(at(c.rel)) != c.link) {
            ++g_failures;
            std::printf("FAIL isLinkLike(%s) is %s\n", narrow(c.rel).c_str(), c.link ? "false" : "true");
        }
    }
}

// ---- reading listed entries ----

void testListedNamesReadVerbatim() {
    g_test = "a listed name ending in a dot or a blank is examined and read as given";
    // Each look-alike holds a file of its own size and bytes; the system's own normalising
    // would turn the second and third into the first.
    const struct {
        const wchar_t *folder;
        DWORD size;
        char fill;
    } cases[] = {{L"listed", 9, 'p'}, {L"listed.", 5, 'd'}, {L"listed ", 3, 'b'}};
    for (const auto &c : cases) {
        // The prefix turns off the normalising that would make "listed." and "listed " into
        // "listed", so this really makes three folders.
        CreateDirectoryW((L"\\\\?\\" + at(c.folder)).c_str(), nullptr);
        writeFile(L"\\\\?\\" + joinNative(at(c.folder), L"big.iso"), c.size, 0, c.fill);
    }
    std::set<std::uint64_t> ids;
    for (const auto &c : cases) {
        // Passed without the prefix, as a listing would give it: keeping the last dot or blank is
        // up to the functions under test. The sizes 9, 5 and 3 and the fill characters show which
        // file was reached.
        const NativeString path = joinNative(at(c.folder), L"big.iso");
        const std::optional<FileStatus> status = statNoFollow(path);
        CHECK(status.has_value());
        if (!status)
            continue;
        CHECK(status->kind == EntryKind::File);
        CHECK_EQ(status->size, std::int64_t(c.size));
        ids.insert(status->fileIndex);

        quenra::ContentReader reader;
        CHECK(reader.open(path));
        char buffer[16] = {};
        // The buffer is larger than any of the files, so the count returned is the file's own
        // length.
        CHECK_EQ(reader.readAt(0, buffer, sizeof buffer), std::int64_t(c.size));
        CHECK_EQ(buffer[0], c.fill);
    }
    // Three different file indexes prove that three files were examined, not one of them three
    // times.
    CHECK_EQ(ids.size(), std::size(cases));
    const std::optional<FileStatus> dotted = statNoFollow(at(L"listed."));
    const std::optional<FileStatus> plain = statNoFollow(at(L"listed"));
    CHECK(dotted && plain && dotted->kind == EntryKind::Directory);
    CHECK(dotted && plain && !dotted->sameFileAs(*plain));
}

void testChangeTimeTellsRewritesApart() {
    g_test = "a file rewritten in place with the same size and modification time has a new change time";
    const NativeString file = at(L"rewritten.bin");
    writeFile(file, 64, 0, 'a');
    setMtime(file, kFixedMtimeMs);
    // Size, modification time and identity are made equal again below, which leaves the change
    // time as the only sign of the rewrite.
    const std::optional<FileStatus> before = statNoFollow(file);
    // The file system's clock may tick more coarsely than the calls follow each other.
    Sleep(50);
    // OPEN_EXISTING keeps the same file and its 64 bytes; one byte is overwritten in place, from
    // 'a' to 'b'.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, "b", 1, &written, nullptr);
    CloseHandle(h);
    // Puts the modification time back, as a program hiding nothing but restoring times would leave
    // it; the change time has moved on all the same.
    setMtime(file, kFixedMtimeMs);
    const std::optional<FileStatus> after = statNoFollow(file);
    CHECK(before && after);
    if (!before || !after)
        return;
    CHECK_EQ(after->size, before->size);
    CHECK_EQ(after->mtimeMs, before->mtimeMs);
    CHECK(after->sameFileAs(*before));
    CHECK(before->changeNs != 0);
    CHECK(after->changeNs > before->changeNs);
}

// ---- removal ----

void printFailures(const RemoveReport &report) {
    // Prints without counting, because under wine some failures are what the test expects.
    for (const RemoveFailure &f : report.failures)
        std::printf("  reported: %s: %s\n", narrow(f.path).c_str(), f.reason.c_str());
}

// Under wine a link cannot be opened as itself, so the remover must refuse it (never delete
// through it); on Windows it removes the link.
void checkLinkOutcome(const RemoveReport &report, const NativeString &link) {
    if (realJunctions()) {
        CHECK(!exists(link));
    } else {
        CHECK(exists(link));
        // Path and reason are both compared, so the wording of a reason is part of what these
        // tests hold the remover to.
        CHECK(std::any_of(report.failures.begin(), report.failures.end(), [&](const RemoveFailure &f) {
            return f.path == link && f.reason == "could not be opened as a link";
        }));
    }
}

void testRemoveTreeWithSpecialEntries() {
    g_test = "Entry removes read-only, hidden and system files; a junction inside goes as a link";
    const NativeString tree = at(L"rm1");
    makeDir(tree);
    writeFile(joinNative(tree, L"ro.txt"), 4, FILE_ATTRIBUTE_READONLY);
    writeFile(joinNative(tree, L"hid.txt"), 6, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    makeDir(joinNative(tree, L"sub"));
    writeFile(joinNative(tree, L"sub\\f.txt"), 8);
    const NativeString outside = at(L"rm1_outside");
    makeDir(outside);
    writeFile(joinNative(outside, L"keep.txt"), 9);
    makeDir(joinNative(outside, L"keep_dir"));
    const NativeString link = joinNative(tree, L"link");
    makeDirLink(link, outside);
    // Deleting through a link to an empty folder would take that folder.
    const NativeString linkToEmpty = joinNative(tree, L"link_to_empty");
    makeDirLink(linkToEmpty, joinNative(outside, L"keep_dir"));
    CHECK(attributesOf(joinNative(tree, L"ro.txt")) & FILE_ATTRIBUTE_READONLY);
    CHECK(attributesOf(joinNative(tree, L"hid.txt")) & FILE_ATTRIBUTE_HIDDEN);
    // The files' clusters; the links' targets stay and count for nothing.
    const std::int64_t freed = onDisk(joinNative(tree, L"ro.txt")) + onDisk(joinNative(tree, L"hid.txt")) +
                               onDisk(joinNative(tree, L"sub\\f.txt"));
    CHECK(freed > 4 + 6 + 8);

    const RemoveReport report = removeNative(tree, RemoveMode::Entry);
    printFailures(report);
    CHECK(exists(joinNative(outside, L"keep.txt")));
    CHECK(exists(joinNative(outside, L"keep_dir")));
    CHECK(!exists(joinNative(tree, L"ro.txt")));
    CHECK(!exists(joinNative(tree, L"hid.txt")));
    CHECK(!exists(joinNative(tree, L"sub")));
    CHECK_EQ(report.bytesRemoved, freed);
    checkLinkOutcome(report, link);
    checkLinkOutcome(report, linkToEmpty);
    if (realJunctions()) {
        CHECK(report.ok());
        CHECK(!exists(tree));
        // Three files, the folder sub, two links and the tree itself.
        CHECK_EQ(report.entriesRemoved, 7);
    } else {
        CHECK_EQ(report.failures.size(), 2);
        CHECK(exists(tree));
        // Three files and sub. The two refused links stay, so the tree is not empty and stays as
        // well, without a failure of its own: the report has exactly two.
        CHECK_EQ(report.entriesRemoved, 4);
    }
}

void testRemoveContentsOnly() {
    g_test = "ContentsOnly keeps the folder";
    const NativeString tree = at(L"rm2");
    makeDir(tree);
    writeFile(joinNative(tree, L"a.txt"), 2);
    makeDir(joinNative(tree, L"d"));
    writeFile(joinNative(tree, L"d\\b.txt"), 3, FILE_ATTRIBUTE_READONLY);
    // Measured while the files still exist; it has to equal bytesRemoved afterwards.
    const std::int64_t contents = onDisk(tree);
    CHECK(contents > 5);
    RemoveReport report = removeNative(tree, RemoveMode::ContentsOnly);
    printFailures(report);
    CHECK(report.ok());
    CHECK(exists(tree));
    // a.txt, d\b.txt and the folder d. The folder given is kept and not counted.
    CHECK_EQ(report.entriesRemoved, 3);
    CHECK_EQ(report.bytesRemoved, contents);
    CHECK_EQ(walkAll(tree, WalkOptions{}).size(), 0);

    g_test = "ContentsOnly of a file is refused";
    writeFile(joinNative(tree, L"plain.txt"), 1);
    report = removeNative(joinNative(tree, L"plain.txt"), RemoveMode::ContentsOnly);
    CHECK_EQ(report.failures.size(), 1);
    // The emptiness test comes first so that a report without failures fails the check and is not
    // indexed.
    CHECK(!report.failures.empty() && report.failures[0].reason == "not a folder");
    CHECK(exists(joinNative(tree, L"plain.txt")));

    g_test = "a missing path is no failure";
    report = removeNative(joinNative(tree, L"gone"), RemoveMode::Entry);
    CHECK(report.ok());
    CHECK_EQ(report.entriesRemoved, 0);

    g_test = "a single read-only file";
    writeFile(joinNative(tree, L"single.txt"), 12, FILE_ATTRIBUTE_READONLY);
    const std::int64_t single = onDisk(joinNative(tree, L"single.txt"));
    CHECK(single > 12);
    report = removeNative(joinNative(tree, L"single.txt"), RemoveMode::Entry);
    CHECK(report.ok());
    CHECK_EQ(report.entriesRemoved, 1);
    CHECK_EQ(report.bytesRemoved, single);
    CHECK(!exists(joinNative(tree, L"single.txt")));
}

void testRemoveFileInUse() {
    g_test = "a file held open without delete sharing fails as in use";
    const NativeString tree = at(L"rm3");
    makeDir(tree);
    const NativeString busy = joinNative(tree, L"busy.txt");
    writeFile(busy, 5);
    writeFile(joinNative(tree, L"free.txt"), 7);
    const std::int64_t freeFile = onDisk(joinNative(tree, L"free.txt"));
    CHECK(freeFile > 7);
    // Sharing reading but not deleting makes the remover's attempt to open the file for deletion
    // fail for as long as this handle lives.
    HANDLE h = CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(h != INVALID_HANDLE_VALUE);
    RemoveReport report = removeNative(tree, RemoveMode::Entry);
    CloseHandle(h);
    // Only the busy file is reported. Its folder cannot go either, but that follows from the first
    // failure and is not listed again.
    CHECK_EQ(report.failures.size(), 1);
    if (!report.failures.empty()) {
        CHECK(report.failures[0].path == busy);
        CHECK(report.failures[0].reason == "in use");
    }
    CHECK(exists(busy));
    CHECK(!exists(joinNative(tree, L"free.txt")));
    CHECK_EQ(report.bytesRemoved, freeFile);
    // With the handle closed, a second run over the half-removed tree finishes the job.
    report = removeNative(tree, RemoveMode::Entry);
    CHECK(report.ok());
    CHECK(!exists(tree));
}

void testRemoveFolderSwappedForLink() {
    g_test = "a folder swapped for a junction after it was examined is not followed";
    const NativeString tree = at(L"rm4");
    const NativeString victim = joinNative(tree, L"victim");
    makeDir(tree);
    makeDir(victim);
    writeFile(joinNative(victim, L"v.txt"), 3);
    const NativeString outside = at(L"rm4_outside");
    makeDir(outside);
    writeFile(joinNative(outside, L"precious.txt"), 4);
    const NativeString movedAway = at(L"rm4_moved");

    // The hook acts once, and the flag is true only if both the move and the new link worked.
    // Without checking it, a failed swap would leave the test proving nothing.
    bool swapped = false;
    RemoveHooks hooks;
    // Called just before the remover opens a folder it has already examined, which is the moment
    // at which the swap has to go unnoticed by the examination.
    hooks.beforeOpenFolder = [&](const NativeString &path) {
        if (path != victim || swapped)
            return;
        swapped = MoveFileW(victim.c_str(), movedAway.c_str()) && makeDirLink(victim, outside);
    };
    RemoveOptions options;
    options.hooks = &hooks;
    const RemoveReport report = removeNative(tree, RemoveMode::Entry, options);
    printFailures(report);
    CHECK(swapped);
    CHECK(exists(joinNative(outside, L"precious.txt")));
    // The folder moved away keeps its file too: the remover goes neither through the new link nor
    // after the old folder.
    CHECK(exists(joinNative(movedAway, L"v.txt")));
    checkLinkOutcome(report, victim);
    if (realJunctions()) {
        CHECK(report.ok());
        CHECK(!exists(tree));
    }
}

void testRemoveLinkGivenDirectly() {
    g_test = "a link given as the path goes as a link; ContentsOnly refuses it";
    const NativeString outside = at(L"rm5_outside");
    makeDir(outside);
    writeFile(joinNative(outside, L"precious.txt"), 4);
    const NativeString link = at(L"rm5_link");
    makeDirLink(link, outside);
    // Emptying a link would mean emptying its target, so this mode has to refuse it just as it
    // refuses a file.
    RemoveReport report = removeNative(link, RemoveMode::ContentsOnly);
    CHECK_EQ(report.failures.size(), 1);
    CHECK(!report.failures.empty() && report.failures[0].reason == "not a folder");
    CHECK(exists(joinNative(outside, L"precious.txt")));
    report = removeNative(link, RemoveMode::Entry);
    printFailures(report);
    CHECK(exists(joinNative(outside, L"precious.txt")));
    checkLinkOutcome(report, link);
}

// The volume serial number and file index of what path names, without following a link.
FileId idOfPath(const NativeString &path) {
    // Asks for no more than attributes and shares everything, so it does not get in the way of
    // other handles. The two flags allow folders and open a link as itself.
    HANDLE h = CreateFileW(longPathForm(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return ok ? FileId{info.dwVolumeSerialNumber,
                       (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow}
              : FileId{};
}

// Looks for one failure with exactly this path and reason; where it matters that nothing else
// failed, the callers check the number of failures too.
bool hasFailure(const RemoveReport &report, const NativeString &path, const char *reason) {
    return std::any_of(report.failures.begin(), report.failures.end(),
                       [&](const RemoveFailure &f) { return f.path == path && f.reason == reason; });
}

// Makes a chain of levels folders "d" below root, with a one-byte file "f" every fileEvery
// levels, each made relative to the one above: the whole path outgrows what a path may hold
// elsewhere. Returns how many files it made, -1 on failure.
int makeDeepChain(const NativeString &root, int levels, int fileEvery) {
    // The chain is made through handles: each name is relative to the open folder above it, so no
    // call carries the whole path after this first one.
    HANDLE parent = CreateFileW(longPathForm(root).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (parent == INVALID_HANDLE_VALUE)
        return -1;
    auto create = [](HANDLE in, const wchar_t *name, bool folder, HANDLE &out) {
        UNICODE_STRING uname;
        uname.Buffer = const_cast<wchar_t *>(name);
        // Counted in bytes without the terminator: 2 for "d".
        uname.Length = USHORT(wcslen(name) * sizeof(wchar_t));
        uname.MaximumLength = uname.Length;
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &uname, 0, in, nullptr);
        IO_STATUS_BLOCK io{};
        // FILE_CREATE fails if the name is already there. The synchronous option needs SYNCHRONIZE
        // in the access asked for. A status of zero or more means success, since errors are
        // negative.
        return NtCreateFile(&out, (folder ? FILE_LIST_DIRECTORY : GENERIC_WRITE) | SYNCHRONIZE, &attributes,
                            &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_CREATE,
                            (folder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE) |
                                FILE_SYNCHRONOUS_IO_NONALERT,
                            nullptr, 0) >= 0;
    };
    int files = 0;
    for (int i = 0; i < levels; ++i) {
        HANDLE file = nullptr;
        // Levels 0, 100, 200 and so on get a file, so 5,000 levels hold 50 of them. Level 0 puts
        // the first directly in root, where testRemoveDeepTree measures it.
        if (i % fileEvery == 0) {
            DWORD written = 0;
            if (!create(parent, L"f", false, file) || !WriteFile(file, "x", 1, &written, nullptr)) {
                CloseHandle(parent);
                return -1;
            }
            CloseHandle(file);
            ++files;
        }
        HANDLE child = nullptr;
        const bool made = create(parent, L"d", true, child);
        // The parent's handle goes as soon as the child is made, before the result is looked at,
        // so one folder handle is held at a time and the failure path below leaks none.
        CloseHandle(parent);
        if (!made) {
            std::printf("setup: cannot make level %d\n", i);
            return -1;
        }
        parent = child;
    }
    CloseHandle(parent);
    return files;
}

// Runs work on a thread with the smallest stack the system gives (64 KiB): a remover that
// recursed per level would overflow it within a few hundred levels.
template <class Work> void onSmallStack(Work &work) {
    // The flag makes 64 KiB the size of the reserved stack; without it the number would be the
    // part committed at first, and the stack could grow to the usual size. The lambda captures
    // nothing, which is what lets it serve as a thread function, and gets work by address.
    HANDLE thread = CreateThread(
        nullptr, 64 * 1024, [](void *w) -> DWORD { return (*static_cast<Work *>(w))(), 0; }, &work,
        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    CHECK(thread != nullptr);
    // work and what it refers to live on the caller's stack, so the caller has to wait until the
    // thread is done with them.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

void testRemoveDeepTree() {
    // Wine resolves every relative open through the whole path, at a cost that grows faster than
    // the depth; there the tree is as deep as the test's time allows.
    g_test = isWine() ? "a deep tree is removed on a small stack" : "a tree 5,000 levels deep is removed";
    const NativeString root = at(L"deep");
    makeDir(root);
    // QUENRA_DEEP_LEVELS asks for another depth, to see how far wine goes.
    const wchar_t *asked = _wgetenv(L"QUENRA_DEEP_LEVELS");
    // Text that is not a number reads as 0 and falls back to the default, as an unset variable
    // does: 400 levels under wine, 5,000 elsewhere.
    const int levels = asked && _wtoi(asked) > 0 ? _wtoi(asked) : isWine() ? 400 : 5000;
    const ULONGLONG madeFrom = GetTickCount64();
    const int files = makeDeepChain(root, levels, 100);
    CHECK(files > 0);
    if (files <= 0)
        return;
    // Each of the chain's one-byte files holds what the first does.
    const std::int64_t each = onDisk(joinNative(root, L"f"));
    CHECK(each > 1);
    RemoveReport report;
    // Writes its result into report, which is read only after onSmallStack has waited for the
    // thread.
    auto work = [&] { report = removeNative(root, RemoveMode::Entry); };
    const ULONGLONG removedFrom = GetTickCount64();
    onSmallStack(work);
    std::printf("  %d levels: made in %llu ms, removed in %llu ms\n", levels,
                (unsigned long long)(removedFrom - madeFrom),
                (unsigned long long)(GetTickCount64() - removedFrom));
    printFailures(report);
    CHECK(report.ok());
    // One folder per level, the files and the root: 5,000 + 50 + 1 = 5,051.
    CHECK_EQ(report.entriesRemoved, levels + files + 1);
    CHECK_EQ(report.bytesRemoved, files * each);
    CHECK(!exists(root));
}

void testRemoveFolderHeldOpen() {
    g_test = "a folder held open without delete sharing is emptied; only it is reported in use";
    const NativeString tree = at(L"held_tree");
    const NativeString held = joinNative(tree, L"held");
    makeDir(tree);
    makeDir(held);
    makeDir(joinNative(held, L"sub"));
    writeFile(joinNative(held, L"a.txt"), 3);
    writeFile(joinNative(held, L"sub\\b.txt"), 5);
    writeFile(joinNative(tree, L"c.txt"), 7);
    const std::int64_t beside = onDisk(joinNative(held, L"a.txt")) + onDisk(joinNative(held, L"sub\\b.txt")) +
                                onDisk(joinNative(tree, L"c.txt"));
    CHECK(beside > 3 + 5 + 7);
    // As a console whose current folder it is holds it.
    HANDLE h = CreateFileW(held.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The handle shares reading and writing but not deleting. That protects the folder itself and
    // not its contents, which still have to go.
    CHECK(h != INVALID_HANDLE_VALUE);
    // The first round removes the whole tree, the second empties the held folder that the first
    // had to leave. again.txt is written in each round so that the second has something to remove
    // as well.
    for (RemoveMode mode : {RemoveMode::Entry, RemoveMode::ContentsOnly}) {
        writeFile(joinNative(held, L"again.txt"), 11);
        const std::int64_t again = onDisk(joinNative(held, L"again.txt"));
        CHECK(again > 11);
        const RemoveReport report = removeNative(mode == RemoveMode::Entry ? tree : held, mode);
        printFailures(report);
        CHECK(!exists(joinNative(held, L"a.txt")));
        CHECK(!exists(joinNative(held, L"sub")));
        CHECK(!exists(joinNative(held, L"again.txt")));
        CHECK(exists(held));
        if (mode == RemoveMode::Entry) {
            // The tree also stays, since the held folder is in it, but only the held folder is
            // named.
            CHECK_EQ(report.failures.size(), 1);
            CHECK(hasFailure(report, held, "in use"));
            CHECK_EQ(report.bytesRemoved, beside + again);
            CHECK(!exists(joinNative(tree, L"c.txt")));
        } else {
            CHECK(report.ok()); // the folder that stays is never opened for deletion
            CHECK_EQ(report.bytesRemoved, again);
        }
    }
    CloseHandle(h);
}

void testRemoveWithoutPosixDelete() {
    g_test = "without POSIX delete a file still open elsewhere is not counted until it is gone";
    const NativeString tree = at(L"pending");
    makeDir(tree);
    const NativeString busy = joinNative(tree, L"busy.bin");
    writeFile(busy, 5);
    writeFile(joinNative(tree, L"free.bin"), 7, FILE_ATTRIBUTE_READONLY);
    const std::int64_t freeFile = onDisk(joinNative(tree, L"free.bin"));
    CHECK(freeFile > 7);
    // This handle does share deleting, so the deletion is accepted; without POSIX semantics the
    // name then lives on until the last handle is closed.
    HANDLE h = CreateFileW(busy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(h != INVALID_HANDLE_VALUE);
    RemoveHooks hooks;
    hooks.withoutPosixDelete = true;
    RemoveOptions options;
    options.hooks = &hooks;
    RemoveReport report = removeNative(tree, RemoveMode::Entry, options);
    printFailures(report);
    CHECK_EQ(report.bytesRemoved, freeFile);
    // Only free.bin. The busy file is still there when the report is made, so neither it nor its
    // folder may be counted.
    CHECK_EQ(report.entriesRemoved, 1);
    CHECK(hasFailure(report, busy, "in use"));
    CHECK(!exists(joinNative(tree, L"free.bin")));
    CloseHandle(h);
    CHECK(!exists(busy)); // gone with its last handle
    report = removeNative(tree, RemoveMode::Entry, options);
    CHECK(report.ok());
    CHECK(!exists(tree));
}

void testRemoveVerbatimNames() {
    g_test = "a listed name ending in a dot or a blank is removed as given, never its look-alike";
    const NativeString plain = at(L"weird");
    const NativeString dotted = at(L"weird.");
    const NativeString blank = at(L"weird ");
    for (const NativeString &folder : {plain, dotted, blank}) {
        // Prefixed, for otherwise the three names would all make the folder "weird". The removals
        // below get the plain spellings, as a caller holding listed names would pass them.
        CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
        writeFile(L"\\\\?\\" + joinNative(folder, L"big.iso"), 9);
    }
    CHECK(exists(L"\\\\?\\" + joinNative(dotted, L"big.iso")));
    RemoveReport report = removeNative(joinNative(dotted, L"big.iso"), RemoveMode::Entry);
    printFailures(report);
    CHECK(report.ok());
    CHECK_EQ(report.entriesRemoved, 1);
    CHECK(!exists(L"\\\\?\\" + joinNative(dotted, L"big.iso")));
    CHECK(exists(joinNative(plain, L"big.iso")));
    report = removeNative(blank, RemoveMode::ContentsOnly);
    CHECK(report.ok());
    CHECK(!exists(L"\\\\?\\" + joinNative(blank, L"big.iso")));
    CHECK(exists(joinNative(plain, L"big.iso")));
    report = removeNative(dotted, RemoveMode::Entry);
    printFailures(report);
    CHECK(report.ok());
    // Without the prefix this would ask about "weird", which is meant to be there still.
    CHECK(!exists(L"\\\\?\\" + dotted));
    CHECK(exists(plain));
}

void testRemoveChecksWhatWasSeen() {
    g_test = "a file goes only from the folder it was seen in, never through a link put there since";
    const NativeString folder = at(L"seen");
    const NativeString outside = at(L"seen_outside");
    makeDir(folder);
    makeDir(outside);
    writeFile(joinNative(folder, L"big.iso"), 4);
    writeFile(joinNative(outside, L"big.iso"), 6);
    RemoveOptions options;
    // Both identities are taken before the swap; they stand for what a user was shown.
    options.expectedParent = idOfPath(folder);
    options.expected = idOfPath(joinNative(folder, L"big.iso"));
    CHECK(options.expectedParent.known() && options.expected.known());
    bool swapped = false;
    RemoveHooks hooks;
    // Moves the folder away and puts a link to another folder with a file of the same name in its
    // place, so the path still leads to a big.iso, only not the one seen.
    hooks.beforeOpenFolder = [&](const NativeString &path) {
        if (path == folder && !swapped)
            swapped = MoveFileW(folder.c_str(), at(L"seen_moved").c_str()) && makeDirLink(folder, outside);
    };
    options.hooks = &hooks;
    RemoveReport report = removeNative(joinNative(folder, L"big.iso"), RemoveMode::Entry, options);
    CHECK(swapped);
    CHECK(hasFailure(report, joinNative(folder, L"big.iso"), "changed while being removed"));
    CHECK(exists(joinNative(outside, L"big.iso")));
    CHECK(exists(at(L"seen_moved\\big.iso")));

    g_test = "a file replaced since it was seen stays";
    writeFile(joinNative(outside, L"other.iso"), 6);
    // Drops the hooks and the parent's identity, so the file's own identity alone has to catch the
    // replacement.
    options = {};
    options.expected = idOfPath(joinNative(outside, L"other.iso"));
    writeFile(joinNative(outside, L"new.iso"), 2);
    // Puts another file under the old name: the path is the same and the file index is not.
    MoveFileExW(at(L"seen_outside\\new.iso").c_str(), at(L"seen_outside\\other.iso").c_str(),
                MOVEFILE_REPLACE_EXISTING);
    report = removeNative(at(L"seen_outside\\other.iso"), RemoveMode::Entry, options);
    CHECK(hasFailure(report, at(L"seen_outside\\other.iso"), "changed while being removed"));
    CHECK(exists(at(L"seen_outside\\other.iso")));

    g_test = "the file seen, in the folder seen, goes";
    // With both identities taken afresh the same call succeeds, which shows that the refusals
    // above came from the mismatch.
    options.expectedParent = idOfPath(outside);
    options.expected = idOfPath(at(L"seen_outside\\other.iso"));
    const std::int64_t seen = onDisk(at(L"seen_outside\\other.iso"));
    CHECK(seen > 2);
    report = removeNative(at(L"seen_outside\\other.iso"), RemoveMode::Entry, options);
    CHECK(report.ok());
    CHECK_EQ(report.bytesRemoved, seen);
}

void testRemoveCountsBytesFreed() {
    g_test = "a file with another link left frees nothing; a sparse file frees what it holds";
    const NativeString tree = at(L"freed");
    makeDir(tree);
    writeFile(joinNative(tree, L"linked.bin"), 10000);
    // The second name lies outside the tree, so the data outlives the removal and these 10,000
    // bytes must not appear in bytesRemoved.
    CHECK(CreateHardLinkW(at(L"freed_other").c_str(), joinNative(tree, L"linked.bin").c_str(), nullptr));
    // Grown by its end only: sparse where the file system allows it.
    const NativeString sparse = joinNative(tree, L"sparse.bin");
    writeFile(sparse, 4096);
    HANDLE h = CreateFileW(sparse.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD returned = 0;
    // The result is not checked: where the file system has no sparse files the allocation read
    // below is simply larger, and the comparison still holds.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = 64LL << 20;
    // Moves the end to 64 MiB, 67,108,864 bytes, without writing anything in between.
    SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    FILE_STANDARD_INFO standard{};
    GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard);
    CloseHandle(h);
    // Allocation can be rounded up past the end of the file, so the expected figure is capped at
    // the file's length.
    const std::int64_t held = std::min<std::int64_t>(standard.AllocationSize.QuadPart, 64LL << 20);
    std::printf("  sparse file holds %lld of %lld bytes\n", (long long)held, 64LL << 20);
    const RemoveReport report = removeNative(tree, RemoveMode::ContentsOnly);
    printFailures(report);
    CHECK(report.ok());
    CHECK_EQ(report.bytesRemoved, held);
    CHECK(exists(at(L"freed_other")));
}

void testRemoveStaysOnItsVolume() {
    g_test = "a folder on another volume is not entered and is reported";
    const NativeString tree = at(L"volumes");
    const NativeString mounted = joinNative(tree, L"mnt");
    makeDir(tree);
    makeDir(mounted);
    writeFile(joinNative(mounted, L"keep.txt"), 3);
    writeFile(joinNative(tree, L"a.txt"), 5);
    const std::int64_t freed = onDisk(joinNative(tree, L"a.txt"));
    CHECK(freed > 5);
    RemoveHooks hooks;
    // Stands in for a real mount: the remover is told that mnt has a volume number one higher than
    // its parent's.
    hooks.deviceOf = [&](const NativeString &path, std::uint64_t volume) {
        return path == mounted ? volume + 1 : volume;
    };
    RemoveOptions options;
    options.hooks = &hooks;
    const RemoveReport report = removeNative(tree, RemoveMode::Entry, options);
    // The folder that was not entered is the only failure; the tree that stays because of it is
    // not reported, and the file beside it goes as usual.
    CHECK_EQ(report.failures.size(), 1);
    CHECK(hasFailure(report, mounted, "another file system"));
    CHECK(exists(joinNative(mounted, L"keep.txt")));
    CHECK(!exists(joinNative(tree, L"a.txt")));
    CHECK_EQ(report.bytesRemoved, freed);
}

} // namespace

int wmain() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    // Process id and tick count make the name new for each run, so leftovers of an earlier run or
    // a second one at the same time do not mix with it.
    g_base = trimTrailingSeparators(temp) + L"\\quenra-win-test-" + std::to_wstring(GetCurrentProcessId()) +
             L"-" + std::to_wstring(GetTickCount64());
    makeDir(g_base);

    // Built whichever tests are picked, since several depend on this tree and the removal tests on
    // the kind of link it settles.
    makeWalkFixture();
    std::printf("links: %s\n", realJunctions()                       ? "NTFS junctions"
                               : g_linkKind == LinkKind::WineSymlink ? "wine stand-ins (Unix symbolic links)"
                                                                     : "none could be made");
    // Counts as a failure of the run, because without links a good part of the tests would check
    // nothing.
    CHECK(g_linkKind != LinkKind::None);

    const struct {
        const char *name;
        void (*run)();
    } tests[] = {
        {"walk: entries, order, kinds, metadata", testWalkProducesEveryEntryOnce},
        {"walk: skip rule, SkipChildren, Stop", testWalkSkipRuleAndVisitorActions},
        {"walk: cancel", testWalkCancelEndsEveryLevel},
        {"walk: listing errors, dirSize, quickSize", testWalkErrorsAndSizes},
        {"long path form", testLongPathForm},
        {"walk and remove: long paths", testWalkLongPaths},
        {"final path: spellings, short names, links", testFinalPath},
        {"link guard: the reparse-point attribute", testLinkLike},
        {"stat and read: names ending in a dot or a blank", testListedNamesReadVerbatim},
        {"stat: change time", testChangeTimeTellsRewritesApart},
        {"remove: read-only, hidden, system, link inside", testRemoveTreeWithSpecialEntries},
        {"remove: ContentsOnly, missing path, single file", testRemoveContentsOnly},
        {"remove: file in use", testRemoveFileInUse},
        {"remove: folder swapped for a link mid-way", testRemoveFolderSwappedForLink},
        {"remove: link given as the path", testRemoveLinkGivenDirectly},
        {"remove: a deep tree, level by level", testRemoveDeepTree},
        {"remove: folder held open by another program", testRemoveFolderHeldOpen},
        {"remove: without POSIX delete semantics", testRemoveWithoutPosixDelete},
        {"remove: names ending in a dot or a blank", testRemoveVerbatimNames},
        {"remove: only what was seen", testRemoveChecksWhatWasSeen},
        {"remove: bytes really freed", testRemoveCountsBytesFreed},
        {"remove: another volume", testRemoveStaysOnItsVolume},
    };
    // QUENRA_WIN_ONLY=text runs only the tests whose name holds text.
    const char *only = std::getenv("QUENRA_WIN_ONLY");
    // The filter is a case-sensitive search within the name, so "walk" also picks "walk and
    // remove: long paths". Tests left out print nothing.
    for (const auto &t : tests) {
        if (only && !std::strstr(t.name, only))
            continue;
        // A test passes if the count has not moved while it ran, so a failure in one test does not
        // mark those after it.
        const int before = g_failures;
        t.run();
        std::printf("%s %s\n", g_failures == before ? "PASS" : "FAIL", t.name);
    }
    // Best effort: under wine the link stand-ins stay behind, inside the throw-away prefix.
    removeNative(g_base, RemoveMode::Entry);

    std::printf("%d check(s) failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
