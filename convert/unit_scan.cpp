#include "convert/unit_scan.h"

#include <algorithm>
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
constexpr std::size_t kChunkMax = 255;  // bytes of text a 256-byte line buffer holds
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

// --- Classifying and flipping, with 16-byte vectors (every x86-64) ---

[[gnu::always_inline]] inline std::uint64_t Bits(__m128i m) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(m));
}

void ClassifySse2(const char* p, std::size_t units, UnitMasks* out, LetterRange letters) {
  const __m128i low = _mm_set1_epi8(letters.low), high = _mm_set1_epi8(letters.high);
  for (std::size_t u = 0; u < units; ++u, p += kUnit) {
    UnitMasks m{};
    for (int part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
      const int shift = 16 * part;
      m.lt |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('<'))) << shift;
      m.gt |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('>'))) << shift;
      m.eq |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('='))) << shift;
      m.blank |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))) << shift;
      m.quote |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))) << shift;
      m.lf |= Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << shift;
      // Signed compares: bytes 0x80 and above are below every letter.
      m.letter |= Bits(_mm_and_si128(_mm_cmpgt_epi8(v, low), _mm_cmplt_epi8(v, high))) << shift;
      m.high |= Bits(v) << shift;
      // ! # % ' (0x21-0x27, odd), ?, ESC, SO and SI.
      const __m128i rare = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(6)), _mm_set1_epi8('\'')),
                       _mm_cmpeq_epi8(v, _mm_set1_epi8('?'))),
          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x1B)),
                       _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x0F))));
      m.rare |= Bits(rare) << shift;
    }
    out[u] = m;
  }
}

void FlipSse2(char* p, std::size_t units, const std::uint64_t* flips) {
  // Byte j of a vector tests bit j % 8 of the byte of the mask it was spread from.
  const __m128i select = _mm_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (std::size_t u = 0; u < units; ++u, p += kUnit) {
    const std::uint64_t flip = flips[u];
    if (flip == 0) continue;
    for (int part = 0; part < 4; ++part) {
      const auto bits = static_cast<std::uint32_t>((flip >> (16 * part)) & 0xFFFF);
      if (bits == 0) continue;
      __m128i spread = _mm_cvtsi32_si128(static_cast<int>(bits));
      spread = _mm_unpacklo_epi8(spread, spread);
      spread = _mm_unpacklo_epi16(spread, spread);
      spread = _mm_unpacklo_epi32(spread, spread);  // bytes 0-7: mask byte 0, bytes 8-15: mask byte 1
      const __m128i on = _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
      auto* at = reinterpret_cast<__m128i*>(p + 16 * part);
      _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), _mm_and_si128(on, caseBit)));
    }
  }
}

// --- The same with 32-byte vectors, where the processor has them ---

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t Bits(__m256i m) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
}

[[gnu::target("avx2")]] void ClassifyAvx2(const char* p, std::size_t units, UnitMasks* out, LetterRange letters) {
  const __m256i low = _mm256_set1_epi8(letters.low), high = _mm256_set1_epi8(letters.high);
  for (std::size_t u = 0; u < units; ++u, p += kUnit) {
    UnitMasks m{};
    for (int part = 0; part < 2; ++part) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * part));
      const int shift = 32 * part;
      m.lt |= Bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<'))) << shift;
      m.gt |= Bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('>'))) << shift;
      m.eq |= Bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('='))) << shift;
      m.blank |= Bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '))) << shift;
      m.quote |= Bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('"'))) << shift;
      m.lf |= Bits(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))) << shift;
      m.letter |= Bits(_mm256_and_si256(_mm256_cmpgt_epi8(v, low), _mm256_cmpgt_epi8(high, v))) << shift;
      m.high |= Bits(v) << shift;
      const __m256i rare = _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(6)), _mm256_set1_epi8('\'')),
                          _mm256_cmpeq_epi8(v, _mm256_set1_epi8('?'))),
          _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x1B)),
                          _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(1)), _mm256_set1_epi8(0x0F))));
      m.rare |= Bits(rare) << shift;
    }
    out[u] = m;
  }
}

[[gnu::target("avx2")]] void FlipAvx2(char* p, std::size_t units, const std::uint64_t* flips) {
  // Bytes 0-7 of each half from byte 0 (or 2) of the mask word, 8-15 from byte 1 (or 3).
  const __m256i spreadOrder = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                               2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  for (std::size_t u = 0; u < units; ++u, p += kUnit) {
    const std::uint64_t flip = flips[u];
    if (flip == 0) continue;
    for (int part = 0; part < 2; ++part) {
      const auto bits = static_cast<std::uint32_t>(flip >> (32 * part));
      if (bits == 0) continue;
      const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), spreadOrder);
      const __m256i on = _mm256_cmpeq_epi8(_mm256_and_si256(spread, select), select);
      auto* at = reinterpret_cast<__m256i*>(p + 32 * part);
      _mm256_storeu_si256(at, _mm256_xor_si256(_mm256_loadu_si256(at), _mm256_and_si256(on, caseBit)));
    }
  }
}

struct Kernels {
  void (*classify)(const char*, std::size_t, UnitMasks*, LetterRange);
  void (*flip)(char*, std::size_t, const std::uint64_t*);
};

const Kernels& ChosenKernels(ChunkRunVectors vectors) {
  static const Kernels narrow{ClassifySse2, FlipSse2};
  static const Kernels widest = __builtin_cpu_supports("avx2") ? Kernels{ClassifyAvx2, FlipAvx2} : narrow;
  return vectors == ChunkRunVectors::Narrow ? narrow : widest;
}

bool IsShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsShiftJisTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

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

}  // namespace

bool HaveChunkRun() { return true; }

std::size_t ConvertChunkRun(std::span<char> text, std::size_t from, std::size_t stop, CaseMode mode,
                            MultibyteCursor& cursor, bool& changed, bool* diverged, ChunkRunVectors vectors) {
  const Charset charset = cursor.m_charset;
  if (charset == Charset::Iso2022Jp || from + kChunkMax + 1 > stop) return from;
  const bool shiftJis = charset == Charset::ShiftJis;
  const bool either = diverged != nullptr;  // Shift_JIS and single-byte readings alike
  char* const data = text.data();
  const std::size_t size = text.size();
  const Kernels& kernels = ChosenKernels(vectors);
  const LetterRange letters = LettersOf(mode);

  UnitMasks masks[kBatch];
  std::uint64_t flips[kBatch];
  alignas(64) char tail[kUnit];  // the last, short unit, padded

  std::size_t chunk = from;  // where the chunk in hand started
  Carry carry;
  bool leadPending = cursor.m_leadPending;
  bool leadPendingAtChunk = leadPending;  // Shift_JIS: a first byte came just before `chunk`
  std::uint64_t anyFlip = 0;
  // Letters to change in the chunk in hand, kept back while the encoding is
  // open (a chunk spans at most five units).
  struct Held {
    std::size_t at;
    std::uint64_t flip;
  };
  Held held[8];
  std::size_t heldCount = 0;
  for (std::size_t batchStart = from; batchStart < size;) {
    const std::size_t whole = (size - batchStart) / kUnit;
    // Up to the unit where the chunks must stop, at most.
    const std::size_t needed = stop >= size ? kBatch : (stop - batchStart) / kUnit + 1;
    const std::size_t units = std::min({whole == 0 ? std::size_t{1} : whole, kBatch, needed});
    const bool padded = whole == 0;
    const std::size_t tailSize = size - batchStart;
    if (padded) {
      std::memset(tail, 0, kUnit);
      std::memcpy(tail, data + batchStart, tailSize);
      kernels.classify(tail, 1, masks, letters);
    } else {
      kernels.classify(data + batchStart, units, masks, letters);
    }
    std::size_t done = 0;  // units of the batch converted
    bool stopped = false;
    for (; done < units && !stopped; ++done) {
      const std::size_t unit = batchStart + done * kUnit;
      const UnitMasks& m = masks[done];
      const std::size_t chunkBefore = chunk;
      const bool leadPendingBefore = leadPending;
      std::uint64_t valid = padded ? (std::uint64_t{1} << tailSize) - 1 : ~std::uint64_t{0};
      const std::uint64_t lf = m.lf & valid;
      // The chunks that start in this unit: after a line feed that ends a
      // line of at most 255 bytes (a CR LF pair counts as one), else every
      // 255 bytes. A chunk that could reach `stop` is left for the caller.
      std::uint64_t starts = 0;
      for (;;) {
        if (chunk >= unit + kUnit || chunk >= size) break;
        if (chunk >= unit) {
          if (chunk + kChunkMax + 1 > stop) {
            valid &= (std::uint64_t{1} << (chunk - unit)) - 1;
            stopped = true;
            break;
          }
          starts |= std::uint64_t{1} << (chunk - unit);
        }
        const std::size_t look = std::max(chunk, unit) - unit;
        const std::uint64_t ahead = lf & (~std::uint64_t{0} << look);
        const std::size_t cut = chunk + kChunkMax;
        if (ahead != 0) {
          const std::size_t feed = unit + static_cast<std::size_t>(__builtin_ctzll(ahead));
          if (feed < cut || (feed == cut && data[feed - 1] == '\r')) {
            chunk = feed + 1;
            continue;
          }
        }
        if (cut < unit + kUnit) {
          chunk = cut;
          continue;
        }
        break;
      }
      const char* const bytes = padded ? tail : data + unit;
      const RareMasks rare = m.rare != 0 ? SplitRare(bytes, m.rare) : RareMasks{};
      // Shift_JIS: the second bytes of double-byte characters, found by
      // walking the bytes of 0x80 and above, are never letters of markup.
      // (No mark, quote or line feed can be a second byte.)
      std::uint64_t guarded = 0;
      std::uint64_t leads = 0;  // first bytes of double-byte characters
      if (shiftJis) {
        const int count = valid == ~std::uint64_t{0} ? 64 : __builtin_ctzll(~valid);
        std::uint64_t high = m.high & valid;
        if (leadPending && count > 0) {
          leadPending = false;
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
            leadPending = true;
            break;
          }
          if (IsShiftJisTrail(static_cast<unsigned char>(bytes[at + 1]))) {
            guarded |= std::uint64_t{2} << at;
            high &= ~(std::uint64_t{2} << at);
          }
        }
      }
      // Whether Shift_JIS was pending at each chunk start of the unit.
      const auto pendingAt = [&](int bit) { return bit == 0 ? leadPendingBefore : ((leads >> (bit - 1)) & 1) != 0; };
      if (!either) {
        flips[done] = FlipsOfUnit(m, rare, starts, valid, guarded, carry);
      } else {
        // Both readings must agree, and no shift may come: from the chunk
        // where they would not, the caller decides.
        const std::uint64_t flip = FlipsOfUnit(m, rare, starts, valid, 0, carry);
        const std::uint64_t differs = (flip & guarded) | (rare.shift & valid);
        flips[done] = flip;  // from the chunk where they part on, dropped below
        if (differs != 0) {
          const int at = __builtin_ctzll(differs);
          const std::uint64_t upTo = (std::uint64_t{2} << at) - 1;  // the bytes up to `at`
          if (const std::uint64_t startsUpTo = starts & upTo; startsUpTo != 0) {
            const int last = 63 - __builtin_clzll(startsUpTo);
            chunk = unit + static_cast<std::size_t>(last);
            leadPendingAtChunk = pendingAt(last);
          } else {
            chunk = chunkBefore;
          }
          leadPending = leadPendingAtChunk;
          *diverged = true;
          stopped = true;
          continue;
        }
      }
      if (either && starts != 0) leadPendingAtChunk = pendingAt(63 - __builtin_clzll(starts));
    }
    // While the encoding is open, the letters of the chunk in hand wait until
    // it is whole: were the readings to part within it, the chunk is
    // converted afresh, and it must be as it was read (an "n" after an ESC
    // that became "N" would be read as a shift of ISO-2022-JP).
    const bool last = stopped || batchStart + (padded ? tailSize : units * kUnit) >= size;
    const std::size_t settled = !either || (last && !*diverged) ? SIZE_MAX : chunk;
    const auto waiting = [settled](std::size_t at) {
      return settled <= at ? ~std::uint64_t{0} : settled - at >= kUnit ? 0 : ~std::uint64_t{0} << (settled - at);
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < heldCount; ++i) {
      std::uint64_t now = held[i].flip & ~waiting(held[i].at);
      if (now != 0) kernels.flip(data + held[i].at, 1, &now);
      anyFlip |= now;
      if (const std::uint64_t later = held[i].flip & waiting(held[i].at); later != 0) held[kept++] = {held[i].at, later};
    }
    heldCount = kept;
    for (std::size_t i = 0; i < done; ++i) {
      const std::size_t at = batchStart + i * kUnit;
      if (const std::uint64_t later = flips[i] & waiting(at); later != 0) {
        held[heldCount++] = {at, later};
        flips[i] &= ~later;
      }
      anyFlip |= flips[i];
    }
    if (padded) {
      kernels.flip(tail, 1, flips);
      std::memcpy(data + batchStart, tail, tailSize);
    } else {
      kernels.flip(data + batchStart, done, flips);
    }
    if (stopped) break;
    batchStart += padded ? tailSize : units * kUnit;
  }
  cursor.m_leadPending = leadPending;
  changed |= anyFlip != 0;
  return std::min(chunk, size);
}

#endif

}  // namespace zormin
