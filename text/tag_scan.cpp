#include "text/tag_scan.h"

#include "text/text_bytes.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zormin {

namespace {
constexpr char kEsc = 0x1B;
constexpr char kShiftOut = 0x0E;  // JIS7 kana on
constexpr char kShiftIn = 0x0F;   // JIS7 kana off

// The first byte in [p, end) that is one of kBytes, or with kHigh one of
// 0x80 and above; `end` if none is.
template <bool kHigh, char... kBytes>
[[gnu::always_inline]] inline const char* FindAny(const char* p, const char* end) {
#ifdef __SSE2__
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = kHigh ? v : _mm_setzero_si128();  // the high bit of each byte
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(kBytes)))), ...);
    if (const int mask = _mm_movemask_epi8(hit); mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p < end; ++p) {
    if ((kHigh && static_cast<unsigned char>(*p) >= 0x80) || ((*p == kBytes) || ...)) return p;
  }
  return end;
}

// The bytes that can change something in each state of the scan; it passes
// over the others in one go. Outside a tag only a "<" matters. In a value:
// ">", "<", "=", a quote and the blank that ends it. Converting in quotes:
// also "!", but no letter is mapped. ESC, SO and SI are the shifts of
// ISO-2022-JP.
template <bool kHigh, char... kMore>
[[gnu::always_inline]] inline const char* FindMark(const char* p, const char* end, MultibyteCursor::Marks marks) {
  switch (marks) {
    case MultibyteCursor::Marks::Outside: return FindAny<kHigh, '<', kMore...>(p, end);
    case MultibyteCursor::Marks::Value: return FindAny<kHigh, '<', '>', '=', '"', '\'', ' ', kMore...>(p, end);
    case MultibyteCursor::Marks::Quoted: return FindAny<kHigh, '<', '>', '=', '"', '\'', '!', kMore...>(p, end);
  }
  return p;
}

// Maps the letters up to the first byte that ends a run of tag or attribute
// name ("<", ">", "=", a quote, "!"), or one of kMore, or with kHigh one of
// 0x80 and above, and returns that byte. Sets `changed` when a letter changed.
template <bool kHigh, char... kMore>
[[gnu::always_inline]] inline char* MapUpTo(char* p, char* end, CaseMode mode, bool& changed) {
  char* const stop = const_cast<char*>(FindAny<kHigh, '<', '>', '=', '"', '\'', '!', kMore...>(p, end));
  char difference = 0;  // the bits any mapping flipped; kept branch-free
  for (; p < stop; ++p) {
    const char mapped = MapAsciiCase(*p, mode);
    difference |= static_cast<char>(mapped ^ *p);
    *p = mapped;
  }
  changed |= difference != 0;
  return stop;
}

}  // namespace

[[gnu::always_inline]] inline char* MultibyteCursor::MapRun(char* p, char* end, CaseMode mode, bool& changed) const {
  switch (m_charset) {
    case Charset::SingleByte:
      return MapUpTo<false>(p, end, mode, changed);
    case Charset::ShiftJis:
      return m_leadPending ? p : MapUpTo<true>(p, end, mode, changed);
    case Charset::Iso2022Jp:
      if (Pending()) return p;
      if (Shifted()) return const_cast<char*>(FindAny<false, kEsc, kShiftOut, kShiftIn>(p, end));
      return MapUpTo<false, kEsc, kShiftOut, kShiftIn>(p, end, mode, changed);
  }
  return p;
}

[[gnu::always_inline]] inline const char* MultibyteCursor::SkipInert(const char* p, const char* end, Marks marks) const {
  switch (m_charset) {
    case Charset::SingleByte:
      return FindMark<false>(p, end, marks);
    case Charset::ShiftJis:
      // ASCII passes unless it is the second byte of a character.
      return m_leadPending ? p : FindMark<true>(p, end, marks);
    case Charset::Iso2022Jp:
      if (Pending()) return p;
      // Shifted, everything up to the next shift is part of a character.
      if (Shifted()) return FindAny<false, kEsc, kShiftOut, kShiftIn>(p, end);
      return FindMark<false, kEsc, kShiftOut, kShiftIn>(p, end, marks);
  }
  return p;
}

void MultibyteCursor::Skip(std::span<const char> bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  switch (m_charset) {
    case Charset::SingleByte:
      return;
    case Charset::ShiftJis:
      // Between characters an ASCII byte changes nothing: only the bytes of
      // 0x80 and above, and the byte after a first byte, are taken.
      while (p < end) {
        if (!m_leadPending) p = FindAny<true>(p, end);
        if (p < end) ConsumeShiftJis(static_cast<unsigned char>(*p++));
      }
      return;
    case Charset::Iso2022Jp:
      for (; p < end; ++p) ConsumeIso2022(static_cast<unsigned char>(*p));
      return;
  }
}

bool MultibyteCursor::ConsumeShiftJis(unsigned char c) {
  if (m_leadPending) {
    m_leadPending = false;
    if (IsShiftJisTrail(c)) return true;
    // Not a second byte after all (a broken character): the byte stands alone.
  }
  if (IsShiftJisLead(c)) {
    m_leadPending = true;
    return true;
  }
  return false;
}

// ISO-2022-JP as ISO 2022 builds it. An escape sequence designates a set to
// G0 (what plain bytes mean) or to G1-G3; SO shows G1 (kana) instead of G0
// until SI, and SI undoes only that: a kanji set designated to G0 stays in
// force across SO ... SI. An ESC that begins no designation and no single
// shift is an ordinary byte, and so are the bytes after it, but for a letter
// right after ESC or ESC $.
bool MultibyteCursor::ConsumeIso2022(unsigned char c) {
  // The byte that names the set: ( ) * + for 94-character sets in G0-G3,
  // - . / for 96-character sets in G1-G3.
  const auto namesSet = [](unsigned char b) { return (b >= '(' && b <= '+') || (b >= '-' && b <= '/'); };
  if (m_singleShift) {
    m_singleShift = false;
    if (c >= 0x20 && c <= 0x7F) return true;  // one character of G2 or G3
  }
  switch (m_escape) {
    case Escape::None:
      break;
    case Escape::Esc:
      m_escape = Escape::None;
      if (c == '$') {
        m_escape = Escape::Dollar;
        return true;
      }
      if (namesSet(c)) {
        m_escape = Escape::Set;
        m_escapeSet = c;
        return true;
      }
      if (c == 'N' || c == 'O') {  // SS2, SS3 (ISO-2022-JP-2's Latin and Greek)
        m_singleShift = true;
        return true;
      }
      // No sequence: c is an ordinary byte, but a letter here keeps its case,
      // which could otherwise make one (ESC n into ESC N).
      if (IsAsciiLetter(c)) return true;
      break;
    case Escape::Dollar:
      m_escape = Escape::None;
      if (c == '@' || c == 'A' || c == 'B') {  // ESC $ @, ESC $ A, ESC $ B: two-byte sets to G0
        m_g0Multibyte = true;
        return true;
      }
      if (namesSet(c)) {
        m_escape = Escape::DollarSet;
        m_escapeSet = c;
        return true;
      }
      if (IsAsciiLetter(c)) return true;  // as after ESC (ESC $ b into ESC $ B)
      break;
    case Escape::Set:
    case Escape::DollarSet: {
      const bool twoByte = m_escape == Escape::DollarSet;
      m_escape = Escape::None;
      // Final bytes 0x30-0x3F name private sets, which no Japanese text uses;
      // taking "<" as one would hide markup.
      if (c < 0x40 || c > 0x7E) break;
      // G0: ESC $ ( F is a two-byte set (JIS X 0212 D, JIS X 0213 O P Q, and
      // any other); of the one-byte sets only ESC ( I (kana) is not ASCII-like
      // (ESC ( B ASCII, ESC ( J and ESC ( H JIS-Roman).
      if (m_escapeSet == '(') m_g0Multibyte = twoByte || c == 'I';
      return true;
    }
  }
  if (c == kEsc) {
    m_escape = Escape::Esc;
    return true;
  }
  if (c == kShiftOut || c == kShiftIn) {
    m_shiftOut = (c == kShiftOut);
    return true;
  }
  // Between a shift into a two-byte or kana set and the shift back every byte
  // is part of a character: 0x3C there is half of a kanji, not "<".
  return Shifted();
}

namespace {

enum class TagState { Outside, Converting, AfterEquals };

}  // namespace

bool ConvertLineTags(std::span<char> chunk, CaseMode mode, MultibyteCursor& cursor) {
  bool changed = false;
  TagState state = TagState::Outside;
  // The quote that opened the quoted stretch of a tag we are in ('"' or
  // '\''), or 0.
  char quote = 0;
  char* p = chunk.data();
  char* const end = p + chunk.size();
  for (; p < end; ++p) {
    // Runs of bytes that change nothing but their own case are done in one go.
    if (state == TagState::Converting && quote == 0) {
      p = cursor.MapRun(p, end, mode, changed);
    } else {
      const auto marks = state == TagState::Outside       ? MultibyteCursor::Marks::Outside
                         : state == TagState::AfterEquals ? MultibyteCursor::Marks::Value
                                                          : MultibyteCursor::Marks::Quoted;
      p += cursor.SkipInert(p, end, marks) - p;
    }
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (cursor.Consume(c)) continue;  // part of a multibyte character

    // ">" and "<" move the state wherever they stand, in quotes or not; "="
    // only inside a tag: in text it is a character like any other.
    if (c == '>') {
      state = TagState::Outside;
    } else if (c == '<') {
      // A tag that opens in text starts with no quote open: one left open by
      // a ">" inside quotes is over.
      if (state == TagState::Outside) quote = 0;
      state = TagState::Converting;
      // "<?" (an XML declaration, a processing instruction, PHP) and "<%"
      // (server code) are no tags: their bytes stay, as a "!" keeps them.
      if (p + 1 < end && (p[1] == '?' || p[1] == '%')) state = TagState::Outside;
    } else if (c == '=' && state != TagState::Outside) {
      state = TagState::AfterEquals;
    } else if ((c == '"' || c == '\'') && state != TagState::Outside) {
      // A quote opens a quoted stretch, and only the same quote closes it.
      if (quote == 0) {
        quote = static_cast<char>(c);
      } else if (quote == static_cast<char>(c)) {
        quote = 0;
      }
    }

    switch (state) {
      case TagState::Converting:
        if (c == '!') {
          state = TagState::Outside;  // "<!": a declaration or a comment
        } else if (quote == 0) {
          const char mapped = MapAsciiCase(*p, mode);
          changed |= mapped != *p;
          *p = mapped;
        }
        break;
      case TagState::AfterEquals:
        // A blank (0x20 only, not a tab) ends an unquoted value.
        if (c == ' ') state = TagState::Converting;
        break;
      case TagState::Outside:
        break;
    }
  }
  return changed;
}

bool ConvertLineTags(std::span<char> chunk, CaseMode mode) {
  MultibyteCursor plain;
  return ConvertLineTags(chunk, mode, plain);
}

}  // namespace zormin
