#pragma once
// The tag-case scan's rules read as plainly as they can be: the whole text at
// hand, each construct found by searching ahead for what ends it, and the
// bytes of multibyte characters worked out beforehand by matching the escape
// sequences and double-byte characters where they stand. The fuzz targets and
// the unit tests hold the scan to it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/case_mode.h"
#include "text/tag_scan.h"

namespace zormin::model {

inline bool In(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }
inline bool IsLetter(unsigned char c) { return In(c, 'A', 'Z') || In(c, 'a', 'z'); }
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// For each byte of the text: whether it belongs to a multibyte character or
// an escape sequence (and so is never markup nor changed).
inline std::vector<bool> MultibyteBytes(const std::string& text, Charset charset) {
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
        // An escape sequence: ESC, intermediate bytes, a final byte. Each
        // byte that still fits a sequence belongs to it; the first that
        // does not is an ordinary byte (a letter right after ESC or ESC $
        // excepted, which could otherwise make one).
        marked[i] = true;
        const auto take = [&](std::size_t k) {
          if (k < text.size()) marked[k] = true;
        };
        const bool isSet = [&] { return at(i + 1) != 0 && setBytes.find(static_cast<char>(at(i + 1))) != std::string::npos; }();
        const unsigned char a = at(i + 1), b = at(i + 2), f = at(i + 3);
        const bool bIsSet = b != 0 && setBytes.find(static_cast<char>(b)) != std::string::npos;
        std::size_t length = 0;  // of the bytes after ESC that belong to it
        if (a == '$') {
          length = 1;
          if (b == '@' || b == 'A' || b == 'B') {
            g0Multibyte = true;
            length = 2;
          } else if (bIsSet) {
            length = 2;
            if (In(f, 0x40, 0x7E)) {
              if (b == '(') g0Multibyte = true;
              length = 3;
            }
          } else if (IsLetter(b)) {
            length = 2;
          }
        } else if (isSet) {
          length = 1;
          if (In(b, 0x40, 0x7E)) {
            if (a == '(') g0Multibyte = b == 'I';
            length = 2;
          }
        } else if (a == 'N' || a == 'O') {
          length = In(b, 0x20, 0x7F) ? 2 : 1;  // a single shift and its character
        } else if (IsLetter(a)) {
          length = 1;
        }
        for (std::size_t k = 1; k <= length; ++k) take(i + k);
        i += length;
      } else {
        marked[i] = g0Multibyte || shiftOut;
      }
    }
  }
  return marked;
}

class Scan {
 public:
  Scan(std::string& text, CaseMode mode, const std::vector<bool>& marked)
      : m_text(text), m_mode(mode), m_marked(marked), m_n(text.size()) {}

  void Run() {
    std::size_t i = 0;
    while (i < m_n) {
      if (!Markup(i, '<')) {
        ++i;
        continue;
      }
      if (Markup(i + 1, '/') && Letter(i + 2)) {
        i = Tag(i + 2, false);
      } else if (Letter(i + 1)) {
        i = Tag(i + 1, true);
      } else if (Markup(i + 1, '/') && Markup(i + 2, '>')) {
        i += 3;
      } else if (Markup(i + 1, '/')) {
        i = After(i + 2, ">");
      } else if (Markup(i + 1, '!') && Markup(i + 2, '-') && Markup(i + 3, '-')) {
        // "<!-->" and "<!--->" are whole comments; else one ends at "-->" or "--!>".
        if (Markup(i + 4, '>')) {
          i += 5;
        } else if (Markup(i + 4, '-') && Markup(i + 5, '>')) {
          i += 6;
        } else {
          const std::size_t a = After(i + 4, "-->"), b = After(i + 4, "--!>");
          i = a < b ? a : b;
        }
      } else if (Markup(i + 1, '!')) {
        i = After(i + 2, ">");
      } else if (Markup(i + 1, '?')) {
        i = After(i + 2, "?>");
      } else if (Markup(i + 1, '%')) {
        i = After(i + 2, "%>");
      } else {
        ++i;
      }
    }
  }

 private:
  bool Markup(std::size_t i, char c) const { return i < m_n && !m_marked[i] && m_text[i] == c; }
  bool Letter(std::size_t i) const { return i < m_n && !m_marked[i] && IsLetter(static_cast<unsigned char>(m_text[i])); }
  bool Blank(std::size_t i) const { return i < m_n && !m_marked[i] && IsBlank(m_text[i]); }
  void Map(std::size_t i) {
    if (!m_marked[i]) m_text[i] = MapAsciiCase(m_text[i], m_mode);
  }

  // Just after the first place from `from` on where `what` stands in bytes of
  // no multibyte character, or the end.
  std::size_t After(std::size_t from, std::string_view what) const {
    for (std::size_t i = from; i + what.size() <= m_n; ++i) {
      bool all = true;
      for (std::size_t k = 0; k < what.size() && all; ++k) all = Markup(i + k, what[k]);
      if (all) return i + what.size();
    }
    return m_n;
  }

  // A tag whose name starts at `i`; returns where the text after it starts.
  std::size_t Tag(std::size_t i, bool start) {
    std::string name;
    for (; i < m_n && !(Blank(i) || Markup(i, '/') || Markup(i, '>')); ++i) {
      name += m_marked[i] ? '\x80' : static_cast<char>(MapAsciiCase(m_text[i], CaseMode::Lower));
      Map(i);
    }
    // The attributes: names converted, values not.
    for (;;) {
      while (Blank(i) || Markup(i, '/')) ++i;
      if (i >= m_n) return m_n;
      if (Markup(i, '>')) break;
      Map(i++);  // a name's first byte may be anything ("=" too)
      for (; i < m_n && !(Blank(i) || Markup(i, '/') || Markup(i, '>') || Markup(i, '=')); ++i) Map(i);
      while (Blank(i)) ++i;
      if (!Markup(i, '=')) continue;
      ++i;
      while (Blank(i)) ++i;
      if (Markup(i, '"') || Markup(i, '\'')) {
        i = After(i + 1, std::string(1, m_text[i]));
      } else {
        while (i < m_n && !(Blank(i) || Markup(i, '>'))) ++i;
      }
    }
    ++i;  // the ">"
    static const std::vector<std::string> raw = {"script", "style",   "textarea", "title",    "xmp",
                                                 "iframe", "noembed", "noframes", "plaintext"};
    bool isRaw = false;
    for (const std::string& r : raw) isRaw |= start && name == r;
    if (!isRaw) return i;
    if (name == "plaintext") return m_n;
    // Its contents are text up to "</name" and a blank, "/" or ">".
    for (; i + name.size() + 2 < m_n; ++i) {
      if (!Markup(i, '<') || !Markup(i + 1, '/')) continue;
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k) {
        same = Letter(i + 2 + k) && MapAsciiCase(m_text[i + 2 + k], CaseMode::Lower) == name[k];
      }
      const std::size_t after = i + 2 + name.size();
      if (same && (Blank(after) || Markup(after, '/') || Markup(after, '>'))) return i;
    }
    return m_n;
  }

  std::string& m_text;
  CaseMode m_mode;
  const std::vector<bool>& m_marked;
  std::size_t m_n;
};

// The text converted by the rules.
inline std::string Convert(std::string text, CaseMode mode, Charset charset) {
  const std::vector<bool> marked = MultibyteBytes(text, charset);
  Scan(text, mode, marked).Run();
  return text;
}

}  // namespace zormin::model
