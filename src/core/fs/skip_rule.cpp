/*
 * Decides from a folder's bare name whether a walk stays out of it. Each named rule is a static
 * built on its first call, once even if several threads arrive together, and is only read after
 * that, so walking threads can share it.
 */
#include "fs/skip_rule.h"

#include <algorithm>

namespace quenra::fs {

#ifdef _WIN32
// Pastes L onto the literal, so "build" becomes L"build"; the argument must be a string literal,
// not a variable.
#define Q_NATIVE(s) L##s
#else
#define Q_NATIVE(s) s
#endif

SkipRule::SkipRule(std::initializer_list<NativeStringView> names, bool skipDollarPrefixed)
    : m_dollarPrefixed(skipDollarPrefixed) {
    // Copies each name, so the views passed in need not outlive the constructor.
    for (NativeStringView n : names)
        m_names.emplace_back(n);
}

bool SkipRule::skips(NativeStringView folderName) const {
    // The empty test must come first, as front() on an empty view is undefined.
    if (m_dollarPrefixed && !folderName.empty() && folderName.front() == NativeChar('$'))
        return true;
    return std::find(m_names.begin(), m_names.end(), folderName) != m_names.end();
}

const SkipRule &SkipRule::generatedProjectFolders() {
    // Names no system folders, unlike the other rules: a walk from a drive root would enter
    // Windows.
    static const SkipRule rule{Q_NATIVE("build"), Q_NATIVE(".dart_tool"), Q_NATIVE("vendor"),
                               Q_NATIVE("node_modules"), Q_NATIVE("storage")};
    return rule;
}

const SkipRule &SkipRule::flutterProjects() {
    static const SkipRule rule{Q_NATIVE("build"),        Q_NATIVE(".dart_tool"),
                               Q_NATIVE(".gradle"),      Q_NATIVE(".git"),
                               Q_NATIVE("node_modules"), Q_NATIVE(".pub-cache"),
                               Q_NATIVE("Windows"),      Q_NATIVE("Program Files"),
                               Q_NATIVE("Program Files (x86)"), Q_NATIVE("$Recycle.Bin"),
                               Q_NATIVE("System Volume Information")};
    return rule;
}

const SkipRule &SkipRule::gitRepos() {
    // The walk shows a folder to its visitor before skipping it, so .git is still seen while its
    // contents are not read.
    static const SkipRule rule{Q_NATIVE("node_modules"), Q_NATIVE("build"),
                               Q_NATIVE(".dart_tool"),   Q_NATIVE("Windows"),
                               Q_NATIVE("Program Files"), Q_NATIVE("Program Files (x86)"),
                               Q_NATIVE("$Recycle.Bin"), Q_NATIVE("System Volume Information"),
                               Q_NATIVE(".git")};
    return rule;
}

const SkipRule &SkipRule::laravelProjects() {
    static const SkipRule rule{Q_NATIVE("vendor"),        Q_NATIVE("node_modules"),
                               Q_NATIVE("build"),         Q_NATIVE(".dart_tool"),
                               Q_NATIVE(".git"),          Q_NATIVE("Windows"),
                               Q_NATIVE("Program Files"), Q_NATIVE("Program Files (x86)"),
                               Q_NATIVE("$Recycle.Bin"),  Q_NATIVE("System Volume Information")};
    return rule;
}

const SkipRule &SkipRule::largeFiles() {
    // The inner braces keep the names apart from the flag; with it set, "$Extend" is skipped
    // without being listed.
    static const SkipRule rule{{Q_NATIVE("Windows"), Q_NATIVE("$Recycle.Bin"),
                                Q_NATIVE("System Volume Information"), Q_NATIVE("ProgramData")},
                               true};
    return rule;
}

} // namespace quenra::fs
