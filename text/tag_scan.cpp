#include "text/tag_scan.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "text/text_bytes.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace zormin {

namespace {
constexpr char kEsc = 0x1B;
constexpr char kShiftOut = 0x0E;  // JIS7 kana on
constexpr char kShiftIn = 0x0F;   // JIS7 kana off

// The elements whose contents are text to their end tag, by index (m_raw).
constexpr std::string_view kRawText[] = {"script", "style",   "textarea", "title",    "xmp",
                                         "iframe", "noembed", "noframes", "plaintext"};
constexpr signed char kPlaintext = 8;

// Which raw-text element `name` (in any case) names, or -1 (the indexes of
// kRawText by length). Most names are told apart by their length and first
// letter alone.
[[gnu::always_inline]] inline signed char RawTextIndex(const char* name, std::size_t length) {
  const auto is = [&](signed char index) {
    const std::string_view raw = kRawText[static_cast<std::size_t>(index)];
    for (std::size_t k = 0; k < length; ++k) {
      if (!IsAsciiLetter(static_cast<unsigned char>(name[k])) || (name[k] | 0x20) != raw[k]) return false;
    }
    return true;
  };
  const char first = static_cast<char>(name[0] | 0x20);
  switch (length) {
    case 3: return first == 'x' && is(4) ? 4 : -1;
    case 5: return first == 's' && is(1) ? 1 : first == 't' && is(3) ? 3 : -1;
    case 6: return first == 's' && is(0) ? 0 : first == 'i' && is(5) ? 5 : -1;
    case 7: return first == 'n' && is(6) ? 6 : -1;
    case 8: return first == 't' && is(2) ? 2 : first == 'n' && is(7) ? 7 : -1;
    case 9: return first == 'p' && is(8) ? 8 : -1;
    default: return -1;
  }
}

// m_dashes in a comment beyond the dashes just before: the "--" of "<!--"
// itself, and those followed by one more "-". Either closes the comment at a
// ">", as two dashes do, but "!" after them is text.
constexpr unsigned char kOpened = 3;
constexpr unsigned char kOpenedDash = 4;

// The case mapping of every byte value.
struct CaseMap {
  char bytes[256];
};
constexpr CaseMap MakeCaseMap(CaseMode mode) {
  CaseMap map{};
  for (int c = 0; c < 256; ++c) map.bytes[c] = MapAsciiCase(static_cast<char>(c), mode);
  return map;
}
constexpr CaseMap kToLower = MakeCaseMap(CaseMode::Lower), kToUpper = MakeCaseMap(CaseMode::Upper);

// The bytes that end a run of a tag's name (blanks, "/", ">") or of an
// attribute's ("=" too). With multibyte text also the bytes the cursor must
// see: 0x80 and above, and the ISO-2022-JP shifts.
struct NameStops {
  bool tag[256];
  bool attribute[256];
};
constexpr NameStops MakeNameStops(bool multibyte) {
  NameStops stops{};
  for (int c = 0; c < 256; ++c) {
    const bool cursor = multibyte && (c >= 0x80 || c == kEsc || c == kShiftOut || c == kShiftIn);
    stops.tag[c] = IsMarkupBlank(static_cast<unsigned char>(c)) || c == '/' || c == '>' || cursor;
    stops.attribute[c] = stops.tag[c] || c == '=';
  }
  return stops;
}
constexpr NameStops kPlainStops = MakeNameStops(false), kMultibyteStops = MakeNameStops(true);

template <char... kSet>
[[gnu::always_inline]] inline bool InSet(char c) {
  return ((c == kSet) || ...);
}

// The first byte in [p, end) that is one of kSet, or `end`: one byte at a
// time, with 16-byte vectors, or with 32-byte ones.
template <char... kSet>
char* FindBytes(char* p, char* end) {
  while (p < end && !InSet<kSet...>(*p)) ++p;
  return p;
}

#ifdef __SSE2__
template <char... kSet>
char* FindNarrow(char* p, char* end) {
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(kSet)))), ...);
    if (const int mask = _mm_movemask_epi8(hit); mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return FindBytes<kSet...>(p, end);
}

template <char... kSet>
[[gnu::target("avx2")]] char* FindWide(char* p, char* end) {
  for (; end - p >= 32; p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i hit = _mm256_setzero_si256();
    ((hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(kSet)))), ...);
    if (const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)); mask != 0) return p + __builtin_ctz(mask);
  }
  return FindNarrow<kSet...>(p, end);
}
#endif

template <char... kSet>
[[gnu::always_inline]] inline char* Find(char* p, char* end, TagScanner::Vectors vectors) {
  if (p < end && InSet<kSet...>(*p)) return p;  // often so in markup
#ifdef __SSE2__
  switch (vectors) {
    case TagScanner::Vectors::Widest: return FindWide<kSet...>(p, end);
    case TagScanner::Vectors::Narrow: return FindNarrow<kSet...>(p, end);
    case TagScanner::Vectors::None: break;
  }
#else
  (void)vectors;
#endif
  return FindBytes<kSet...>(p, end);
}

TagScanner::Vectors Available(TagScanner::Vectors vectors) {
#ifdef __SSE2__
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (vectors == TagScanner::Vectors::Widest && !avx2) return TagScanner::Vectors::Narrow;
  return vectors;
#else
  (void)vectors;
  return TagScanner::Vectors::None;
#endif
}

}  // namespace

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


TagScanner::TagScanner(CaseMode mode, Charset charset, Vectors vectors)
    : m_mode(mode),
      m_cursor(charset),
      m_vectors(Available(vectors)),
      m_units(m_vectors != Vectors::None && HaveUnitVectors()),
      m_unitVectors(m_vectors == Vectors::Widest ? WidestUnitVectors() : UnitVectors::Narrow) {}

void TagScanner::PostponeEncoding() {
  m_cursor = MultibyteCursor(Charset::ShiftJis);  // follows the double-byte characters all the same
  m_postponed = true;
}

void TagScanner::DecideEncoding(Charset charset) {
  const bool leadPending = m_cursor.leadPending();
  m_cursor = MultibyteCursor(charset);
  // Where the readings parted no shift had come, so an ISO-2022-JP cursor
  // starts afresh.
  if (charset == Charset::ShiftJis) m_cursor.SetLeadPending(leadPending);
  m_postponed = m_diverged = false;
}

std::size_t TagScanner::ConvertBlock(std::span<char> block, bool atEnd) {
  if (m_diverged) return 0;
  // Shift_JIS needs its double-byte characters followed only where letters
  // change (in tags); ISO-2022-JP needs its shifts followed everywhere, and so
  // does a text whose encoding is open, to stop at the first one.
  if (m_postponed || m_cursor.charset() == Charset::Iso2022Jp) {
    return Convert<true, true>(block.data(), block.size(), atEnd);
  }
  if (m_cursor.charset() == Charset::ShiftJis) return Convert<true, false>(block.data(), block.size(), atEnd);
  return Convert<false, false>(block.data(), block.size(), atEnd);
}

// The scan of one block, in one loop over the states. The state lives in
// locals while the loop runs (a store of a byte of the text could be to a
// member as far as the compiler can tell), and the members are brought up
// to date around the calls that read them.
//
// With kTrack, a byte in a tag that the multibyte cursor must see (0x80 and
// above, the ISO-2022-JP shifts, any byte while a character or an escape
// sequence is under way) is taken one at a time; the runs of name bytes hold
// only ASCII. With kShifts, the states that pass over bytes take the shifts
// on the way (Seek).
template <bool kTrack, bool kShifts>
std::size_t TagScanner::Convert(char* const data, std::size_t size, bool atEnd) {
  const NameStops& stops = kTrack ? kMultibyteStops : kPlainStops;
  const char* const caseMap = m_mode == CaseMode::Lower ? kToLower.bytes : kToUpper.bytes;
  // Bytes can be looked at in place, without the cursor: no ISO-2022-JP
  // shift can be in force (a text whose encoding is open stops at the first).
  const bool plain = !kShifts || m_postponed;
  State state = m_state;
  char name[sizeof(m_name)];
  std::memcpy(name, m_name, sizeof(name));
  unsigned nameLength = m_nameLength;
  char changed = 0;  // the bits the mapping flipped
  bool stop = false;
  char* p = data;
  char* const end = data + size;
  // Around a call that reads or sets the state in the members.
  const auto call = [&](auto&& function) {
    m_state = state;
    m_nameLength = static_cast<unsigned char>(nameLength);
    p = function();
    state = m_state;
    nameLength = m_nameLength;
  };
  // Maps the byte at `p` and the run of name bytes after it that `stopTable`
  // lets through.
  const auto mapRun = [&](const bool* stopTable) {
    do {
      const char mapped = caseMap[static_cast<unsigned char>(*p)];
      changed |= static_cast<char>(mapped ^ *p);
      *p++ = mapped;
    } while (p < end && !stopTable[static_cast<unsigned char>(*p)]);
  };
  // The unit-wise path takes whole units of 64 bytes from where it is
  // entered, in any state of a tag or of text; it hands what it does not
  // take (comments, raw text, multibyte characters in tags) to the loop
  // below, and takes over again a unit later.
  char* units = m_units && !kShifts ? p : end;
  if (m_units && m_postponed) units = p;
  while (p < end && !stop) {
    if (p >= units) {
      if (end - p >= kUnit + static_cast<std::ptrdiff_t>(kLookahead) && (!kTrack || m_cursor.Settled()) &&
          state != State::Comment && state != State::Declaration && state != State::Block &&
          state != State::RawText) {
        const UnitRun run = Units<kTrack>(p, end, state, name, nameLength, changed);
        p = run.at;
        units = run.handedOver ? p + kUnit : end;
        continue;
      }
      if (end - p < kUnit + static_cast<std::ptrdiff_t>(kLookahead)) units = end;
    }
    const auto c = static_cast<unsigned char>(*p);
    switch (state) {
      case State::Text:
      case State::RawText: {
        if (!(plain && c == '<')) {
          p = Seek<kShifts, '<'>(p, end, stop);
          if (stop || p == end) break;
        }
        if (state == State::Text && plain && end - p >= 2 && IsAsciiLetter(static_cast<unsigned char>(p[1]))) {
          // A start tag, the common case.
          state = State::TagName;
          m_startTag = true;
          nameLength = 0;
          ForgetLead();
          ++p;
          break;
        }
        char* const lt = p;
        if (state == State::Text) {
          call([&] { return OpenAfterLt(lt, end, atEnd, stop); });
        } else {
          call([&] { return CloseRawText(lt, end, atEnd, stop); });
        }
        break;
      }
      case State::Quoted: {
        const char quote = m_quote;
        char* q = p;
        if (plain) {
          // Values are short: a few bytes are looked at one by one first.
          char* const near = end - p > 24 ? p + 24 : end;
          while (q < near && *q != quote && static_cast<unsigned char>(*q) >= 0x20) ++q;
        }
        if (!plain || q == end || *q != quote) {
          q = quote == '"' ? Seek<kShifts, '"'>(q, end, stop) : Seek<kShifts, '\''>(q, end, stop);
          if (stop || q == end) {
            p = q;
            break;
          }
        }
        state = State::AfterQuoted;
        ForgetLead();
        p = q + 1;
        break;
      }
      case State::Unquoted: {
        // Blanks and ">" end a value without quotes; a quote or "=" is part of it.
        char* q = p;
        if (plain) {
          while (q < end && static_cast<unsigned char>(*q) > ' ' && *q != '>') ++q;
        }
        if (!plain || q == end || !(*q == '>' || IsMarkupBlank(static_cast<unsigned char>(*q)))) {
          q = Seek<kShifts, ' ', '\t', '\n', '\f', '\r', '>'>(q, end, stop);
          if (stop || q == end) {
            p = q;
            break;
          }
        }
        if (*q == '>') {
          state = EndTag();
        } else {
          state = State::BeforeName;
          ForgetLead();
        }
        p = q + 1;
        break;
      }
      case State::Comment: {
        char* const q = Seek<kShifts, '-', '!', '>'>(p, end, stop);
        if (q != p) {  // other bytes came between
          m_dashes = 0;
          m_bang = false;
        }
        p = q;
        if (stop || q == end) break;
        if (*q == '-') {
          m_dashes = m_bang || m_dashes == 0 ? 1 : m_dashes == kOpened ? kOpenedDash : 2;
          m_bang = false;
        } else if (*q == '!') {
          // "--!>" closes a comment too; "<!--!>" does not.
          m_bang = m_dashes == 2 && !m_bang;
          if (!m_bang) m_dashes = 0;
        } else if (m_dashes >= 2) {  // "-->", "--!>", and "<!-->", "<!--->" as browsers read them
          state = State::Text;
        } else {
          m_dashes = 0;
        }
        ++p;
        break;
      }
      case State::Declaration: {
        p = Seek<kShifts, '>'>(p, end, stop);
        if (stop || p == end) break;
        state = State::Text;
        ++p;
        break;
      }
      case State::Block: {
        // m_bang: the "?" or "%" of the block's end came just before.
        char* const q = m_blockEnd == '?' ? Seek<kShifts, '?', '>'>(p, end, stop) : Seek<kShifts, '%', '>'>(p, end, stop);
        if (q != p) m_bang = false;
        p = q;
        if (stop || q == end) break;
        if (*q != '>') {
          m_bang = true;
        } else if (m_bang) {
          state = State::Text;
        }
        ++p;
        break;
      }
      case State::TagName:
      case State::BeforeName:
      case State::AttrName:
      case State::AfterName:
      case State::BeforeValue:
      case State::AfterQuoted:
        if constexpr (kTrack) {
          if (c >= 0x80 || c == kEsc || c == kShiftOut || c == kShiftIn || !m_cursor.Settled()) {
            if (m_postponed && (c == kEsc || c == kShiftOut || c == kShiftIn ||
                                (m_cursor.leadPending() && IsShiftJisTrail(c) && caseMap[c] != *p))) {
              // Shift_JIS would keep this letter as the second byte of a
              // character, single-byte text would convert it; or a shift came.
              m_diverged = stop = true;
              break;
            }
            if (m_cursor.Consume(c)) {
              // A byte of a character: part of a name (that of no raw-text
              // element), or the start of one, or of a value.
              ++p;
              if (state == State::TagName) {
                nameLength = sizeof(m_name) + 1;
              } else {
                state = state == State::BeforeValue ? State::Unquoted : State::AttrName;
              }
              break;
            }
          }
        }
        switch (state) {
          case State::TagName:
            if (IsMarkupBlank(c) || c == '/' || c == '>') {
              m_raw = RawTextElement(name, nameLength);
              ++p;
              state = c == '>' ? EndTag() : State::BeforeName;
            } else {
              // The name is kept, lower-cased, as far as a raw-text
              // element's goes.
              do {
                const auto b = static_cast<unsigned char>(*p);
                if (nameLength < sizeof(name)) name[nameLength] = kToLower.bytes[b];
                nameLength += nameLength <= sizeof(name) ? 1 : 0;
                const char mapped = caseMap[b];
                changed |= static_cast<char>(mapped ^ *p);
                *p++ = mapped;
              } while (p < end && !stops.tag[static_cast<unsigned char>(*p)]);
            }
            break;
          case State::AttrName:
            if (IsMarkupBlank(c)) {
              state = State::AfterName;
            } else if (c == '/') {
              state = State::BeforeName;
            } else if (c == '=') {
              state = State::BeforeValue;
            } else if (c == '>') {
              state = EndTag();
            } else {
              mapRun(stops.attribute);
              break;
            }
            ++p;
            break;
          case State::BeforeValue:
            ++p;
            if (IsMarkupBlank(c)) break;
            if (c == '"' || c == '\'') {
              m_quote = static_cast<char>(c);
              state = State::Quoted;
            } else if (c == '>') {
              state = EndTag();
            } else {
              state = State::Unquoted;
            }
            break;
          default:  // before a name, after one, after a quoted value
            if (IsMarkupBlank(c) || c == '/') {
              // "/" goes back to before a name; a blank after a name or a
              // quoted value waits for "=" or the next name.
              if (state != State::AfterName || c == '/') state = State::BeforeName;
              ++p;
            } else if (c == '>') {
              ++p;
              state = EndTag();
            } else if (c == '=' && state == State::AfterName) {
              state = State::BeforeValue;
              ++p;
            } else {
              // A name starts here, whatever the byte ("=" included before a
              // name, or right after a closing quote).
              state = State::AttrName;
              mapRun(stops.attribute);
            }
            break;
        }
        break;
    }
  }
  m_state = state;
  std::memcpy(m_name, name, sizeof(name));
  m_nameLength = static_cast<unsigned char>(nameLength);
  m_changed |= changed != 0;
  return static_cast<std::size_t>(p - data);
}

// The unit-wise path: the states of a tag and of text followed from one
// marked byte to the next through the masks of a unit (unit_masks.h), and
// the letters of the names between them flipped together. It stops where
// fewer than a unit and kLookahead bytes are left, and hands over to the
// byte-wise loop at a "<" that opens no tag or end tag ("<!", "<?", "<%",
// "</" and no letter), after the start tag of a raw-text element, and with
// kTrack at a byte of 0x80 or above in a tag; while the encoding is open, at
// a unit that holds a shift of ISO-2022-JP.
template <bool kTrack>
TagScanner::UnitRun TagScanner::Units(char* const p, char* const end, State& state, char* const name,
                                      unsigned& nameLength, char& changed) {
  constexpr std::ptrdiff_t kNeed = kUnit + static_cast<std::ptrdiff_t>(kLookahead);
  if (end - p < kNeed) return UnitRun{p, false};
  char* u = p;
  int i = 0;  // the first byte of the unit at `u` not yet taken (may pass 64)
  int k = 0;  // the marked byte a state's run ends at
  UnitMasks m;
  std::uint64_t flips = 0;
  std::uint64_t inTagHigh = 0;  // with kTrack, the bytes of 0x80 and above, which end a tag's run
  const auto from = [&i](std::uint64_t mask) { return mask & (~std::uint64_t{0} << i); };
  const auto first = [](std::uint64_t mask) { return mask == 0 ? kUnit : __builtin_ctzll(mask); };
  const auto span = [](int a, int b) {  // bits a to b - 1, 0 <= a <= b <= 64
    const std::uint64_t below = b >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b) - 1;
    return below & (~std::uint64_t{0} << a);
  };
  const auto highAt = [&inTagHigh](int at) { return kTrack && inTagHigh != 0 && ((inTagHigh >> at) & 1) != 0; };
  const auto handOver = [&](State at, int position) {
    state = at;
    if (flips != 0) {
      FlipUnit(u, flips, m_unitVectors);
      changed |= 0x20;
    }
    return UnitRun{u + position, true};
  };

  // Each state is a label; a run that reaches the end of the unit saves its
  // state and goes on with the next unit from there.
classify:
  flips = 0;
  ClassifyUnit(u, m_mode, m_unitVectors, m);
  if (m_postponed && m.shift != 0) return handOver(state, i);
  if constexpr (kTrack) inTagHigh = m.high;
  switch (state) {
    case State::Text: goto text;
    case State::TagName: goto tagName;
    case State::BeforeName: goto beforeName;
    case State::AttrName: goto attrName;
    case State::AfterName: goto afterName;
    case State::BeforeValue: goto beforeValue;
    case State::Quoted: goto quoted;
    case State::Unquoted: goto unquoted;
    case State::AfterQuoted: goto afterQuoted;
    default: return handOver(state, i);
  }

unitEnd:
  if (flips != 0) {
    FlipUnit(u, flips, m_unitVectors);
    changed |= 0x20;
  }
  u += kUnit;
  i -= kUnit;
  if (end - u < kNeed) return UnitRun{u + i, false};
  goto classify;

text:
  if (i >= kUnit) {
    state = State::Text;
    goto unitEnd;
  }
  k = first(from(m.lt));
  if (k == kUnit) {
    i = kUnit;
    state = State::Text;
    goto unitEnd;
  }
  {
    const auto c1 = static_cast<unsigned char>(u[k + 1]);
    if (IsAsciiLetter(c1)) {
      m_startTag = true;
      i = k + 1;
    } else if (c1 == '/' && IsAsciiLetter(static_cast<unsigned char>(u[k + 2]))) {
      m_startTag = false;
      i = k + 2;
    } else if (c1 == '!' || c1 == '?' || c1 == '%' || c1 == '/') {
      return handOver(State::Text, k);
    } else {
      i = k + 1;
      goto text;
    }
  }
  nameLength = 0;
  goto tagName;

tagName:
  if (i >= kUnit) {
    state = State::TagName;
    goto unitEnd;
  }
  k = first(from(m.blank | m.slash | m.gt | inTagHigh));
  flips |= m.letter & span(i, k);
  if (k == kUnit || nameLength != 0) {
    // A name over two units is kept, lower-cased, as the byte-wise loop
    // keeps names.
    for (int b = i; b < k && nameLength <= sizeof(m_name); ++b, ++nameLength) {
      if (nameLength < sizeof(m_name)) name[nameLength] = kToLower.bytes[static_cast<unsigned char>(u[b])];
    }
  }
  if (k == kUnit) {
    i = kUnit;
    state = State::TagName;
    goto unitEnd;
  }
  if (highAt(k)) return handOver(State::TagName, k);
  m_raw = !m_startTag ? -1
          : nameLength != 0 ? RawTextIndex(name, nameLength)
                            : RawTextIndex(u + i, static_cast<std::size_t>(k - i));
  nameLength = 0;
  i = k + 1;
  if (u[k] == '>') goto tagEnd;
  goto beforeName;

tagEnd:
  if (m_raw >= 0 && m_startTag) return handOver(State::RawText, i);
  m_raw = -1;
  goto text;

beforeName:
  if (i >= kUnit) {
    state = State::BeforeName;
    goto unitEnd;
  }
  k = first(from(~(m.blank | m.slash)));
  if (k == kUnit) {
    i = kUnit;
    state = State::BeforeName;
    goto unitEnd;
  }
  goto nameOrEnd;

afterName:
  if (i >= kUnit) {
    state = State::AfterName;
    goto unitEnd;
  }
  k = first(from(~(m.blank | m.slash)));
  if ((m.slash & span(i, k)) != 0) {  // "/" goes back to before a name
    if (k == kUnit) {
      i = kUnit;
      state = State::BeforeName;
      goto unitEnd;
    }
    goto nameOrEnd;
  }
  if (k == kUnit) {
    i = kUnit;
    state = State::AfterName;
    goto unitEnd;
  }
  if (u[k] == '=') {
    i = k + 1;
    goto beforeValue;
  }
  goto nameOrEnd;

afterQuoted:
  if (i >= kUnit) {
    state = State::AfterQuoted;
    goto unitEnd;
  }
  k = first(from(~(m.blank | m.slash)));
  if (k == kUnit) {
    state = k > i ? State::BeforeName : State::AfterQuoted;
    i = kUnit;
    goto unitEnd;
  }
  goto nameOrEnd;

nameOrEnd:  // byte k, no blank and no "/", ends the tag or starts a name
  if (highAt(k)) return handOver(State::BeforeName, k);
  i = k + 1;
  if (u[k] == '>') goto tagEnd;
  flips |= m.letter & (std::uint64_t{1} << k);  // whatever the byte, "=" included
  goto attrName;

attrName:
  if (i >= kUnit) {
    state = State::AttrName;
    goto unitEnd;
  }
  k = first(from(m.blank | m.slash | m.eq | m.gt | inTagHigh));
  flips |= m.letter & span(i, k);
  if (k == kUnit) {
    i = kUnit;
    state = State::AttrName;
    goto unitEnd;
  }
  if (highAt(k)) return handOver(State::AttrName, k);
  i = k + 1;
  switch (u[k]) {
    case '=': goto beforeValue;
    case '>': goto tagEnd;
    case '/': goto beforeName;
    default: goto afterName;
  }

beforeValue:
  if (i >= kUnit) {
    state = State::BeforeValue;
    goto unitEnd;
  }
  k = first(from(~m.blank));
  if (k == kUnit) {
    i = kUnit;
    state = State::BeforeValue;
    goto unitEnd;
  }
  if (highAt(k)) return handOver(State::BeforeValue, k);
  i = k + 1;
  switch (u[k]) {
    case '"':
    case '\'':
      m_quote = u[k];
      goto quoted;
    case '>': goto tagEnd;
    default: goto unquoted;
  }

quoted:
  if (i >= kUnit) {
    state = State::Quoted;
    goto unitEnd;
  }
  k = first(from(m_quote == '"' ? m.dq : m.sq));
  if (k == kUnit) {
    i = kUnit;
    state = State::Quoted;
    goto unitEnd;
  }
  i = k + 1;
  goto afterQuoted;

unquoted:
  if (i >= kUnit) {
    state = State::Unquoted;
    goto unitEnd;
  }
  k = first(from(m.blank | m.gt));
  if (k == kUnit) {
    i = kUnit;
    state = State::Unquoted;
    goto unitEnd;
  }
  i = k + 1;
  if (u[k] == '>') goto tagEnd;
  goto beforeName;
}

// The first byte from `p` on that is one of kSet and is markup, or `end`.
// With kShifts, the ISO-2022-JP shifts on the way are taken (the bytes of
// shifted text are characters, never markup), or, while the encoding is
// open, the scan stops at the first of them. The cursor has taken every
// byte before the one returned, and that byte too where it mattered.
template <bool kShifts, char... kSet>
[[gnu::always_inline]] inline char* TagScanner::Seek(char* p, char* end, bool& stop) {
  if constexpr (!kShifts) {
    return Find<kSet...>(p, end, m_vectors);
  } else {
    for (;;) {
      if (m_cursor.charset() == Charset::Iso2022Jp) {
        while (p < end && (m_cursor.Pending() || m_cursor.Shifted())) {
          if (!m_cursor.Pending()) {
            p = Find<kEsc, kShiftOut, kShiftIn>(p, end, m_vectors);
            if (p == end) return end;
          }
          if (!m_cursor.Consume(static_cast<unsigned char>(*p)) && InSet<kSet...>(*p)) return p;
          ++p;
        }
        if (p == end) return end;
      }
      char* const q = Find<kSet..., kEsc, kShiftOut, kShiftIn>(p, end, m_vectors);
      if (q == end || InSet<kSet...>(*q)) return q;
      if (m_postponed) {
        m_diverged = stop = true;
        return q;
      }
      m_cursor.Consume(static_cast<unsigned char>(*q));
      p = q + 1;
    }
  }
}

// `lt` is a "<" in text. Returns where the scan goes on, having set the
// state to what the "<" opens; or, with `stop`, `lt` itself when the block
// ends before the bytes that tell.
char* TagScanner::OpenAfterLt(char* const lt, char* const end, bool atEnd, bool& stop) {
  char* const q = lt + 1;
  const auto ends = [&](std::ptrdiff_t need) {
    if (end - q >= need || atEnd) return false;
    stop = true;
    return true;
  };
  if (ends(1)) return lt;
  if (q == end) return end;
  if (IsAsciiLetter(static_cast<unsigned char>(*q))) {
    EnterTag(true);
    return q;
  }
  switch (*q) {
    case '/':
      if (ends(2)) return lt;
      if (q + 1 == end) return end;
      if (IsAsciiLetter(static_cast<unsigned char>(q[1]))) {
        EnterTag(false);
        return q + 1;
      }
      if (q[1] == '>') return q + 2;  // "</>" is nothing
      m_state = State::Declaration;  // a bogus comment, to ">"
      return q + 1;
    case '!':
      if ((end - q < 2 || q[1] == '-') && ends(3)) return lt;
      if (end - q >= 3 && q[1] == '-' && q[2] == '-') {
        m_state = State::Comment;
        m_dashes = kOpened;
        m_bang = false;
        return q + 3;
      }
      m_state = State::Declaration;
      return q + 1;
    case '?':
    case '%':
      m_state = State::Block;
      m_blockEnd = *q;
      m_bang = false;
      return q + 1;
    default:
      return q;  // text, and the byte after it is text too (or another "<")
  }
}

// `lt` is a "<" in the contents of a raw-text element: whether it opens the
// element's end tag, as OpenAfterLt.
char* TagScanner::CloseRawText(char* const lt, char* const end, bool atEnd, bool& stop) {
  if (m_raw == kPlaintext) return end;  // nothing ends it
  const std::string_view name = kRawText[static_cast<std::size_t>(m_raw)];
  const std::size_t length = 2 + name.size() + 1;  // "</", the name, a blank, "/" or ">"
  const std::size_t have = std::min(length, static_cast<std::size_t>(end - lt));
  for (std::size_t i = 1; i < have; ++i) {
    const auto c = static_cast<unsigned char>(lt[i]);
    const bool fits = i == 1 ? c == '/' : i < length - 1 ? (c | 0x20) == name[i - 2] && IsAsciiLetter(c)
                                                        : IsMarkupBlank(c) || c == '/' || c == '>';
    if (!fits) return lt + 1;
  }
  if (have < length) {
    if (atEnd) return end;
    stop = true;
    return lt;
  }
  EnterTag(false);
  return lt + 2;
}

void TagScanner::EnterTag(bool startTag) {
  m_state = State::TagName;
  m_startTag = startTag;
  m_nameLength = 0;
  ForgetLead();
}

void TagScanner::ForgetLead() {
  // The byte before was markup, which no double-byte character holds.
  if (m_cursor.charset() == Charset::ShiftJis) m_cursor.SetLeadPending(false);
}

signed char TagScanner::RawTextElement(const char* name, unsigned length) const {
  return m_startTag ? RawTextIndex(name, length) : -1;
}

TagScanner::State TagScanner::EndTag() {
  if (m_raw < 0) return State::Text;
  return State::RawText;
}

bool ConvertLineTags(std::span<char> text, CaseMode mode, Charset charset) {
  TagScanner scanner(mode, charset);
  scanner.ConvertBlock(text, true);
  return scanner.changed();
}

}  // namespace zormin
