#pragma once

// MD5 of several messages at once, one per lane of the vector registers: MD5 is sequential within
// a message, but the files of a duplicate search are independent, so 8 (AVX2) or 16 (AVX-512)
// of them advance together for about the cost of one.

#include "duplicates/md5_block.h"

#include <cstddef>
#include <cstdint>

namespace quenra {

class Md5Lanes {
public:
    static constexpr int kMaxLanes = 16;

    // The ways to run the blocks, narrowest first.
    enum class Path { Scalar, Avx2, Avx512 };

    // Takes the widest path the processor has, up to widest (narrower ones are there for tests
    // and for measuring).
    explicit Md5Lanes(Path widest = Path::Avx512);

    Path path() const { return m_path; }
    // 16, 8 or 1, by the path.
    int lanes() const { return m_lanes; }
    static const char *pathName(Path path);

    // Begins a new message in lane.
    void start(int lane);
    // Runs count 64-byte blocks of every lane through it: blocks holds lanes() pointers to each
    // lane's next count * 64 bytes; a lane given nullptr sits this one out, its state untouched.
    void compress(const std::uint8_t *const *blocks, std::size_t count);
    // Ends lane's message with its last tailLength bytes (any length), totalLength bytes in all.
    Md5Digest finish(int lane, const std::uint8_t *tail, std::size_t tailLength, std::uint64_t totalLength);

private:
    // Each of a, b, c, d for all lanes side by side, as the vector paths load them.
    alignas(64) std::uint32_t m_state[4][kMaxLanes] = {};
    Path m_path = Path::Scalar;
    int m_lanes = 1;
};

} // namespace quenra
