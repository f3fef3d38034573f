#include "text/link_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "text/tag_scan.h"
#include "text/text_bytes.h"

namespace zormin {

namespace {

bool IsAsciiAlnum(unsigned char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
bool IsHexDigit(unsigned char c) { return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
unsigned HexValue(unsigned char c) { return IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  for (std::string_view candidate : names) {
    if (EqualsIgnoringAsciiCase(name, candidate)) return true;
  }
  return false;
}

// The attributes whose value names a file. A classid is mostly "clsid:...",
// which its scheme sets apart; the rest name a class file.
constexpr std::array<std::string_view, 16> kLinkAttributes = {
    "href",   "src",  "background", "action", "data",       "codebase", "usemap",  "longdesc",
    "lowsrc", "dynsrc", "cite",     "poster", "formaction", "manifest", "profile", "classid",
};

// The elements whose contents a browser reads as plain text up to their end
// tag: a "<a href" in them is no link. (noscript, noframes and noembed are not
// among them: pages put their links for browsers without scripts or frames
// there, and those links are requested like any other.)
constexpr std::array<std::string_view, 5> kRawTextElements = {"script", "style", "textarea", "title", "xmp"};

// A character reference at the "&" that starts `text`.
struct CharRef {
  enum class Read { NotAReference, Decoded, Unknown };
  Read read = Read::NotAReference;
  // The reference's bytes, ";" included; when Unknown, those a browser might
  // take for one ("&#65" is "A" to it, not "&" and a fragment "#65").
  std::size_t length = 0;
  char32_t value = 0;
};

// Decodes the references whose bytes are known whatever the page: the five
// named ones of the markup (and the capitals a browser takes too) and the
// numeric ones, each ending in ";". Any other "&" followed by a letter, a
// digit or "#" is Unknown: a browser might read a reference there that this
// scan does not know, so the name is not guessed. An "&" followed by anything
// else is a byte of its own, to a browser as to us.
CharRef ReadCharRef(std::string_view text) {
  CharRef ref;
  if (text.size() < 2) return ref;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at(1) == '#') {
    ref.read = CharRef::Read::Unknown;
    std::size_t i = 2;
    const bool hex = i < text.size() && (at(i) == 'x' || at(i) == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    for (; i < text.size() && (hex ? IsHexDigit(at(i)) : IsAsciiDigit(at(i))); ++i) {
      value = value * (hex ? 16 : 10) + HexValue(at(i));
      if (value > 0x10FFFF) value = 0x110000;  // too large whatever follows; kept from overflowing
    }
    ref.length = i < text.size() && at(i) == ';' ? i + 1 : i;
    if (i == digits || i >= text.size() || at(i) != ';') return ref;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return ref;
    ref.read = CharRef::Read::Decoded;
    ref.length = i + 1;
    ref.value = value;
    return ref;
  }
  if (!IsAsciiAlnum(at(1))) return ref;
  ref.read = CharRef::Read::Unknown;
  std::size_t i = 1;
  while (i < text.size() && IsAsciiAlnum(at(i))) ++i;
  ref.length = i < text.size() && at(i) == ';' ? i + 1 : i;
  if (i >= text.size() || at(i) != ';') return ref;
  struct Named {
    std::string_view name;
    char value;
  };
  static constexpr std::array<Named, 9> kNamed{{
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
      {"AMP", '&'}, {"LT", '<'}, {"GT", '>'}, {"QUOT", '"'},
  }};
  const std::string_view name = text.substr(1, i - 1);
  for (const Named& named : kNamed) {
    if (name == named.name) {
      ref.read = CharRef::Read::Decoded;
      ref.length = i + 1;
      ref.value = static_cast<unsigned char>(named.value);
    }
  }
  return ref;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One piece of a value: a byte standing for itself, a byte of a multibyte
// character, a character reference, or an "&" that starts a reference this
// scan does not know.
struct ValueUnit {
  enum class Kind { Plain, Multibyte, Reference, UnknownReference };
  Kind kind = Kind::Plain;
  std::size_t offset = 0;  // in the value
  std::size_t length = 1;
  char32_t value = 0;      // the byte, or the reference's character

  // Whether the unit reads as the one ASCII character `c` to a browser.
  bool Is(char c) const { return (kind == Kind::Plain || kind == Kind::Reference) && value == static_cast<unsigned char>(c); }
  // The blanks and control bytes a browser strips from both ends of a link.
  bool Strippable() const { return (kind == Kind::Plain || kind == Kind::Reference) && value <= 0x20; }
};

// Fills in the path part and kind of `ref`, whose value is `value` at
// `offset` in the page; `cursor` stands where the value starts.
void ReadValue(std::string_view value, std::size_t offset, MultibyteCursor cursor, Encoding encoding,
               LinkReference& ref) {
  ref.valueOffset = offset;
  ref.valueLength = value.size();

  // The units up to the path part's end: the first "?" or "#", or the end of
  // the value. A reference that reads as "?" ends it as well, as it does
  // for a browser, which decodes the value before it reads the link.
  std::vector<ValueUnit> units;
  bool endsAtMark = false;
  for (std::size_t i = 0; i < value.size();) {
    ValueUnit unit;
    unit.offset = i;
    const auto c = static_cast<unsigned char>(value[i]);
    unit.value = c;
    if (cursor.Consume(c)) {
      unit.kind = ValueUnit::Kind::Multibyte;
    } else if (c == '&') {
      // A reference is ASCII after a byte of markup: the cursor takes its
      // bytes as they are.
      const CharRef charRef = ReadCharRef(value.substr(i));
      if (charRef.read == CharRef::Read::Decoded) {
        unit.kind = ValueUnit::Kind::Reference;
        unit.length = charRef.length;
        unit.value = charRef.value;
        // Past ASCII, the character's bytes in the page's encoding would be
        // the name; only UTF-8's are known here.
        if (charRef.value >= 0x80 && encoding != Encoding::Utf8) unit.kind = ValueUnit::Kind::UnknownReference;
      } else if (charRef.read == CharRef::Read::Unknown) {
        unit.kind = ValueUnit::Kind::UnknownReference;
        unit.length = charRef.length;
      }
      for (std::size_t k = 1; k < unit.length; ++k) cursor.Consume(static_cast<unsigned char>(value[i + k]));
    }
    i += unit.length;
    if (unit.Is('?') || unit.Is('#')) {
      endsAtMark = true;
      units.push_back(unit);
      break;
    }
    units.push_back(unit);
  }
  std::size_t first = 0;
  while (first < units.size() && units[first].Strippable()) ++first;
  std::size_t last = units.size();  // one past the path part's last unit
  if (endsAtMark) {
    --last;
  } else {
    while (last > first && units[last - 1].Strippable()) --last;
  }
  if (first > last) first = last;  // a value of blanks and a mark
  ref.pathOffset = offset + (first < units.size() ? units[first].offset : value.size());
  ref.pathLength = last > first ? units[last - 1].offset + units[last - 1].length - units[first].offset : 0;

  const auto unitAt = [&](std::size_t i) -> const ValueUnit* { return first + i < last ? &units[first + i] : nullptr; };
  const auto isSlash = [&](std::size_t i) { return unitAt(i) != nullptr && (unitAt(i)->Is('/') || unitAt(i)->Is('\\')); };

  // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  if (unitAt(0) != nullptr && unitAt(0)->kind != ValueUnit::Kind::Multibyte && unitAt(0)->value < 0x80 &&
      IsAsciiLetter(static_cast<unsigned char>(unitAt(0)->value))) {
    for (std::size_t i = 1; const ValueUnit* unit = unitAt(i); ++i) {
      if (unit->Is(':')) {
        ref.kind = LinkKind::External;
        return;
      }
      const bool schemeByte = unit->kind != ValueUnit::Kind::Multibyte && unit->value < 0x80 &&
                              (IsAsciiAlnum(static_cast<unsigned char>(unit->value)) || unit->value == '+' ||
                               unit->value == '-' || unit->value == '.');
      if (!schemeByte) break;
    }
  }
  if (isSlash(0)) {
    ref.kind = isSlash(1) ? LinkKind::External : LinkKind::Rooted;
    return;
  }
  if (first == last) {
    ref.kind = LinkKind::SamePage;
    return;
  }

  std::string path;
  for (std::size_t i = first; i < last; ++i) {
    const ValueUnit& unit = units[i];
    const ValueUnit* next = i + 1 < last ? &units[i + 1] : nullptr;
    const bool unreadable =
        unit.kind == ValueUnit::Kind::UnknownReference ||
        // ISO-2022-JP: an escape sequence or a byte of a two-byte or kana set.
        (unit.kind == ValueUnit::Kind::Multibyte && encoding == Encoding::Iso2022Jp) ||
        // Server code (<?...?>, <%...%>, <!--#...-->) or a template that fills the value in.
        (unit.kind == ValueUnit::Kind::Plain && unit.value == '<') ||
        (unit.kind == ValueUnit::Kind::Plain && (unit.value == '{' || unit.value == '$') && next != nullptr &&
         next->kind == ValueUnit::Kind::Plain && next->value == '{') ||
        // A backslash of its own (not the second byte of a Shift_JIS
        // character): a browser asks for "/" instead.
        unit.Is('\\') ||
        // A browser drops these from a link; the name would not be the bytes.
        unit.Is('\t') || unit.Is('\n') || unit.Is('\r');
    if (unreadable) {
      ref.kind = LinkKind::Unreadable;
      return;
    }
    if (unit.kind == ValueUnit::Kind::Reference) {
      AppendUtf8(path, unit.value);
    } else {
      path += static_cast<char>(unit.value);
    }
  }
  ref.kind = LinkKind::Local;
  ref.path = std::move(path);
}

// Reads the tags of a page once, byte by byte, through the multibyte cursor:
// one loop over the states of a tag, as a browser reads them.
class LinkScanner {
 public:
  LinkScanner(std::string_view page, Encoding encoding)
      : m_page(page), m_encoding(encoding), m_cursor(CharsetOf(encoding)) {}

  std::vector<LinkReference> Run();

 private:
  enum class State {
    Text,          // between tags
    TagName,       // after "<" and a letter
    BeforeName,    // in a tag, before an attribute
    Name,          // an attribute's name
    AfterName,     // blanks after a name: "=" or the next attribute
    BeforeValue,   // after "="
    DoubleQuoted,  // in a value
    SingleQuoted,
    Unquoted,
    Skip,          // a comment, a declaration, <?...?>, <%...%>, an end tag: up to m_until
    RawText,       // the contents of a script or the like, up to its end tag
  };

  // Takes the byte at m_at: counts the line ends and moves the cursor. True
  // when the byte is markup's, not part of a multibyte character.
  bool Take() {
    const auto c = static_cast<unsigned char>(m_page[m_at]);
    // A line ends at CR, at LF, and at CR LF once.
    if (c == '\r' || (c == '\n' && !(m_at > 0 && m_page[m_at - 1] == '\r'))) ++m_line;
    ++m_at;
    return !m_cursor.Consume(c);
  }
  void Take(std::size_t count) {
    for (; count > 0 && m_at < m_page.size(); --count) Take();
  }
  // Whether the bytes from m_at on begin with `word`. After a byte of markup
  // the ASCII bytes that follow are markup too (no shift came between), so
  // they can be compared as they are.
  bool Ahead(std::string_view word) const { return m_page.substr(m_at).starts_with(word); }

  void SkipTo(std::string_view until) {
    m_state = State::Skip;
    m_until = until;
  }
  void StartName(std::size_t at) {
    m_nameStart = at;
    m_state = State::Name;
  }
  void EndName(std::size_t at) { m_name = m_page.substr(m_nameStart, at - m_nameStart); }
  void StartValue(std::size_t at, State state) {
    m_valueStart = at;
    m_state = state;
  }
  void EndValue(std::size_t at);
  void EndTag();
  void OnMarkup(std::size_t at, unsigned char c);

  std::string_view m_page;
  Encoding m_encoding;
  std::size_t m_at = 0;
  MultibyteCursor m_cursor;
  std::size_t m_line = 1;
  State m_state = State::Text;

  std::string_view m_until;     // what ends a Skip
  std::string_view m_rawText;   // the element whose contents are RawText
  // A "<?" or "<%" skipped up to "?>" or "%>" that never comes ends at the
  // first ">" instead, as a browser reads it: where that skip began.
  struct Resume {
    std::size_t at;
    MultibyteCursor cursor;
    std::size_t line;
  };
  std::optional<Resume> m_resume;

  std::size_t m_tagStart = 0;
  std::string_view m_tag;
  std::size_t m_nameStart = 0;
  std::string_view m_name;
  std::size_t m_valueStart = 0;
  std::size_t m_valueLine = 1;
  MultibyteCursor m_valueCursor;  // where the value starts

  std::vector<LinkReference> m_pending;  // of the tag being read: a tag the page's end cuts makes none
  std::vector<LinkReference> m_found;
};

std::vector<LinkReference> LinkScanner::Run() {
  for (;;) {
    while (m_at < m_page.size()) {
      const std::size_t at = m_at;
      const auto c = static_cast<unsigned char>(m_page[at]);
      // An unquoted value starts with this byte: its state and line are the ones before it.
      if (m_state == State::BeforeValue) {
        m_valueCursor = m_cursor;
        m_valueLine = m_line;
      }
      if (Take()) {
        OnMarkup(at, c);
        continue;
      }
      // A byte of a multibyte character is a byte of text, a name or a value.
      switch (m_state) {
        case State::BeforeName:
        case State::AfterName: StartName(at); break;
        case State::BeforeValue: StartValue(at, State::Unquoted); break;
        default: break;
      }
    }
    if (m_state != State::Skip || !m_resume) break;
    m_at = m_resume->at;
    m_cursor = m_resume->cursor;
    m_line = m_resume->line;
    m_resume.reset();
    m_until = ">";
  }
  return std::move(m_found);
}

void LinkScanner::OnMarkup(std::size_t at, unsigned char c) {
  switch (m_state) {
    case State::Text:
      if (c != '<') break;
      if (Ahead("!--")) {
        Take(3);
        // "<!-->" and "<!--->" are whole (empty) comments.
        if (Ahead(">")) {
          Take(1);
        } else if (Ahead("->")) {
          Take(2);
        } else {
          SkipTo("-->");
        }
      } else if (Ahead("!")) {
        SkipTo(">");  // <!DOCTYPE ...>, <![CDATA[...]]> and the like
      } else if (Ahead("?") || Ahead("%")) {
        // Server code: its own "?>" or "%>" ends it, whatever ">" it holds.
        SkipTo(Ahead("?") ? "?>" : "%>");
        Take(1);
        m_resume = Resume{m_at, m_cursor, m_line};
      } else if (Ahead("/")) {
        // An end tag: whatever it holds makes no reference. "</" and no
        // letter is a bogus comment, also up to ">".
        SkipTo(">");
      } else if (m_at < m_page.size() && IsAsciiLetter(static_cast<unsigned char>(m_page[m_at]))) {
        m_tagStart = m_at;
        m_state = State::TagName;
      }
      // Else a "<" of the text ("a < b").
      break;

    case State::TagName:
      if (IsMarkupBlank(c) || c == '/' || c == '>') {
        m_tag = m_page.substr(m_tagStart, at - m_tagStart);
        if (c == '>') {
          EndTag();
        } else {
          m_state = State::BeforeName;
        }
      }
      break;

    case State::BeforeName:
      if (c == '>') {
        EndTag();
      } else if (!IsMarkupBlank(c) && c != '/') {
        StartName(at);
      }
      break;

    case State::Name:
      if (IsMarkupBlank(c) || c == '/' || c == '>' || c == '=') {
        EndName(at);
        m_state = c == '=' ? State::BeforeValue : c == '/' ? State::BeforeName : State::AfterName;
        if (c == '>') EndTag();
      }
      break;

    case State::AfterName:
      if (c == '=') {
        m_state = State::BeforeValue;
      } else if (c == '>') {
        EndTag();
      } else if (c == '/') {
        m_state = State::BeforeName;
      } else if (!IsMarkupBlank(c)) {
        StartName(at);
      }
      break;

    case State::BeforeValue:
      if (c == '"' || c == '\'') {
        m_valueCursor = m_cursor;
        m_valueLine = m_line;
        StartValue(m_at, c == '"' ? State::DoubleQuoted : State::SingleQuoted);
      } else if (c == '>') {
        EndTag();  // "=" and no value
      } else if (!IsMarkupBlank(c)) {
        StartValue(at, State::Unquoted);
      }
      break;

    case State::DoubleQuoted:
    case State::SingleQuoted:
      if (c == (m_state == State::DoubleQuoted ? '"' : '\'')) {
        EndValue(at);
        m_state = State::BeforeName;
      }
      break;

    case State::Unquoted:
      if (IsMarkupBlank(c)) {
        EndValue(at);
        m_state = State::BeforeName;
      } else if (c == '>') {
        EndValue(at);
        EndTag();
      }
      break;

    case State::Skip:
      if (c == static_cast<unsigned char>(m_until[0]) && m_page.substr(at).starts_with(m_until)) {
        Take(m_until.size() - 1);
        m_state = State::Text;
        m_resume.reset();
      }
      break;

    case State::RawText:
      // Its end tag: "</", the element's name in any case, and a byte that
      // ends a tag name.
      if (c == '<' && Ahead("/") && EqualsIgnoringAsciiCase(m_page.substr(m_at + 1, m_rawText.size()), m_rawText)) {
        const std::size_t after = m_at + 1 + m_rawText.size();
        if (after >= m_page.size() || IsMarkupBlank(static_cast<unsigned char>(m_page[after])) || m_page[after] == '/' ||
            m_page[after] == '>') {
          SkipTo(">");
        }
      }
      break;
  }
}

void LinkScanner::EndValue(std::size_t at) {
  if (!IsOneOf(m_name, kLinkAttributes)) return;
  LinkReference ref;
  ref.tag = std::string(m_tag);
  ref.attribute = std::string(m_name);
  ref.line = m_valueLine;
  ReadValue(m_page.substr(m_valueStart, at - m_valueStart), m_valueStart, m_valueCursor, m_encoding, ref);
  m_pending.push_back(std::move(ref));
}

void LinkScanner::EndTag() {
  for (LinkReference& ref : m_pending) m_found.push_back(std::move(ref));
  m_pending.clear();
  m_state = State::Text;
  for (std::string_view element : kRawTextElements) {
    if (EqualsIgnoringAsciiCase(m_tag, element)) {
      m_rawText = element;
      m_state = State::RawText;
    }
  }
}

// A piece of a raw path part: a byte written as itself, or an escape or a
// reference with the byte or bytes it stands for.
struct PathUnit {
  std::size_t offset = 0;
  std::size_t length = 1;
  std::string decoded;
  bool written = true;  // the byte as itself
};

// The byte the escape "%XY" at `at` of `text` stands for; nothing for an
// escape that is not two hex digits, and for NUL or "/", which no name in a
// path can hold.
std::optional<char> PercentByte(std::string_view text, std::size_t at) {
  if (at + 2 >= text.size() || !IsHexDigit(static_cast<unsigned char>(text[at + 1])) ||
      !IsHexDigit(static_cast<unsigned char>(text[at + 2]))) {
    return std::nullopt;
  }
  const auto byte = static_cast<char>(HexValue(static_cast<unsigned char>(text[at + 1])) * 16 +
                                      HexValue(static_cast<unsigned char>(text[at + 2])));
  if (byte == '\0' || byte == '/') return std::nullopt;
  return byte;
}

// The units of `rawPath` between its "/"s, or nullopt for what cannot be
// rewritten in place (see LinkPathParts).
std::optional<std::vector<std::vector<PathUnit>>> SplitPath(std::string_view rawPath) {
  std::vector<std::vector<PathUnit>> parts(1);
  for (std::size_t i = 0; i < rawPath.size();) {
    const auto c = static_cast<unsigned char>(rawPath[i]);
    PathUnit unit;
    unit.offset = i;
    if (c == '/') {
      parts.emplace_back();
      ++i;
      continue;
    }
    if (c == '&') {
      const CharRef charRef = ReadCharRef(rawPath.substr(i));
      if (charRef.read == CharRef::Read::Unknown) return std::nullopt;
      if (charRef.read == CharRef::Read::Decoded) {
        if (charRef.value == '/' || charRef.value == '%') return std::nullopt;
        unit.length = charRef.length;
        AppendUtf8(unit.decoded, charRef.value);
        unit.written = false;
      }
    } else if (c == '%') {
      const std::optional<char> byte = PercentByte(rawPath, i);
      if (!byte) return std::nullopt;
      unit.length = 3;
      unit.decoded = std::string(1, *byte);
      unit.written = false;
    }
    if (unit.written) unit.decoded = std::string(1, static_cast<char>(c));
    i += unit.length;
    parts.back().push_back(std::move(unit));
  }
  return parts;
}

std::string Decoded(const std::vector<PathUnit>& part) {
  std::string name;
  for (const PathUnit& unit : part) name += unit.decoded;
  return name;
}

// A part of a reference percent-decoded, or nullopt (see ResolveLinkPath).
std::optional<std::string> PercentDecoded(std::string_view part) {
  std::string name;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '%') {
      name += part[i];
      continue;
    }
    const std::optional<char> byte = PercentByte(part, i);
    if (!byte) return std::nullopt;
    name += *byte;
    i += 2;
  }
  return name;
}

}  // namespace

std::vector<LinkReference> FindLinkReferences(std::string_view page, Encoding encoding) {
  if (encoding == Encoding::Auto) {
    CharsetDetector detector;
    detector.Feed(page);
    encoding = detector.Result();
  }
  return LinkScanner(page, encoding).Run();
}

std::optional<std::string> ResolveLinkPath(std::string_view pageFolder, std::string_view referencePath) {
  if (referencePath.empty()) return std::nullopt;
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= pageFolder.size();) {
    const std::size_t slash = std::min(pageFolder.find('/', start), pageFolder.size());
    if (slash > start) parts.emplace_back(pageFolder.substr(start, slash - start));
    start = slash + 1;
  }
  std::string last;
  for (std::size_t start = 0; start <= referencePath.size();) {
    const std::size_t slash = std::min(referencePath.find('/', start), referencePath.size());
    std::optional<std::string> name = PercentDecoded(referencePath.substr(start, slash - start));
    if (!name) return std::nullopt;
    if (*name == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!name->empty() && *name != ".") {
      parts.push_back(*name);
    }
    last = std::move(*name);
    start = slash + 1;
  }
  std::string path;
  for (const std::string& part : parts) {
    if (!path.empty()) path += '/';
    path += part;
  }
  const bool folder = last.empty() || last == "." || last == "..";
  if (folder && !path.empty()) path += '/';
  return path;
}

std::optional<std::vector<std::string>> LinkPathParts(std::string_view rawPath) {
  const auto split = SplitPath(rawPath);
  if (!split) return std::nullopt;
  std::vector<std::string> parts;
  for (const auto& part : *split) parts.push_back(Decoded(part));
  return parts;
}

std::optional<std::string> RewriteLinkPath(std::string_view rawPath, const std::vector<std::string>& newParts) {
  const auto split = SplitPath(rawPath);
  if (!split || split->size() != newParts.size()) return std::nullopt;
  std::string rewritten;
  for (std::size_t p = 0; p < newParts.size(); ++p) {
    const std::vector<PathUnit>& part = (*split)[p];
    const std::string& newName = newParts[p];
    if (!EqualsIgnoringAsciiCase(Decoded(part), newName)) return std::nullopt;
    if (p > 0) rewritten += '/';
    std::size_t k = 0;  // in newName
    for (const PathUnit& unit : part) {
      if (unit.written) {
        rewritten += newName[k];  // the same byte but for the case of a letter
      } else {
        if (newName.compare(k, unit.decoded.size(), unit.decoded) != 0) return std::nullopt;
        rewritten += rawPath.substr(unit.offset, unit.length);
      }
      k += unit.decoded.size();
    }
  }
  return rewritten;
}

}  // namespace zormin
