#include "duplicates/path_pool.h"

#include <algorithm>

namespace quenra {

const fs::NativeChar *PathPool::add(fs::NativeStringView path) {
    const std::size_t need = path.size() + 1;
    if (m_capacity - m_used < need) {
        // A path longer than a block gets a block of its own.
        m_capacity = std::max(kBlockChars, need);
        m_blocks.push_back(std::make_unique_for_overwrite<fs::NativeChar[]>(m_capacity));
        m_used = 0;
    }
    fs::NativeChar *at = m_blocks.back().get() + m_used;
    std::copy(path.begin(), path.end(), at);
    at[path.size()] = fs::NativeChar(0);
    m_used += need;
    return at;
}

} // namespace quenra
