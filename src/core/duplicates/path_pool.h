#pragma once

#include "fs/native_path.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace quenra {

// Keeps many paths in a few large blocks. A search holds a path for every file it met, hundreds
// of thousands of them; one allocation each made a stopped search spend most of its way out
// freeing them, and closing the app waited for that.
class PathPool {
public:
    // A copy of path ending in a NUL, valid as long as the pool.
    const fs::NativeChar *add(fs::NativeStringView path);

private:
    static constexpr std::size_t kBlockChars = std::size_t(1) << 18;
    std::vector<std::unique_ptr<fs::NativeChar[]>> m_blocks;
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
};

} // namespace quenra
