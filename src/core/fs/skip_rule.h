#pragma once

#include "fs/native_path.h"

#include <initializer_list>
#include <vector>

namespace quenra::fs {

// Which folders a walk lists but does not descend into. Names compare exactly, case included.
class SkipRule {
public:
    SkipRule() = default;
    SkipRule(std::initializer_list<NativeStringView> names, bool skipDollarPrefixed = false);
    explicit SkipRule(std::vector<NativeString> names, bool skipDollarPrefixed = false)
        : m_names(std::move(names)), m_dollarPrefixed(skipDollarPrefixed) {}

    bool skips(NativeStringView folderName) const;

    // The rules the scanners use.
    static const SkipRule &flutterProjects();
    static const SkipRule &gitRepos();
    static const SkipRule &laravelProjects();
    static const SkipRule &largeFiles();
    // What is not a project's own source: build output, tool caches, dependencies, storage.
    static const SkipRule &generatedProjectFolders();

private:
    std::vector<NativeString> m_names;
    bool m_dollarPrefixed = false;
};

} // namespace quenra::fs
