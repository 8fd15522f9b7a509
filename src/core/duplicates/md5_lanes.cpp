#include "duplicates/md5_lanes.h"

#include "duplicates/md5_steps.h"

#include <cstring>

// The vector paths are built by GCC and Clang only; MSVC and clang-cl take the plain code.
#if !defined(_MSC_VER) && (defined(__x86_64__) || defined(__i386__))
#define QUENRA_MD5_X86 1
// GCC 12 takes the headers' deliberately undefined start values for uninitialised ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// GCC and Clang compile the vector paths for their own instruction sets only, so the rest of the
// build needs no -m flags.
#if defined(__GNUC__) || defined(__clang__)
#define QUENRA_TARGET(features) __attribute__((target(features)))
// Fully unrolled, the transposes stay in registers instead of going through the stack.
#define QUENRA_UNROLL _Pragma("GCC unroll 16")
// Keeps the compiler from reordering the adds of a step: the sum of everything but the round
// function is to be ready before it, leaving the shortest chain from one step to the next.
#define QUENRA_SETTLED(v) asm("" : "+v"(v))
#else
#define QUENRA_SETTLED(v)
#define QUENRA_TARGET(features)
#define QUENRA_UNROLL
#endif

namespace quenra {

namespace {

// Runs count blocks of each lane with a pointer, one lane after another.
void compressScalar(std::uint32_t (*state)[Md5Lanes::kMaxLanes], int lanes, const std::uint8_t *const *blocks,
                    std::size_t count) {
    for (int lane = 0; lane < lanes; ++lane) {
        if (!blocks[lane])
            continue;
        std::uint32_t s[4] = {state[0][lane], state[1][lane], state[2][lane], state[3][lane]};
        md5Blocks(s, blocks[lane], count);
        for (int i = 0; i < 4; ++i)
            state[i][lane] = s[i];
    }
}

#ifdef QUENRA_MD5_X86

// What an idle lane reads, so that every lane loads from somewhere.
alignas(64) const std::uint8_t kIdleBlock[64] = {};

// The step constants, each repeated across a vector: read straight from memory by the adds, they
// spare the broadcasts the compiler would otherwise build each from a general register.
#define QUENRA_MD5_CONSTANT(a, b, c, d, i, t, s) t,
constexpr std::uint32_t kConstants[64] = {
    QUENRA_MD5_STEPS(QUENRA_MD5_CONSTANT, QUENRA_MD5_CONSTANT, QUENRA_MD5_CONSTANT, QUENRA_MD5_CONSTANT)};
#undef QUENRA_MD5_CONSTANT

struct WideConstants {
    alignas(64) std::uint32_t step[64][Md5Lanes::kMaxLanes];
};
constexpr WideConstants widen() {
    WideConstants w{};
    for (int n = 0; n < 64; ++n)
        for (int lane = 0; lane < Md5Lanes::kMaxLanes; ++lane)
            w.step[n][lane] = kConstants[n];
    return w;
}
constexpr WideConstants kWide = widen();

// The step constants for the vector paths. GCC would otherwise see the values through the table
// and go back to building the broadcasts.
inline const std::uint32_t (*wideConstants())[Md5Lanes::kMaxLanes] {
    const std::uint32_t(*k)[Md5Lanes::kMaxLanes] = kWide.step;
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+r"(k));
#endif
    return k;
}

enum class Cpu { Plain, Avx2, Avx512 };

Cpu detectCpu() {
#if defined(__GNUC__) || defined(__clang__)
    // These also ask whether the system saves the wide registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw"))
        return Cpu::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return Cpu::Avx2;
    return Cpu::Plain;
#else
    return Cpu::Plain;
#endif
}

// The first two stages of a transpose of rows rows r[0..rows), for both widths (prefix _mm256 or
// _mm512), using t for the middle: afterwards 128-bit part p of r[4k + m] holds word 4p + m of
// rows 4k .. 4k + 3.
#define QUENRA_MD5_INTERLEAVE(prefix, r, t, rows)                                                            \
    QUENRA_UNROLL                                                                                            \
    for (int k = 0; k < rows; k += 2) {                                                                      \
        t[k] = prefix##_unpacklo_epi32(r[k], r[k + 1]);                                                      \
        t[k + 1] = prefix##_unpackhi_epi32(r[k], r[k + 1]);                                                  \
    }                                                                                                        \
    QUENRA_UNROLL                                                                                            \
    for (int k = 0; k < rows; k += 4) {                                                                      \
        r[k] = prefix##_unpacklo_epi64(t[k], t[k + 2]);                                                      \
        r[k + 1] = prefix##_unpackhi_epi64(t[k], t[k + 2]);                                                  \
        r[k + 2] = prefix##_unpacklo_epi64(t[k + 1], t[k + 3]);                                              \
        r[k + 3] = prefix##_unpackhi_epi64(t[k + 1], t[k + 3]);                                              \
    }

// One block of every lane through a, b, c, d, from the words x[0..15], for both widths.
#define QUENRA_MD5_BLOCK(prefix, vector, lanes)                                                              \
    {                                                                                                        \
        const vector a0 = a, b0 = b, c0 = c, d0 = d;                                                         \
        const std::uint32_t(*k)[Md5Lanes::kMaxLanes] = wideConstants();                                      \
        QUENRA_MD5_STEPS(QUENRA_MD5_F##lanes, QUENRA_MD5_G##lanes, QUENRA_MD5_H##lanes, QUENRA_MD5_I##lanes) \
        a = prefix##_add_epi32(a, a0);                                                                       \
        b = prefix##_add_epi32(b, b0);                                                                       \
        c = prefix##_add_epi32(c, c0);                                                                       \
        d = prefix##_add_epi32(d, d0);                                                                       \
    }

// ---- AVX-512: 16 lanes; vpternlogd makes each round function one instruction, vprold a rotate.

#define QUENRA_MD5_STEP16(fn, a, b, c, d, i, t, s)                                                           \
    a = _mm512_add_epi32(a, _mm512_add_epi32(x[i], _mm512_load_si512(k++)));                                 \
    QUENRA_SETTLED(a);                                                                                       \
    a = _mm512_add_epi32(a, _mm512_ternarylogic_epi32(b, c, d, fn));                                         \
    a = _mm512_add_epi32(_mm512_rol_epi32(a, s), b);
// b ? c : d; d ? b : c; b ^ c ^ d; c ^ (b | ~d)
#define QUENRA_MD5_F16(a, b, c, d, i, t, s) QUENRA_MD5_STEP16(0xca, a, b, c, d, i, t, s)
#define QUENRA_MD5_G16(a, b, c, d, i, t, s) QUENRA_MD5_STEP16(0xe4, a, b, c, d, i, t, s)
#define QUENRA_MD5_H16(a, b, c, d, i, t, s) QUENRA_MD5_STEP16(0x96, a, b, c, d, i, t, s)
#define QUENRA_MD5_I16(a, b, c, d, i, t, s) QUENRA_MD5_STEP16(0x39, a, b, c, d, i, t, s)

QUENRA_TARGET("avx512f,avx512vl,avx512bw")
void compress16(std::uint32_t (*state)[Md5Lanes::kMaxLanes], const std::uint8_t *const *blocks,
                std::size_t count) {
    const std::uint8_t *at[16];
    std::size_t step[16];
    __mmask16 active = 0;
    QUENRA_UNROLL
    for (int lane = 0; lane < 16; ++lane) {
        at[lane] = blocks[lane] ? blocks[lane] : kIdleBlock;
        step[lane] = blocks[lane] ? 64 : 0;
        if (blocks[lane])
            active = __mmask16(active | (1u << lane));
    }
    __m512i a = _mm512_load_si512(state[0]);
    __m512i b = _mm512_load_si512(state[1]);
    __m512i c = _mm512_load_si512(state[2]);
    __m512i d = _mm512_load_si512(state[3]);
    for (; count > 0; --count) {
        // A 16 x 16 transpose: row r (lane r's block) becomes column r of the words x[0..15].
        __m512i r[16], t[16], x[16];
        QUENRA_UNROLL
        for (int lane = 0; lane < 16; ++lane) {
            r[lane] = _mm512_loadu_si512(at[lane]);
            at[lane] += step[lane];
        }
        QUENRA_MD5_INTERLEAVE(_mm512, r, t, 16)
        QUENRA_UNROLL
        for (int m = 0; m < 4; ++m) {
            const __m512i low01 = _mm512_shuffle_i32x4(r[m], r[4 + m], 0x44);
            const __m512i low23 = _mm512_shuffle_i32x4(r[8 + m], r[12 + m], 0x44);
            const __m512i high01 = _mm512_shuffle_i32x4(r[m], r[4 + m], 0xee);
            const __m512i high23 = _mm512_shuffle_i32x4(r[8 + m], r[12 + m], 0xee);
            x[m] = _mm512_shuffle_i32x4(low01, low23, 0x88);
            x[4 + m] = _mm512_shuffle_i32x4(low01, low23, 0xdd);
            x[8 + m] = _mm512_shuffle_i32x4(high01, high23, 0x88);
            x[12 + m] = _mm512_shuffle_i32x4(high01, high23, 0xdd);
        }
        QUENRA_MD5_BLOCK(_mm512, __m512i, 16)
    }
    _mm512_mask_storeu_epi32(state[0], active, a);
    _mm512_mask_storeu_epi32(state[1], active, b);
    _mm512_mask_storeu_epi32(state[2], active, c);
    _mm512_mask_storeu_epi32(state[3], active, d);
}

// ---- AVX2: 8 lanes; the round functions and rotates take a few instructions each.

#define QUENRA_MD5_ROL8(v, s) _mm256_or_si256(_mm256_slli_epi32(v, s), _mm256_srli_epi32(v, 32 - (s)))
#define QUENRA_MD5_END8(a, b, i, t, s) a = _mm256_add_epi32(QUENRA_MD5_ROL8(a, s), b);
#define QUENRA_MD5_KX8(a, i, t)                                                                              \
    a = _mm256_add_epi32(                                                                                    \
        a, _mm256_add_epi32(x[i], _mm256_load_si256(reinterpret_cast<const __m256i *>(*k++))));              \
    QUENRA_SETTLED(a);
#define QUENRA_MD5_F8(a, b, c, d, i, t, s)                                                                   \
    QUENRA_MD5_KX8(a, i, t)                                                                                  \
    a = _mm256_add_epi32(a, _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d))));               \
    QUENRA_MD5_END8(a, b, i, t, s)
#define QUENRA_MD5_G8(a, b, c, d, i, t, s)                                                                   \
    QUENRA_MD5_KX8(a, i, t)                                                                                  \
    a = _mm256_add_epi32(a, _mm256_andnot_si256(d, c));                                                      \
    a = _mm256_add_epi32(a, _mm256_and_si256(b, d));                                                         \
    QUENRA_MD5_END8(a, b, i, t, s)
#define QUENRA_MD5_H8(a, b, c, d, i, t, s)                                                                   \
    QUENRA_MD5_KX8(a, i, t)                                                                                  \
    a = _mm256_add_epi32(a, _mm256_xor_si256(b, _mm256_xor_si256(c, d)));                                    \
    QUENRA_MD5_END8(a, b, i, t, s)
#define QUENRA_MD5_I8(a, b, c, d, i, t, s)                                                                   \
    QUENRA_MD5_KX8(a, i, t)                                                                                  \
    a = _mm256_add_epi32(a, _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, ones))));             \
    QUENRA_MD5_END8(a, b, i, t, s)

QUENRA_TARGET("avx2")
void compress8(std::uint32_t (*state)[Md5Lanes::kMaxLanes], const std::uint8_t *const *blocks,
               std::size_t count) {
    const std::uint8_t *at[8];
    std::size_t step[8];
    alignas(32) std::int32_t keep[8];
    QUENRA_UNROLL
    for (int lane = 0; lane < 8; ++lane) {
        at[lane] = blocks[lane] ? blocks[lane] : kIdleBlock;
        step[lane] = blocks[lane] ? 64 : 0;
        keep[lane] = blocks[lane] ? -1 : 0;
    }
    const __m256i ones = _mm256_set1_epi32(-1);
    __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i *>(state[0]));
    __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i *>(state[1]));
    __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i *>(state[2]));
    __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i *>(state[3]));
    const __m256i before[4] = {a, b, c, d};
    for (; count > 0; --count) {
        // Two 8 x 8 transposes, of words 0..7 and 8..15 of every lane's block.
        __m256i x[16];
        QUENRA_UNROLL
        for (int half = 0; half < 2; ++half) {
            __m256i r[8], t[8];
            QUENRA_UNROLL
            for (int lane = 0; lane < 8; ++lane)
                r[lane] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at[lane] + 32 * half));
            QUENRA_MD5_INTERLEAVE(_mm256, r, t, 8)
            QUENRA_UNROLL
            for (int m = 0; m < 4; ++m) {
                x[8 * half + m] = _mm256_permute2x128_si256(r[m], r[4 + m], 0x20);
                x[8 * half + 4 + m] = _mm256_permute2x128_si256(r[m], r[4 + m], 0x31);
            }
        }
        QUENRA_UNROLL
        for (int lane = 0; lane < 8; ++lane)
            at[lane] += step[lane];
        QUENRA_MD5_BLOCK(_mm256, __m256i, 8)
    }
    const __m256i mask = _mm256_load_si256(reinterpret_cast<const __m256i *>(keep));
    const __m256i after[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        _mm256_store_si256(reinterpret_cast<__m256i *>(state[i]),
                           _mm256_blendv_epi8(before[i], after[i], mask));
}

#endif // QUENRA_MD5_X86

} // namespace

Md5Lanes::Md5Lanes([[maybe_unused]] Path widest) {
#ifdef QUENRA_MD5_X86
    static const Cpu cpu = detectCpu();
    if (widest == Path::Avx512 && cpu == Cpu::Avx512)
        m_path = Path::Avx512;
    else if (widest != Path::Scalar && cpu != Cpu::Plain)
        m_path = Path::Avx2;
#endif
    m_lanes = m_path == Path::Avx512 ? 16 : m_path == Path::Avx2 ? 8 : 1;
}

const char *Md5Lanes::pathName(Path path) {
    switch (path) {
    case Path::Avx512:
        return "avx512";
    case Path::Avx2:
        return "avx2";
    case Path::Scalar:
        break;
    }
    return "scalar";
}

void Md5Lanes::start(int lane) {
    for (int i = 0; i < 4; ++i)
        m_state[i][lane] = kMd5Init[i];
}

void Md5Lanes::compress(const std::uint8_t *const *blocks, std::size_t count) {
    if (count == 0)
        return;
    int active = 0;
    for (int lane = 0; lane < m_lanes; ++lane)
        active += blocks[lane] != nullptr;
    // A vector run costs the same however few lanes are busy: with one message (two on the
    // 8-lane path, whose lanes are slower) the plain code, without the transposes, is as quick.
    const int plainUpTo = m_path == Path::Avx2 ? 2 : 1;
    if (active <= plainUpTo || m_path == Path::Scalar) {
        compressScalar(m_state, m_lanes, blocks, count);
        return;
    }
#ifdef QUENRA_MD5_X86
    if (m_path == Path::Avx512)
        compress16(m_state, blocks, count);
    else
        compress8(m_state, blocks, count);
#endif
}

Md5Digest Md5Lanes::finish(int lane, const std::uint8_t *tail, std::size_t tailLength,
                           std::uint64_t totalLength) {
    std::uint32_t s[4] = {m_state[0][lane], m_state[1][lane], m_state[2][lane], m_state[3][lane]};
    md5Blocks(s, tail, tailLength / 64);
    const std::size_t whole = tailLength / 64 * 64;
    return md5Finish(s, tail + whole, tailLength - whole, totalLength);
}

} // namespace quenra
