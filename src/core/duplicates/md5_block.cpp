/*
 * Runs whole 64-byte blocks through the four-word MD5 state and closes a message with its padding.
 * md5Finish builds the padded end in a local buffer and sends it through md5Blocks like other
 * data, then writes the state out as the digest. The state belongs to the caller and is updated in
 * place, so the blocks of a message must come in order.
 */
#include "duplicates/md5_block.h"
#include "duplicates/md5_steps.h"

#include <bit>
#include <cstring>

namespace quenra {

namespace {

// Message words are little-endian at any address; memcpy also allows unaligned data, which a
// pointer cast would not.
inline std::uint32_t word(const std::uint8_t *p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    } else {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }
}

// The round functions are written so that the parts not depending on b (the word changed by the
// step before) can start early: b is the end of the dependency chain that bounds the speed.
#define QUENRA_MD5_F(a, b, c, d, i, t, s)                                                                    \
    a += x[i] + (t);                                                                                         \
    a += ((c ^ d) & b) ^ d;                                                                                  \
    a = std::rotl(a, s) + b;
// The two halves of (b & d) | (c & ~d) never share a set bit, so adding them separately equals the
// OR, and c & ~d needs no b.
#define QUENRA_MD5_G(a, b, c, d, i, t, s)                                                                    \
    a += x[i] + (t) + (c & ~d);                                                                              \
    a += b & d;                                                                                              \
    a = std::rotl(a, s) + b;
#define QUENRA_MD5_H(a, b, c, d, i, t, s)                                                                    \
    a += x[i] + (t);                                                                                         \
    a += (c ^ d) ^ b;                                                                                        \
    a = std::rotl(a, s) + b;
#define QUENRA_MD5_I(a, b, c, d, i, t, s)                                                                    \
    a += x[i] + (t);                                                                                         \
    a += (b | ~d) ^ c;                                                                                       \
    a = std::rotl(a, s) + b;

} // namespace

void md5Blocks(std::uint32_t *state, const std::uint8_t *data, std::size_t count) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; count > 0; --count, data += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = word(data + 4 * i);
        // The state before the block is added back after its 64 steps; the sum is what the next
        // block starts from.
        const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        QUENRA_MD5_STEPS(QUENRA_MD5_F, QUENRA_MD5_G, QUENRA_MD5_H, QUENRA_MD5_I)

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef QUENRA_MD5_F
#undef QUENRA_MD5_G
#undef QUENRA_MD5_H
#undef QUENRA_MD5_I

Md5Digest md5Finish(std::uint32_t *state, const std::uint8_t *tail, std::size_t tailLength,
                    std::uint64_t totalLength) {
    // One block when the 0x80 byte and the 8-byte bit length fit after the tail, else two.
    std::uint8_t last[128] = {};
    // An empty tail may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (tailLength > 0)
        std::memcpy(last, tail, tailLength);
    last[tailLength] = 0x80;
    // A tail of 55 bytes fills one block exactly, 55 + 1 + 8 = 64; with 56 the length no longer
    // fits and moves to the end of a second block.
    const std::size_t blocks = tailLength < 56 ? 1 : 2;
    // Wraps modulo 2^64, as MD5 defines the length field.
    const std::uint64_t bits = totalLength * 8;
    for (int i = 0; i < 8; ++i)
        last[blocks * 64 - 8 + i] = std::uint8_t(bits >> (8 * i));
    md5Blocks(state, last, blocks);
    // Each state word goes out low byte first: 0x67452301 would become 01 23 45 67.
    Md5Digest out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = std::uint8_t(state[i] >> (8 * j));
    return out;
}

} // namespace quenra
