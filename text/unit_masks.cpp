/*
 * Sorts each byte of a 64-byte unit into classes, a bit per byte, and flips the case bit of the
 * bytes a mask marks. The same kernel source is included twice: once in `sse2` with 16-byte
 * vectors, and once in `avx2`, built for the AVX2 target, with 32-byte ones. Each copy first
 * defines the primitives it needs for its width. The public functions pick a copy by the
 * `UnitVectors` the caller passes. Builds without x86-64 SSE2 get stubs that report no vectors,
 * leave every mask zero and change no byte.
 */
#include "text/unit_masks.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define ZORMIN_UNIT_VECTORS 1
#endif

namespace zormin {

#ifndef ZORMIN_UNIT_VECTORS

bool HaveUnitVectors() { return false; }
UnitVectors WidestUnitVectors() { return UnitVectors::Narrow; }
void ClassifyUnit(const char*, CaseMode, UnitVectors, UnitMasks& masks) { masks = UnitMasks{}; }
void FlipUnit(char*, std::uint64_t, UnitVectors) {}

#else

namespace {

namespace sse2 {
using V = __m128i;
constexpr int kWidth = 16;
// Unaligned loads and stores, so a unit may start at any byte of the text.
[[gnu::always_inline]] inline V Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
[[gnu::always_inline]] inline void Store(char* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
[[gnu::always_inline]] inline V Splat(char c) { return _mm_set1_epi8(c); }
[[gnu::always_inline]] inline V Splat64(std::uint64_t word) { return _mm_set1_epi64x(static_cast<long long>(word)); }
[[gnu::always_inline]] inline V Eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
[[gnu::always_inline]] inline V Greater(V a, V b) { return _mm_cmpgt_epi8(a, b); }
[[gnu::always_inline]] inline V Or(V a, V b) { return _mm_or_si128(a, b); }
[[gnu::always_inline]] inline V And(V a, V b) { return _mm_and_si128(a, b); }
[[gnu::always_inline]] inline V Xor(V a, V b) { return _mm_xor_si128(a, b); }
// Only 16 mask bits exist; the upper 48 of the result stay zero.
[[gnu::always_inline]] inline std::uint64_t Bits(V m) { return static_cast<std::uint16_t>(_mm_movemask_epi8(m)); }
// Bytes 0-7 get byte 0 of the 16 bits, bytes 8-15 byte 1.
[[gnu::always_inline]] inline V Spread(std::uint32_t bits) {
  V spread = _mm_cvtsi32_si128(static_cast<int>(bits));
  // Each unpack doubles every byte: bits b0 b1 become b0 b0 b1 b1, then four of each, then eight,
  // so each byte of the unit faces its own mask byte.
  spread = _mm_unpacklo_epi8(spread, spread);
  spread = _mm_unpacklo_epi16(spread, spread);
  return _mm_unpacklo_epi32(spread, spread);
}
#include "text/unit_kernels.inl"
}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
using V = __m256i;
constexpr int kWidth = 32;
[[gnu::always_inline]] inline V Load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
[[gnu::always_inline]] inline void Store(char* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
[[gnu::always_inline]] inline V Splat(char c) { return _mm256_set1_epi8(c); }
[[gnu::always_inline]] inline V Splat64(std::uint64_t word) { return _mm256_set1_epi64x(static_cast<long long>(word)); }
[[gnu::always_inline]] inline V Eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
[[gnu::always_inline]] inline V Greater(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
[[gnu::always_inline]] inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
[[gnu::always_inline]] inline V And(V a, V b) { return _mm256_and_si256(a, b); }
[[gnu::always_inline]] inline V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
// Casting through uint32 keeps bit 31 from sign-extending into the upper 32 bits of the uint64.
[[gnu::always_inline]] inline std::uint64_t Bits(V m) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(m)); }
// Bytes 0-7 of each half get byte 0 (or 2) of the 32 bits, bytes 8-15 byte 1 (or 3).
[[gnu::always_inline]] inline V Spread(std::uint32_t bits) {
  const V order = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                   2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  // The shuffle picks within each 128-bit half, and set1 gives both halves all four bytes, so the
  // upper half can take bytes 2 and 3.
  return _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), order);
}
#include "text/unit_kernels.inl"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace

bool HaveUnitVectors() { return true; }

UnitVectors WidestUnitVectors() {
  // Asked once, on the first call; later calls reuse the answer.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 ? UnitVectors::Wide : UnitVectors::Narrow;
}

void ClassifyUnit(const char* unit, CaseMode mode, UnitVectors vectors, UnitMasks& masks) {
  // The letters the mode changes: bytes strictly between the two bounds.
  const char low = mode == CaseMode::Lower ? 'A' - 1 : 'a' - 1;
  const char high = mode == CaseMode::Lower ? 'Z' + 1 : 'z' + 1;
  // Wide must come from WidestUnitVectors, because the avx2 kernels use instructions that only
  // AVX2 processors have.
  if (vectors == UnitVectors::Wide) {
    avx2::Classify(unit, low, high, masks);
  } else {
    sse2::Classify(unit, low, high, masks);
  }
}

void FlipUnit(char* unit, std::uint64_t flips, UnitVectors vectors) {
  if (vectors == UnitVectors::Wide) {
    avx2::Flip(unit, flips);
  } else {
    sse2::Flip(unit, flips);
  }
}

#endif

}  // namespace zormin
