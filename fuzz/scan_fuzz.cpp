// The tag-case scan against a plain reading of its rules: one byte at a
// time, with the bytes of multibyte characters worked out beforehand by
// matching the escape sequences and double-byte characters where they stand.
//
// Properties: the scan gives the plain reading's bytes; it changes only ASCII
// letters, to the chosen case, and never a byte of a multibyte character;
// converting to upper case and then to lower case gives what converting to
// lower case gives.

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_text.h"

namespace zormin::fuzz {
namespace {

bool In(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }
bool IsLetter(unsigned char c) { return In(c, 'A', 'Z') || In(c, 'a', 'z'); }

// For each byte of the text: whether it belongs to a multibyte character or
// an escape sequence (and so is never markup nor changed).
std::vector<bool> MultibyteBytes(const std::string& text, Charset charset) {
  std::vector<bool> marked(text.size(), false);
  const auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  if (charset == Charset::ShiftJis) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = at(i);
      if (!(In(c, 0x81, 0x9F) || In(c, 0xE0, 0xFC))) continue;
      marked[i] = true;
      if (i + 1 < text.size() && (In(at(i + 1), 0x40, 0x7E) || In(at(i + 1), 0x80, 0xFC))) marked[++i] = true;
    }
  } else if (charset == Charset::Iso2022Jp) {
    const std::string setBytes = "()*+-./";
    bool g0Multibyte = false, shiftOut = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = at(i);
      if (c == 0x0E || c == 0x0F) {
        shiftOut = c == 0x0E;
        marked[i] = true;
      } else if (c == 0x1B) {
        marked[i] = true;
        const unsigned char a = at(i + 1), b = at(i + 2), f = at(i + 3);
        std::size_t length = 0;  // of the sequence after ESC
        if (a == '$' && (b == '@' || b == 'A' || b == 'B')) {
          g0Multibyte = true;
          length = 2;
        } else if (a == '$' && b != 0 && setBytes.find(static_cast<char>(b)) != std::string::npos && In(f, 0x40, 0x7E)) {
          if (b == '(') g0Multibyte = true;
          length = 3;
        } else if (a != 0 && setBytes.find(static_cast<char>(a)) != std::string::npos && In(b, 0x40, 0x7E)) {
          if (a == '(') g0Multibyte = b == 'I';
          length = 2;
        } else if (a == 'N' || a == 'O') {
          length = In(b, 0x20, 0x7F) ? 2 : 1;  // a single shift and its character
        } else if (a == '$' && i + 2 < text.size() && IsLetter(b)) {
          length = 2;  // ESC $ and a letter that makes no sequence: the letter stays
        } else if (i + 1 < text.size() && IsLetter(a)) {
          length = 1;
        }
        for (std::size_t k = 1; k <= length; ++k) marked[i + k] = true;
        i += length;
      } else {
        marked[i] = g0Multibyte || shiftOut;
      }
    }
  }
  return marked;
}

// The scan's rules, byte by byte, over the text cut as a line buffer cuts it.
std::string Reference(std::string text, CaseMode mode, const std::vector<bool>& marked) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = std::min({lf == std::string::npos ? text.size() : lf + 1, start + 255, text.size()});
    int state = 0;  // 0 outside, 1 converting, 2 after "="
    char quote = 0;  // the quote that opened a quoted stretch in a tag, or 0
    for (std::size_t i = start; i < end; ++i) {
      if (marked[i]) continue;
      char& c = text[i];
      if (c == '>') state = 0;
      if (c == '<') {
        if (state == 0) quote = 0;
        state = 1;
        // "<?" and "<%" open no tag (the byte after is never multibyte).
        if (i + 1 < end && (text[i + 1] == '?' || text[i + 1] == '%')) state = 0;
      }
      if (c == '=' && state != 0) state = 2;
      if ((c == '"' || c == '\'') && state != 0) {
        if (quote == 0) {
          quote = c;
        } else if (quote == c) {
          quote = 0;
        }
      }
      if (state == 1) {
        if (c == '!') {
          state = 0;
        } else if (quote == 0) {
          c = MapAsciiCase(c, mode);
        }
      } else if (state == 2 && c == ' ') {
        state = 1;
      }
    }
    start = end;
  }
  return text;
}

// The scan as the file conversion runs it: chunks of a line, or 255 bytes of
// one, with one cursor for the whole text.
std::string Scan(std::string text, CaseMode mode, Charset charset) {
  MultibyteCursor cursor(charset);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = std::min({lf == std::string::npos ? text.size() : lf + 1, start + 255, text.size()});
    ConvertLineTags({text.data() + start, end - start}, mode, cursor);
    start = end;
  }
  return text;
}

}  // namespace
}  // namespace zormin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zormin;
  using namespace zormin::fuzz;
  const FuzzText input = Split(data, size);
  const std::vector<bool> marked = MultibyteBytes(input.text, input.charset);
  const std::string out = Scan(input.text, input.mode, input.charset);

  FUZZ_CHECK(out == Reference(input.text, input.mode, marked));
  FUZZ_CHECK(out.size() == input.text.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == input.text[i]) continue;
    FUZZ_CHECK(!marked[i]);
    FUZZ_CHECK(out[i] == MapAsciiCase(input.text[i], input.mode));
  }
  const std::string lower = Scan(input.text, CaseMode::Lower, input.charset);
  FUZZ_CHECK(Scan(Scan(input.text, CaseMode::Upper, input.charset), CaseMode::Lower, input.charset) == lower);
  return 0;
}
