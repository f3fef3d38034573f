#include "text/text_convert.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/text_bytes.h"
#include "text/unit_scan.h"

namespace zormin {

namespace {


constexpr std::string_view kScript = "script";

bool IsScriptWord(const char* at) {
  // ASCII letters only: setting bit 5 lower-cases a letter and makes no
  // other byte one of these.
  for (std::size_t i = 0; i < kScript.size(); ++i) {
    if ((at[i] | 0x20) != kScript[i]) return false;
  }
  return true;
}

// Whether the "script" at `at` follows a "<" (an opening) or "</" (a closing).
bool OpensScript(const char* begin, const char* at) { return at - begin >= 1 && at[-1] == '<'; }
bool ClosesScript(const char* begin, const char* at) { return at - begin >= 2 && at[-1] == '/' && at[-2] == '<'; }

#ifdef __SSE2__
// FindScript with 32-byte vectors, from `p` > `begin` on: the first "script"
// tag before `end` (`found`), or else where the places it looked at end.
[[gnu::target("avx2")]] const char* FindScriptAvx2(const char* begin, const char* p, const char* end, bool& found) {
  found = false;
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  const __m256i lt = _mm256_set1_epi8('<'), slash = _mm256_set1_epi8('/');
  const __m256i first = _mm256_set1_epi8('s'), last = _mm256_set1_epi8('t');
  for (; end - p >= 32 + 5; p += 32) {
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
    const __m256i tag = _mm256_or_si256(_mm256_cmpeq_epi8(before, lt), _mm256_cmpeq_epi8(before, slash));
    const __m256i s =
        _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), caseBit), first);
    const __m256i t =
        _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 5)), caseBit), last);
    for (auto both = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(s, t), tag)));
         both != 0; both &= both - 1) {
      const char* const at = p + __builtin_ctz(both);
      if (IsScriptWord(at) && (OpensScript(begin, at) || ClosesScript(begin, at))) {
        found = true;
        return at;
      }
    }
  }
  return p;
}
#endif

// The next "script", in any case, in [p, end) that follows a "<" or "</"
// (bytes from `begin` on), or null.
const char* FindScript(const char* begin, const char* p, const char* end) {
  const auto isTag = [begin](const char* at) {
    return IsScriptWord(at) && (OpensScript(begin, at) || ClosesScript(begin, at));
  };
#ifdef __SSE2__
  if (p == begin && end - p >= static_cast<std::ptrdiff_t>(kScript.size())) {
    if (isTag(p)) return p;
    ++p;
  }
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    bool found = false;
    p = FindScriptAvx2(begin, p, end, found);
    if (found) return p;
  }
  // 16 places at a time: an "s" after a "<" or "/", with a "t" five bytes
  // on, then the rest.
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i first = _mm_set1_epi8('s'), last = _mm_set1_epi8('t');
  const __m128i lt = _mm_set1_epi8('<'), slash = _mm_set1_epi8('/');
  for (; end - p >= 16 + 5; p += 16) {
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    const __m128i tag = _mm_or_si128(_mm_cmpeq_epi8(before, lt), _mm_cmpeq_epi8(before, slash));
    const __m128i s = _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), caseBit), first);
    const __m128i t =
        _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 5)), caseBit), last);
    for (auto both = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(s, t), tag))); both != 0;
         both &= both - 1) {
      const char* const at = p + __builtin_ctz(both);
      if (isTag(at)) return at;
    }
  }
#endif
  for (; end - p >= static_cast<std::ptrdiff_t>(kScript.size()); ++p) {
    if (isTag(p)) return p;
  }
  return nullptr;
}

// The script tags of a chunk: whether it opens a script, closes one, and
// whether a closing follows its last opening (a script on one line).
struct ScriptTags {
  bool opens = false;
  bool closes = false;
  bool closedAfterOpening = false;
  void Add(bool opening) {
    (opening ? opens : closes) = true;
    closedAfterOpening = !opening;
  }
};

// The script tags of `chunk` read with the multibyte characters of an
// ISO-2022-JP text from `cursor` on: a "<" that is half of a kanji opens
// nothing.
ScriptTags ScriptTagsOfShiftedText(std::span<const char> chunk, MultibyteCursor cursor) {
  ScriptTags tags;
  const char* const begin = chunk.data();
  const char* const end = begin + chunk.size();
  for (const char* p = begin; p < end; ++p) {
    if (cursor.Consume(static_cast<unsigned char>(*p)) || *p != '<') continue;
    const char* const word = p + 1 < end && p[1] == '/' ? p + 2 : p + 1;
    if (end - word >= static_cast<std::ptrdiff_t>(kScript.size()) && IsScriptWord(word)) tags.Add(word == p + 1);
  }
  return tags;
}

// Whether some line feed in `text` has no CR before it.
bool HasBareLineFeed(std::span<const char> text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (lf == nullptr) return false;
    if (lf == text.data() || lf[-1] != '\r') return true;
    p = lf + 1;
  }
  return false;
}

}  // namespace

TextConvertReport ConvertHeld(std::span<char> text, CaseMode mode, const TextConvertOptions& options) {
  TextConvertReport report;
  report.encoding = options.encoding;
  if (report.encoding == Encoding::Auto) {
    CharsetDetector detector;
    detector.Feed(text);
    report.encoding = detector.Result();
  }
  ChunkConverter converter(mode, CharsetOf(report.encoding));
  converter.ConvertBlock(text, true);
  report.changed = converter.changed() || (options.lineEnds == LineEnds::CrLf && HasBareLineFeed(text));
  return report;
}

std::size_t ChunkConverter::ConvertBlock(std::span<char> block, bool atEnd) {
  if (m_diverged) return 0;
  char* const data = block.data();
  const std::size_t size = block.size();
  const char* const blockEnd = data + size;
  // Script tags are rare: the block is searched for them once, not every chunk.
  const char* script = FindScript(data, data, blockEnd);
  const bool wordWise = m_scan != Scan::ChunkByChunk && HaveChunkRun();
  const auto vectors = m_scan == Scan::Narrow ? ChunkRunVectors::Narrow : ChunkRunVectors::Widest;
  std::size_t pos = 0;
  while (pos < size) {
    if (wordWise && !m_scriptSkip) {
      // Chunks that no script tag can touch, and whose end is known, go in
      // one run; the rest come one at a time below.
      std::size_t stop = script != nullptr ? static_cast<std::size_t>(script - data) : SIZE_MAX;
      if (!atEnd) stop = std::min(stop, size);
      pos = ConvertChunkRun(block, pos, stop, m_mode, m_cursor, m_changed, m_postponed ? &m_diverged : nullptr, vectors);
      if (pos >= size || m_diverged) break;
    }
    char* const p = data + pos;
    const std::size_t avail = size - pos;
    std::size_t length;
    if (const void* found = std::memchr(p, '\n', std::min(avail, kChunkMax + 1))) {
      // The line ends within reach. A CR right before the line feed is read
      // away with it, so such a line may take one raw byte more.
      const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - p);
      const std::size_t textLength = lf + 1 - ((lf > 0 && p[lf - 1] == '\r') ? 1 : 0);
      length = textLength <= kChunkMax ? lf + 1 : kChunkMax;
    } else if (avail > kChunkMax) {
      length = kChunkMax;  // a long line is cut every 255 bytes
    } else if (atEnd) {
      length = avail;  // the last line, without a line feed
    } else {
      break;  // the chunk's end is not known yet
    }
    const char* const chunkEnd = p + length;
    ScriptTags tags;
    for (; script != nullptr && script < chunkEnd; script = FindScript(data, script + kScript.size(), blockEnd)) {
      // "<script" or "</script" wholly inside this chunk; one cut by the
      // 255-byte limit belongs to neither chunk.
      if (script + kScript.size() > chunkEnd) continue;
      if (OpensScript(p, script)) {
        tags.Add(true);
      } else if (ClosesScript(p, script)) {
        tags.Add(false);
      }
    }
    if ((tags.opens || tags.closes) && m_cursor.charset() == Charset::Iso2022Jp) {
      tags = ScriptTagsOfShiftedText({p, length}, m_cursor);
    }
    if (!ConvertChunk({p, length}, tags.opens, tags.closes, tags.closedAfterOpening)) break;
    pos += length;
  }
  return pos;
}

void ChunkConverter::PostponeEncoding() {
  m_cursor = MultibyteCursor(Charset::ShiftJis);  // follows the double-byte characters all the same
  m_postponed = true;
}

void ChunkConverter::DecideEncoding(Charset charset) {
  const bool leadPending = m_cursor.m_leadPending;
  m_cursor = MultibyteCursor(charset);
  // Where the readings parted no shift had come, so an ISO-2022-JP cursor starts afresh.
  if (charset == Charset::ShiftJis) m_cursor.m_leadPending = leadPending;
  m_postponed = m_diverged = false;
}

bool ChunkConverter::ConvertChunk(std::span<char> chunk, bool opensScript, bool closesScript, bool closedAfterOpening) {
  if (m_postponed) {
    const auto shifts = [](char c) { return c == 0x1B || c == 0x0E || c == 0x0F; };
    if (std::any_of(chunk.begin(), chunk.end(), shifts)) {
      m_diverged = true;
      return false;
    }
    if (!opensScript && !closesScript && !m_scriptSkip) {
      char asShiftJis[kChunkMax + 1], asSingleByte[kChunkMax + 1];  // a chunk holds at most 256 bytes
      std::memcpy(asShiftJis, chunk.data(), chunk.size());
      std::memcpy(asSingleByte, chunk.data(), chunk.size());
      MultibyteCursor cursor = m_cursor;
      const bool changed = ConvertLineTags({asShiftJis, chunk.size()}, m_mode, cursor);
      ConvertLineTags({asSingleByte, chunk.size()}, m_mode);
      if (std::memcmp(asShiftJis, asSingleByte, chunk.size()) != 0) {
        m_diverged = true;
        return false;
      }
      std::memcpy(chunk.data(), asShiftJis, chunk.size());
      m_cursor = cursor;
      m_changed |= changed;
      return true;
    }
  }
  // A chunk that opens or closes a script is copied as it is, whatever else
  // it holds. A script opened and closed within it leaves no block open.
  if (opensScript) {
    m_scriptSkip = !closedAfterOpening;
  } else if (closesScript) {
    m_scriptSkip = false;
  } else if (!m_scriptSkip) {
    m_changed |= ConvertLineTags(chunk, m_mode, m_cursor);
    return true;
  }
  m_cursor.Skip(chunk);
  return true;
}

}  // namespace zormin
