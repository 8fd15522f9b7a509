#pragma once

// The MD5 compression function (RFC 1321) on one message, in plain C++, and the padding of its
// last blocks. Both the single-message Md5 and the lane kernel's narrow path run it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quenra {

using Md5Digest = std::array<std::uint8_t, 16>;

// The state before the first block.
inline constexpr std::uint32_t kMd5Init[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Runs count 64-byte blocks from data through the state a, b, c, d.
void md5Blocks(std::uint32_t *state, const std::uint8_t *data, std::size_t count);

// Hashes the last tailLength (< 64) bytes of a message of totalLength bytes and returns the
// digest; state holds everything before the tail and is left spent.
Md5Digest md5Finish(std::uint32_t *state, const std::uint8_t *tail, std::size_t tailLength,
                    std::uint64_t totalLength);

} // namespace quenra
