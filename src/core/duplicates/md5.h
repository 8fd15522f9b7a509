#pragma once

#include "duplicates/md5_block.h"

#include <cstddef>
#include <cstdint>

namespace quenra {

// The MD5 the duplicate screen shows, fed in pieces. Plain C++ that runs as quickly as OpenSSL's
// hand-written MD5 on one core; many files at once go through Md5Lanes instead.
class Md5 {
public:
    void add(const char *data, std::size_t length);
    Md5Digest result();

private:
    std::uint32_t m_state[4] = {kMd5Init[0], kMd5Init[1], kMd5Init[2], kMd5Init[3]};
    std::uint8_t m_pending[64] = {}; // the start of a block not yet complete
    std::size_t m_pendingLength = 0;
    std::uint64_t m_total = 0;
};

} // namespace quenra
