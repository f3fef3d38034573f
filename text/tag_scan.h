#pragma once
// The tag-case scan of one chunk of text (one line, or a piece of a line of at
// most 255 bytes) and the multibyte tracking that keeps it off the bytes of
// double-byte characters.

#include <cstddef>
#include <span>

#include "text/case_mode.h"

namespace zormin {

// How the bytes of a file form characters, as far as the scan cares.
// UTF-8 and EUC-JP are SingleByte here: every byte of their multibyte
// characters is 0x80 or above, which the scan never changes.
enum class Charset { SingleByte, ShiftJis, Iso2022Jp };


// Follows the multibyte characters of a file byte by byte. Its state belongs to
// the file, not to a chunk: a double-byte character or an escape sequence may
// straddle the 255-byte cut, and an ISO-2022-JP shift lasts until shifted back.
class MultibyteCursor {
 public:
  explicit MultibyteCursor(Charset charset = Charset::SingleByte) : m_charset(charset) {}

  // Takes the next byte of the file. True when it belongs to a multibyte
  // character or an escape sequence: such a byte is not markup and keeps its value.
  bool Consume(unsigned char c) {
    switch (m_charset) {
      case Charset::SingleByte: return false;
      case Charset::ShiftJis: return ConsumeShiftJis(c);
      case Charset::Iso2022Jp: return ConsumeIso2022(c);
    }
    return false;
  }

  // Takes bytes that are copied without a scan (script blocks).
  void Skip(std::span<const char> bytes);

  Charset charset() const { return m_charset; }
  // Shift_JIS: the last byte taken opened a double-byte character.
  bool leadPending() const { return m_leadPending; }
  void SetLeadPending(bool pending) { m_leadPending = pending; }

  // Which bytes matter to the scan in its present state (see tag_scan.cpp).
  enum class Marks { Outside, Value, Quoted };

 private:
  friend bool ConvertLineTags(std::span<char> chunk, CaseMode mode, MultibyteCursor& cursor);
  friend class ChunkConverter;

  // The first byte from `p` on that the scan must look at: one of `marks`,
  // or one that matters to this cursor. The bytes before it change nothing,
  // here or in the scan, and count as taken.
  const char* SkipInert(const char* p, const char* end, Marks marks) const;

  // Maps the case of the letters from `p` up to the first byte that stops a
  // run of tag or attribute name ("<", ">", "=", a quote, "!"), or that
  // matters to this cursor, and returns that byte. Sets `changed` when a
  // letter changed.
  char* MapRun(char* p, char* end, CaseMode mode, bool& changed) const;

  bool ConsumeShiftJis(unsigned char c);
  bool ConsumeIso2022(unsigned char c);

  Charset m_charset;
  // Shift_JIS: the previous byte opened a double-byte character.
  bool m_leadPending = false;
  // ISO-2022-JP. How far an escape sequence has come: after ESC, after ESC $,
  // after the byte that names the set to designate (ESC ( and the like), or
  // after both (ESC $ ( and the like); m_escapeSet is that byte.
  enum class Escape : unsigned char { None, Esc, Dollar, Set, DollarSet };
  Escape m_escape = Escape::None;
  unsigned char m_escapeSet = 0;
  bool m_g0Multibyte = false;  // G0 holds a two-byte or kana set (ESC $ B, ESC ( I)
  bool m_shiftOut = false;     // SO: kana stand in for G0 until SI
  bool m_singleShift = false;  // ESC N, ESC O: the next byte is a character of its own
  // Whether the bytes of the text are characters of a Japanese set, not ASCII.
  bool Shifted() const { return m_g0Multibyte || m_shiftOut; }
  // Whether the next byte's meaning depends on the bytes before it.
  bool Pending() const { return m_escape != Escape::None || m_singleShift; }
};

// Rewrites the markup inside tags of one chunk in place to the given case. The
// tag state and the quote flag start afresh for every chunk; the cursor carries
// on. True when some byte changed.
bool ConvertLineTags(std::span<char> chunk, CaseMode mode, MultibyteCursor& cursor);

// The same for text without multibyte characters of concern.
bool ConvertLineTags(std::span<char> chunk, CaseMode mode);

}  // namespace zormin
