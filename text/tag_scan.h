#pragma once
// The tag-case scan: a text's markup read as a browser's tokenizer reads it,
// its element and attribute names put in one case, every other byte left as
// it is. The scan's state goes on from one block of a text to the next and
// from one line to the next: a tag continued on the next line, or longer than
// any buffer, is converted whole.
//
// The rules, byte by byte:
// - "<" opens a tag only before an ASCII letter, or before "/" and a letter.
//   "<!--" opens a comment that only "-->" (or "--!>") closes; "<!" opens a
//   declaration, and "</" before anything but a letter a bogus comment, each
//   closed by the next ">"; "<?" opens a block that "?>" closes, "<%" one that
//   "%>" closes. Any other "<" is text. Nothing in a comment, declaration or
//   block changes.
// - In a tag, the element name and the attribute names are converted;
//   attribute values are not. A value in quotes ends only at its own closing
//   quote: a ">" inside it does not end the tag.
// - The contents of script, style, textarea, title, xmp, iframe, noembed,
//   noframes and plaintext are text up to the end tag of the same name (any
//   case; plaintext has none), as a browser reads them.
// - Only ASCII letters change, and never a byte of a multibyte character.

#include <cstddef>
#include <span>

#include "text/case_mode.h"
#include "text/unit_masks.h"

namespace zormin {

// How the bytes of a file form characters, as far as the scan cares.
// UTF-8 and EUC-JP are SingleByte here: every byte of their multibyte
// characters is 0x80 or above, which the scan never changes.
enum class Charset { SingleByte, ShiftJis, Iso2022Jp };

// Follows the multibyte characters of a text byte by byte: a double-byte
// character or an escape sequence may straddle two blocks, and an
// ISO-2022-JP shift lasts until shifted back.
class MultibyteCursor {
 public:
  explicit MultibyteCursor(Charset charset = Charset::SingleByte) : m_charset(charset) {}

  // Takes the next byte of the file. True when it belongs to a multibyte
  // character or an escape sequence: such a byte is not markup and keeps its value.
  bool Consume(unsigned char c) {
    bool part = false;
    switch (m_charset) {
      case Charset::SingleByte: return false;
      case Charset::ShiftJis: part = ConsumeShiftJis(c); break;
      case Charset::Iso2022Jp: part = ConsumeIso2022(c); break;
    }
    m_settled = !m_leadPending && !Pending() && !Shifted();
    return part;
  }

  Charset charset() const { return m_charset; }
  // Shift_JIS: the last byte taken opened a double-byte character.
  bool leadPending() const { return m_leadPending; }
  void SetLeadPending(bool pending) {
    m_leadPending = pending;
    m_settled = !m_leadPending && !Pending() && !Shifted();
  }

  // ISO-2022-JP: the bytes of the text are characters of a Japanese set,
  // not ASCII, until the next shift.
  bool Shifted() const { return m_g0Multibyte || m_shiftOut; }
  // ISO-2022-JP: the next byte's meaning depends on the bytes before it.
  bool Pending() const { return m_escape != Escape::None || m_singleShift; }
  // No character or escape sequence is under way, and no shift is in force:
  // an ASCII byte other than ESC, SO and SI is that character.
  bool Settled() const { return m_settled; }

 private:
  bool ConsumeShiftJis(unsigned char c);
  bool ConsumeIso2022(unsigned char c);

  Charset m_charset;
  // Shift_JIS: the previous byte opened a double-byte character.
  bool m_leadPending = false;
  bool m_settled = true;  // Settled(), kept up to date as bytes are taken
  // ISO-2022-JP. How far an escape sequence has come: after ESC, after ESC $,
  // after the byte that names the set to designate (ESC ( and the like), or
  // after both (ESC $ ( and the like); m_escapeSet is that byte.
  enum class Escape : unsigned char { None, Esc, Dollar, Set, DollarSet };
  Escape m_escape = Escape::None;
  unsigned char m_escapeSet = 0;
  bool m_g0Multibyte = false;  // G0 holds a two-byte or kana set (ESC $ B, ESC ( I)
  bool m_shiftOut = false;     // SO: kana stand in for G0 until SI
  bool m_singleShift = false;  // ESC N, ESC O: the next byte is a character of its own
};

// The tag-case scan of one text, handed over in consecutive blocks.
class TagScanner {
 public:
  // How the scan passes over the bytes that change nothing: with the widest
  // vectors the processor has, with 16-byte ones, or one byte at a time. All
  // three give the same bytes; the choice is there to compare them.
  enum class Vectors { Widest, Narrow, None };

  // The most bytes the scan may need to see past a "<" to know what it opens
  // ("</noframes" and the byte after it).
  static constexpr std::size_t kLookahead = 16;

  TagScanner(CaseMode mode, Charset charset, Vectors vectors = Vectors::Widest);

  // Converts `block` in place from its start and returns how many bytes it
  // took. With `atEnd` (the text ends with the block) it takes them all.
  // Without, it may stop at a "<" less than kLookahead bytes before the
  // block's end, whose meaning depends on the bytes after it: the rest must
  // come again at the start of the next block, followed by more of the text.
  std::size_t ConvertBlock(std::span<char> block, bool atEnd);

  // Whether the scan changed some byte so far.
  bool changed() const { return m_changed; }

  // Before anything is converted, for text whose encoding is still to be
  // decided: the scan goes on only as long as reading the text as Shift_JIS,
  // as single-byte text (UTF-8, EUC-JP) and as ISO-2022-JP gives the same
  // bytes, which for most text is to its end. ConvertBlock stops before the
  // first byte where the readings part (an ESC, SO or SI, or a letter to
  // convert that Shift_JIS reads as the second byte of a character), and
  // diverged() says so; DecideEncoding then lets it go on from there.
  void PostponeEncoding();
  bool diverged() const { return m_diverged; }
  void DecideEncoding(Charset charset);

 private:
  enum class State : unsigned char {
    Text,         // outside markup
    TagName,      // the element name of a start or end tag
    BeforeName,   // in a tag, before an attribute name
    AttrName,     // an attribute name
    AfterName,    // after an attribute name: "=", or another name
    BeforeValue,  // after "="
    Quoted,       // a value in quotes (m_quote)
    Unquoted,     // a value without quotes
    AfterQuoted,  // right after a quoted value
    Comment,      // "<!--" up to "-->"
    Declaration,  // "<!" or "</" and no letter, up to ">"
    Block,        // "<?" up to "?>", "<%" up to "%>" (m_blockEnd)
    RawText,      // the contents of a raw-text element (m_raw)
  };
  // How the bytes after a "<" were read: what they open, or that the block
  // ends before they tell.
  enum class Opened { Text, Tag, More };

  template <bool kTrack, bool kShifts>
  std::size_t Convert(char* data, std::size_t size, bool atEnd);
  template <bool kShifts, char... kSet>
  char* Seek(char* p, char* end, bool& stop);
  // Where the unit-wise path stopped: at the end of its last whole unit, or
  // where it handed over to the byte-wise loop.
  struct UnitRun {
    char* at;
    bool handedOver;
  };
  template <bool kTrack>
  UnitRun Units(char* p, char* end, State& state, char* name, unsigned& nameLength, char& changed);
  char* OpenAfterLt(char* lt, char* end, bool atEnd, bool& stop);
  char* CloseRawText(char* lt, char* end, bool atEnd, bool& stop);
  void EnterTag(bool startTag);
  // Which raw-text element a start tag's name (lower-cased) opens, or -1.
  signed char RawTextElement(const char* name, unsigned length) const;
  // The state after the ">" that ends the tag in hand.
  State EndTag();
  void ForgetLead();

  CaseMode m_mode;
  MultibyteCursor m_cursor;
  Vectors m_vectors;
  bool m_units;  // the unit-wise path is taken where it can be
  UnitVectors m_unitVectors;
  State m_state = State::Text;
  bool m_startTag = false;
  // The element name of a start tag, lower-cased, as far as a raw-text
  // element's name goes; m_nameLength counts past it.
  char m_name[10] = {};
  unsigned char m_nameLength = 0;
  signed char m_raw = -1;  // the raw-text element whose contents these are
  char m_quote = 0;
  char m_blockEnd = 0;
  // Comment: the dashes just before (up to 2, or the opening's: see
  // tag_scan.cpp), and whether "--!" came just before. Block: whether its
  // end's first byte ("?" or "%") came just before.
  unsigned char m_dashes = 0;
  bool m_bang = false;
  bool m_postponed = false;
  bool m_diverged = false;
  bool m_changed = false;
};

// Converts a whole text held in memory, in place, from a fresh state. True
// when some byte changed.
bool ConvertLineTags(std::span<char> text, CaseMode mode, Charset charset = Charset::SingleByte);

}  // namespace zormin
