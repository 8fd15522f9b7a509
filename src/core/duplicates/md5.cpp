/*
 * Cuts pieces of any length into 64-byte blocks for md5Blocks, with the incomplete rest waiting in
 * m_pending for the next piece or the final padding.
 */
#include "duplicates/md5.h"

#include <algorithm>
#include <cstring>

namespace quenra {

void Md5::add(const char *data, std::size_t length) {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data);
    m_total += length;
    if (m_pendingLength > 0) {
        // With 50 bytes pending and 100 added, 14 complete the block, 64 are hashed in place and
        // 22 stay pending.
        const std::size_t take = std::min(length, 64 - m_pendingLength);
        std::memcpy(m_pending + m_pendingLength, bytes, take);
        m_pendingLength += take;
        bytes += take;
        length -= take;
        if (m_pendingLength < 64)
            return;
        md5Blocks(m_state, m_pending, 1);
        m_pendingLength = 0;
    }
    md5Blocks(m_state, bytes, length / 64);
    m_pendingLength = length % 64;
    if (m_pendingLength > 0)
        std::memcpy(m_pending, bytes + length / 64 * 64, m_pendingLength);
}

// Padding goes through m_state itself, so this is called once, last.
Md5Digest Md5::result() {
    return md5Finish(m_state, m_pending, m_pendingLength, m_total);
}

} // namespace quenra
