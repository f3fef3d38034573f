#include "text/unit_scan.h"

#include "text/text_bytes.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define ZORMIN_UNIT_SCAN 1
#endif

namespace zormin {

#ifndef ZORMIN_UNIT_SCAN

bool HaveChunkRun() { return false; }

std::size_t ConvertChunkRun(std::span<char>, std::size_t from, std::size_t, CaseMode, MultibyteCursor&, bool&, bool*,
                            ChunkRunVectors) {
  return from;
}

#else

namespace {

constexpr std::size_t kUnit = 64;
// Units classified in one go, between the calls that classify and flip.
constexpr std::size_t kBatch = 64;

// The classes of the 64 bytes of a unit: bit i stands for byte i.
struct UnitMasks {
  std::uint64_t lt, gt, eq, blank, quote, lf, letter, high;
  // Bytes that are rare in markup, found together ("#" comes along) and told
  // apart one by one where there are any (RareMasks).
  std::uint64_t rare;
};

struct RareMasks {
  std::uint64_t bang = 0, apostrophe = 0;
  std::uint64_t pi = 0;     // "?" and "%": "<?" and "<%" open no tag
  std::uint64_t shift = 0;  // ESC, SO, SI: what ISO-2022-JP shifts with
};

// The rare bytes of the unit at `p`, told apart.
RareMasks SplitRare(const char* p, std::uint64_t rare) {
  RareMasks m;
  for (; rare != 0; rare &= rare - 1) {
    const int at = __builtin_ctzll(rare);
    const std::uint64_t bit = std::uint64_t{1} << at;
    switch (p[at]) {
      case '!': m.bang |= bit; break;
      case '\'': m.apostrophe |= bit; break;
      case '?':
      case '%': m.pi |= bit; break;
      case 0x1B:
      case 0x0E:
      case 0x0F: m.shift |= bit; break;
      default: break;
    }
  }
  return m;
}

// The letters that the mode changes: bytes in [low + 1, high - 1].
struct LetterRange {
  char low, high;
};
LetterRange LettersOf(CaseMode mode) { return mode == CaseMode::Lower ? LetterRange{'A' - 1, 'Z' + 1} : LetterRange{'a' - 1, 'z' + 1}; }

// The vectors of each width the processor may have: SSE2 (16 bytes, every
// x86-64) and AVX2 (32 bytes), each with the kernels of unit_kernels.inl
// compiled for it.
namespace sse2 {
using V = __m128i;
constexpr int kWidth = 16;
[[gnu::always_inline]] inline V Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
[[gnu::always_inline]] inline void Store(char* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
[[gnu::always_inline]] inline V Splat(char c) { return _mm_set1_epi8(c); }
[[gnu::always_inline]] inline V Splat64(std::uint64_t word) { return _mm_set1_epi64x(static_cast<long long>(word)); }
[[gnu::always_inline]] inline V Eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
[[gnu::always_inline]] inline V Greater(V a, V b) { return _mm_cmpgt_epi8(a, b); }
[[gnu::always_inline]] inline V Or(V a, V b) { return _mm_or_si128(a, b); }
[[gnu::always_inline]] inline V And(V a, V b) { return _mm_and_si128(a, b); }
[[gnu::always_inline]] inline V Xor(V a, V b) { return _mm_xor_si128(a, b); }
[[gnu::always_inline]] inline std::uint64_t Bits(V m) { return static_cast<std::uint16_t>(_mm_movemask_epi8(m)); }
// Bytes 0-7 get byte 0 of the 16 bits, bytes 8-15 byte 1.
[[gnu::always_inline]] inline V Spread(std::uint32_t bits) {
  V spread = _mm_cvtsi32_si128(static_cast<int>(bits));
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
[[gnu::always_inline]] inline std::uint64_t Bits(V m) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(m)); }
// Bytes 0-7 of each half get byte 0 (or 2) of the 32 bits, bytes 8-15 byte 1 (or 3).
[[gnu::always_inline]] inline V Spread(std::uint32_t bits) {
  const V order = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                   2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  return _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), order);
}
#include "text/unit_kernels.inl"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

struct Kernels {
  void (*classify)(const char*, std::size_t, UnitMasks*, LetterRange);
  void (*flip)(char*, std::size_t, const std::uint64_t*);
};

const Kernels& ChosenKernels(ChunkRunVectors vectors) {
  static const Kernels narrow{sse2::Classify, sse2::Flip};
  static const Kernels widest = __builtin_cpu_supports("avx2") ? Kernels{avx2::Classify, avx2::Flip} : narrow;
  return vectors == ChunkRunVectors::Narrow ? narrow : widest;
}


// The bits of `runs` that a carry reaches from each bit of `from` in them,
// up to the first bit not in `runs`. Each run may hold at most one bit of
// `from`, else the carries meet.
[[gnu::always_inline]] inline std::uint64_t Reach(std::uint64_t from, std::uint64_t runs) {
  return ((runs + (from & runs)) ^ runs) & runs;
}

// Bits `from` up to, not including, `to` (0 <= from <= to <= 64).
[[gnu::always_inline]] inline std::uint64_t Span(int from, int to) {
  const std::uint64_t below = to >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
  return below & (~std::uint64_t{0} << from);
}

// The parity of the quotes up to and including each byte.
std::uint64_t PrefixParity(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Which quote a quoted stretch of a tag was opened with.
enum class Quote : unsigned char { None, Double, Single };

// What the scan carries from one unit to the next within a chunk.
struct Carry {
  bool inTag = false;        // in a tag: converting or in a value
  bool converting = false;   // in a tag, mapping names
  bool afterEquals = false;  // in an attribute value
  bool afterLt = false;      // the last byte was a "<"
  Quote quote = Quote::None; // the quoted stretch open
};

// The quoted stretches of a unit: the bytes after the quote that opens one,
// up to the same quote that closes it, or to a reset (a chunk start, a tag
// opened from text). `doubles` and `singles`: the quotes that count, those
// inside tags. Returns the bytes whose quote flag is set after them.
[[gnu::always_inline]] inline std::uint64_t QuotedOfUnit(std::uint64_t doubles, std::uint64_t singles,
                                                        std::uint64_t resets, Quote& open) {
  std::uint64_t quoted = 0;
  int at = 0;  // the first byte not yet looked at
  while (at < 64) {
    const std::uint64_t ahead = ~std::uint64_t{0} << at;
    if (open == Quote::None) {
      const std::uint64_t next = (doubles | singles) & ahead;
      if (next == 0) break;
      at = __builtin_ctzll(next);
      open = ((doubles >> at) & 1) != 0 ? Quote::Double : Quote::Single;
      quoted |= std::uint64_t{1} << at;
      ++at;
      continue;
    }
    const std::uint64_t closers = (open == Quote::Double ? doubles : singles) & ahead;
    const std::uint64_t reset = resets & ahead;
    if ((closers | reset) == 0) break;  // open beyond the unit
    const int close = closers == 0 ? 64 : __builtin_ctzll(closers);
    const int cleared = reset == 0 ? 64 : __builtin_ctzll(reset);
    if (cleared < close) {  // a reset comes first (it is never a quote that counts)
      quoted |= Span(at, cleared);
      open = Quote::None;
      at = cleared;
      continue;
    }
    quoted |= Span(at, close);
    open = Quote::None;
    at = close + 1;
  }
  if (open != Quote::None && at < 64) quoted |= Span(at, 64);
  return quoted;
}

// The letters of a unit that the scan changes. `starts`: the chunk starts
// in the unit, where the tag state and the quote flag begin afresh. `valid`:
// the bytes that belong to the run (those after it are not looked at).
//
// The scan's state follows "<" (converting) and ">" (outside) wherever they
// stand, and "=" (in a value) inside a tag; in a value a blank switches to
// converting, and converting, "!" (or a "?" or "%" right after the "<")
// switches to outside. Each stretch of a state is found by adding its start
// to the mask of the bytes it may run through: the carry runs to the first
// byte outside it.
//
// Whether an "=" is inside a tag depends on where tags end, and a tag ends
// at a "!" only outside values, which start at "=": values are found first
// as if every "=" started one. That misjudges only values that start in
// text, where a "!" ends nothing anyway.
[[gnu::always_inline]] inline std::uint64_t FlipsOfUnit(const UnitMasks& m, const RareMasks& r, std::uint64_t starts,
                                                       std::uint64_t valid, std::uint64_t guarded, Carry& carry) {
  const std::uint64_t marks = m.lt | m.gt | m.eq;
  const bool fresh = (starts & 1) != 0;
  const std::uint64_t carried = fresh ? 0 : 1;  // the first byte goes on from the unit before
  const auto from = [carried](bool was) { return was ? carried : 0; };
  const std::uint64_t valueRuns = ~(marks | m.blank | starts);
  // Where tags end: ">", a "!" where names are converted, "<?" and "<%".
  std::uint64_t exits = m.gt, noTag = 0;
  if ((r.bang | r.pi) != 0) {
    // Values from every "=", to the first blank or mark.
    const std::uint64_t anyValue = m.eq | Reach((m.eq << 1) | from(carry.afterEquals), valueRuns);
    noTag = ((m.lt << 1) | from(carry.afterLt)) & r.pi & ~starts;
    exits |= (r.bang & ~anyValue) | noTag;
  }
  // Inside tags: from each "<" to the first exit.
  const std::uint64_t inTag = m.lt | Reach((m.lt << 1) | from(carry.inTag), ~(exits | starts | m.lt));
  const std::uint64_t inTagBefore = ((inTag << 1) | from(carry.inTag)) & ~starts;
  const std::uint64_t tagEq = m.eq & inTagBefore;

  // A value, from each "=" in a tag to the first blank or mark.
  const std::uint64_t valueFrom = (tagEq << 1) | from(carry.afterEquals);
  const std::uint64_t valueSum = (valueRuns + (valueFrom & valueRuns)) ^ valueRuns;
  const std::uint64_t inValue = tagEq | (valueSum & valueRuns);
  const std::uint64_t valueEnds = (valueSum | valueFrom) & ~valueRuns & ~starts;
  const std::uint64_t blankStarts = valueEnds & m.blank;
  // Converting, from each "<" and each blank that ends a value to the first
  // "!", "<?" or mark.
  const std::uint64_t nameRuns = ~(marks | r.bang | noTag | starts);
  const std::uint64_t nameFrom = (((m.lt << 1) | from(carry.converting)) & nameRuns) | blankStarts;
  const std::uint64_t converting = m.lt | (((nameRuns + nameFrom) ^ nameRuns) & nameRuns);

  // Quotes count inside tags; each chunk start, and each "<" that opens a
  // tag from text, clears an open one.
  const std::uint64_t resets = starts | (m.lt & ~inTagBefore);
  Quote open = fresh ? Quote::None : carry.quote;
  const std::uint64_t doubles = m.quote & inTag, singles = r.apostrophe & inTag;
  std::uint64_t quoted = 0;
  if ((singles == 0 && open != Quote::Single) || (doubles == 0 && open != Quote::Double)) {
    // One kind of quote: each one opens or closes, as its parity says, from
    // each reset on.
    const std::uint64_t quotes = doubles | singles;
    const Quote kind = doubles != 0 ? Quote::Double : singles != 0 ? Quote::Single : open;
    if (kind != Quote::None) {
      quoted = PrefixParity(quotes);
      if (open != Quote::None && (resets & 1) == 0) quoted = ~quoted;
      // A reset where a quote is open before it: from there on the parity
      // counts afresh.
      for (std::uint64_t late = resets & (quoted << 1); late != 0;) {
        const int at = __builtin_ctzll(late);
        quoted ^= ~std::uint64_t{0} << at;
        late = resets & (quoted << 1) & (~std::uint64_t{1} << at);
      }
      open = (quoted >> 63) & 1 ? kind : Quote::None;
    }
  } else {
    quoted = QuotedOfUnit(doubles, singles, resets, open);
  }

  carry.inTag = (inTag >> 63) & 1;
  carry.converting = (converting >> 63) & 1;
  carry.afterEquals = (inValue >> 63) & 1;
  carry.afterLt = (m.lt >> 63) & 1;
  carry.quote = open;
  return converting & ~quoted & m.letter & valid & ~guarded;
}

// Letters to change in the chunk in hand, kept back while the encoding is
// open: a unit each, for the units the chunk spans (a chunk of 255 bytes
// spans at most five units of 64).
class HeldFlips {
 public:
  struct Held {
    std::size_t at;  // the unit's first byte
    std::uint64_t flip;
  };
  void Push(std::size_t at, std::uint64_t flip) {
    assert(m_count < kCapacity && "a chunk spans more units than it can");
    m_held[m_count++] = {at, flip};
  }
  // Flips those no longer `waiting` (given a unit's first byte: the bits
  // still to wait); keeps the rest. Returns the bits flipped.
  template <class Waiting>
  std::uint64_t Release(char* data, const Kernels& kernels, const Waiting& waiting) {
    std::uint64_t flipped = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_count; ++i) {
      std::uint64_t now = m_held[i].flip & ~waiting(m_held[i].at);
      if (now != 0) kernels.flip(data + m_held[i].at, 1, &now);
      flipped |= now;
      if (const std::uint64_t later = m_held[i].flip & waiting(m_held[i].at); later != 0) {
        m_held[kept++] = {m_held[i].at, later};
      }
    }
    m_count = kept;
    return flipped;
  }

 private:
  static constexpr std::size_t kCapacity = kChunkMax / kUnit + 2;
  Held m_held[kCapacity];
  std::size_t m_count = 0;
};

// One call of ConvertChunkRun: its text, where its chunks must stop, and
// what it carries from one unit to the next.
class ChunkRun {
 public:
  ChunkRun(std::span<char> text, std::size_t from, std::size_t stop, CaseMode mode, MultibyteCursor& cursor,
           bool* diverged, ChunkRunVectors vectors)
      : m_data(text.data()),
        m_size(text.size()),
        m_stop(stop),
        m_shiftJis(cursor.charset() == Charset::ShiftJis),
        m_diverged(diverged),
        m_kernels(ChosenKernels(vectors)),
        m_letters(LettersOf(mode)),
        m_chunk(from),
        m_leadPending(cursor.leadPending()),
        m_leadPendingAtChunk(m_leadPending) {}

  // Converts batch after batch of units; returns where the chunks ended.
  std::size_t Convert(std::size_t from) {
    for (std::size_t batchStart = from; batchStart < m_size;) {
      const std::size_t next = ConvertBatch(batchStart);
      if (next == 0) break;
      batchStart = next;
    }
    return std::min(m_chunk, m_size);
  }
  bool leadPending() const { return m_leadPending; }
  bool changed() const { return m_anyFlip != 0; }

 private:
  // Classifies up to kBatch units from `batchStart`, works out their flips
  // and flips them; returns where the next batch starts, or 0 when the run
  // stopped.
  std::size_t ConvertBatch(std::size_t batchStart) {
    const std::size_t whole = (m_size - batchStart) / kUnit;
    // Up to the unit where the chunks must stop, at most.
    const std::size_t needed = m_stop >= m_size ? kBatch : (m_stop - batchStart) / kUnit + 1;
    const std::size_t units = std::min({whole == 0 ? std::size_t{1} : whole, kBatch, needed});
    const bool padded = whole == 0;  // the last, short unit
    const std::size_t tailSize = m_size - batchStart;
    if (padded) {
      std::memset(m_tail, 0, kUnit);
      std::memcpy(m_tail, m_data + batchStart, tailSize);
      m_kernels.classify(m_tail, 1, m_masks, m_letters);
    } else {
      m_kernels.classify(m_data + batchStart, units, m_masks, m_letters);
    }
    std::size_t done = 0;
    bool stopped = false;
    for (; done < units && !stopped; ++done) {
      const std::size_t unit = batchStart + done * kUnit;
      const char* const bytes = padded ? m_tail : m_data + unit;
      const std::uint64_t valid = padded ? (std::uint64_t{1} << tailSize) - 1 : ~std::uint64_t{0};
      stopped = !ConvertUnit(unit, bytes, valid, m_masks[done], m_flips[done]);
    }
    const bool last = stopped || batchStart + (padded ? tailSize : units * kUnit) >= m_size;
    Flip(batchStart, done, last, padded ? m_tail : nullptr, tailSize);
    if (stopped) return 0;
    return batchStart + (padded ? tailSize : units * kUnit);
  }

  // The flips of one unit (`flip`); false where the run stops in it (a chunk
  // that could reach `stop`, or the readings of an open encoding part).
  bool ConvertUnit(std::size_t unit, const char* bytes, std::uint64_t valid, const UnitMasks& m, std::uint64_t& flip) {
    const std::size_t chunkBefore = m_chunk;
    const bool leadPendingBefore = m_leadPending;
    bool stopped = false;
    const std::uint64_t starts = ChunkStarts(unit, m.lf & valid, valid, stopped);
    const RareMasks rare = m.rare != 0 ? SplitRare(bytes, m.rare) : RareMasks{};
    std::uint64_t leads = 0;  // first bytes of double-byte characters
    const std::uint64_t guarded = m_shiftJis ? ShiftJisSecondBytes(bytes, m.high, valid, leads) : 0;
    // Whether Shift_JIS was pending at each chunk start of the unit.
    const auto pendingAt = [&](int bit) { return bit == 0 ? leadPendingBefore : ((leads >> (bit - 1)) & 1) != 0; };
    if (m_diverged == nullptr) {
      flip = FlipsOfUnit(m, rare, starts, valid, guarded, m_carry);
      return !stopped;
    }
    // Both readings must agree, and no shift may come: from the chunk where
    // they would not, the caller decides.
    flip = FlipsOfUnit(m, rare, starts, valid, 0, m_carry);
    if (const std::uint64_t differs = (flip & guarded) | (rare.shift & valid); differs != 0) {
      const int at = __builtin_ctzll(differs);
      const std::uint64_t upTo = (std::uint64_t{2} << at) - 1;  // the bytes up to `at`
      if (const std::uint64_t startsUpTo = starts & upTo; startsUpTo != 0) {
        const int lastStart = 63 - __builtin_clzll(startsUpTo);
        m_chunk = unit + static_cast<std::size_t>(lastStart);
        m_leadPendingAtChunk = pendingAt(lastStart);
      } else {
        m_chunk = chunkBefore;
      }
      m_leadPending = m_leadPendingAtChunk;
      *m_diverged = true;
      return false;  // the flips from the chunk where they part on are dropped
    }
    if (starts != 0) m_leadPendingAtChunk = pendingAt(63 - __builtin_clzll(starts));
    return !stopped;
  }

  // The chunks that start in the unit at `unit`: after a line feed that ends
  // a line of at most 255 bytes (a CR LF pair counts as one), else every 255
  // bytes. A chunk that could reach `stop` is left for the caller: `valid`
  // loses its bytes, and `stopped` is set.
  std::uint64_t ChunkStarts(std::size_t unit, std::uint64_t lf, std::uint64_t& valid, bool& stopped) {
    std::uint64_t starts = 0;
    for (;;) {
      if (m_chunk >= unit + kUnit || m_chunk >= m_size) break;
      if (m_chunk >= unit) {
        if (m_chunk + kChunkMax + 1 > m_stop) {
          valid &= (std::uint64_t{1} << (m_chunk - unit)) - 1;
          stopped = true;
          break;
        }
        starts |= std::uint64_t{1} << (m_chunk - unit);
      }
      const std::size_t look = std::max(m_chunk, unit) - unit;
      const std::uint64_t ahead = lf & (~std::uint64_t{0} << look);
      const std::size_t cut = m_chunk + kChunkMax;
      if (ahead != 0) {
        const std::size_t feed = unit + static_cast<std::size_t>(__builtin_ctzll(ahead));
        if (feed < cut || (feed == cut && m_data[feed - 1] == '\r')) {
          m_chunk = feed + 1;
          continue;
        }
      }
      if (cut < unit + kUnit) {
        m_chunk = cut;
        continue;
      }
      break;
    }
    return starts;
  }

  // Shift_JIS: the second bytes of double-byte characters, found by walking
  // the bytes of 0x80 and above, which are never letters of markup. (No
  // mark, quote or line feed can be a second byte.) `leads` gets the first
  // bytes.
  std::uint64_t ShiftJisSecondBytes(const char* bytes, std::uint64_t high, std::uint64_t valid, std::uint64_t& leads) {
    std::uint64_t guarded = 0;
    const int count = valid == ~std::uint64_t{0} ? 64 : __builtin_ctzll(~valid);
    high &= valid;
    if (m_leadPending && count > 0) {
      m_leadPending = false;
      if (IsShiftJisTrail(static_cast<unsigned char>(bytes[0]))) {
        guarded |= 1;
        high &= ~std::uint64_t{1};
      }
    }
    while (high != 0) {
      const int at = __builtin_ctzll(high);
      high &= high - 1;
      if (!IsShiftJisLead(static_cast<unsigned char>(bytes[at]))) continue;
      leads |= std::uint64_t{1} << at;
      if (at + 1 >= count) {
        m_leadPending = true;
        break;
      }
      if (IsShiftJisTrail(static_cast<unsigned char>(bytes[at + 1]))) {
        guarded |= std::uint64_t{2} << at;
        high &= ~(std::uint64_t{2} << at);
      }
    }
    return guarded;
  }

  // Flips the letters of the `done` units from `batchStart`. While the
  // encoding is open, the letters of the chunk in hand wait until it is
  // whole: were the readings to part within it, the chunk is converted
  // afresh, and it must be as it was read (an "n" after an ESC that became
  // "N" would be read as a shift of ISO-2022-JP).
  void Flip(std::size_t batchStart, std::size_t done, bool last, char* tail, std::size_t tailSize) {
    const bool either = m_diverged != nullptr;
    const std::size_t settled = !either || (last && !*m_diverged) ? SIZE_MAX : m_chunk;
    const auto waiting = [settled](std::size_t at) {
      return settled <= at ? ~std::uint64_t{0} : settled - at >= kUnit ? 0 : ~std::uint64_t{0} << (settled - at);
    };
    m_anyFlip |= m_held.Release(m_data, m_kernels, waiting);
    for (std::size_t i = 0; i < done; ++i) {
      const std::size_t at = batchStart + i * kUnit;
      if (const std::uint64_t later = m_flips[i] & waiting(at); later != 0) {
        m_held.Push(at, later);
        m_flips[i] &= ~later;
      }
      m_anyFlip |= m_flips[i];
    }
    if (tail != nullptr) {
      m_kernels.flip(tail, 1, m_flips);
      std::memcpy(m_data + batchStart, tail, tailSize);
    } else {
      m_kernels.flip(m_data + batchStart, done, m_flips);
    }
  }

  char* const m_data;
  const std::size_t m_size;
  const std::size_t m_stop;
  const bool m_shiftJis;
  bool* const m_diverged;  // not null: the Shift_JIS and single-byte readings alike
  const Kernels& m_kernels;
  const LetterRange m_letters;
  UnitMasks m_masks[kBatch];
  std::uint64_t m_flips[kBatch];
  alignas(64) char m_tail[kUnit];
  std::size_t m_chunk;  // where the chunk in hand started
  Carry m_carry;
  bool m_leadPending;
  bool m_leadPendingAtChunk;  // Shift_JIS: a first byte came just before `m_chunk`
  std::uint64_t m_anyFlip = 0;
  HeldFlips m_held;
};

}  // namespace

bool HaveChunkRun() { return true; }

std::size_t ConvertChunkRun(std::span<char> text, std::size_t from, std::size_t stop, CaseMode mode,
                            MultibyteCursor& cursor, bool& changed, bool* diverged, ChunkRunVectors vectors) {
  if (cursor.charset() == Charset::Iso2022Jp || from + kChunkMax + 1 > stop) return from;
  ChunkRun run(text, from, stop, mode, cursor, diverged, vectors);
  const std::size_t end = run.Convert(from);
  cursor.SetLeadPending(run.leadPending());
  changed |= run.changed();
  return end;
}

#endif

}  // namespace zormin
