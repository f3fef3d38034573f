/*
 * Decides from the start of a page whether it is XHTML. LooksXhtml drops a UTF-8 byte order mark
 * and accepts an XML declaration outright. Otherwise it skips comments, doctypes and processing
 * instructions up to the first element tag, and hands the rest of that tag to DeclaresXhtml, which
 * walks its attributes looking for the XHTML namespace.
 */
#include "text/xhtml_check.h"

#include "text/text_bytes.h"

namespace zormin {

namespace {

constexpr std::string_view kXhtmlNamespace = "http://www.w3.org/1999/xhtml";

// Whether `tag`, the rest of a start tag after its name, declares the XHTML
// namespace as the default one.
bool DeclaresXhtml(std::string_view tag) {
  std::size_t at = 0;
  const auto skipSpace = [&] {
    while (at < tag.size() && IsMarkupBlank(tag[at])) ++at;
  };
  for (;;) {
    while (at < tag.size() && (IsMarkupBlank(tag[at]) || tag[at] == '/')) ++at;
    // A '>' ends the tag, so attributes of later elements are never looked at.
    if (at >= tag.size() || tag[at] == '>') return false;
    const std::size_t nameStart = at;
    while (at < tag.size() && !IsMarkupBlank(tag[at]) && tag[at] != '=' && tag[at] != '>' && tag[at] != '/') ++at;
    const std::string_view name = tag.substr(nameStart, at - nameStart);
    skipSpace();
    std::string_view value;
    if (at < tag.size() && tag[at] == '=') {
      ++at;
      skipSpace();
      if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
        const std::size_t close = tag.find(tag[at], at + 1);
        // An unclosed quote means the tag is cut off within the probed bytes, so no declaration is
        // found.
        if (close == std::string_view::npos) return false;
        value = tag.substr(at + 1, close - at - 1);
        at = close + 1;
      } else {
        const std::size_t valueStart = at;
        while (at < tag.size() && !IsMarkupBlank(tag[at]) && tag[at] != '>') ++at;
        value = tag.substr(valueStart, at - valueStart);
      }
    }
    // Only the name ignores case; the value must match exactly, and an attribute without '='
    // compares an empty value.
    if (EqualsIgnoringAsciiCase(name, "xmlns") && value == kXhtmlNamespace) return true;
  }
}

}  // namespace

bool LooksXhtml(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  // The byte after "<?xml" must be blank or '?', so "<?xml-stylesheet" is not taken for a
  // declaration.
  if (head.starts_with("<?xml") && head.size() > 5 && (IsMarkupBlank(head[5]) || head[5] == '?')) return true;
  // The root element: the first tag that is no comment, doctype or
  // processing instruction.
  std::size_t at = 0;
  for (;;) {
    at = head.find('<', at);
    if (at == std::string_view::npos || at + 1 >= head.size()) return false;
    const std::string_view rest = head.substr(at);
    if (rest.starts_with("<!--")) {
      const std::size_t end = head.find("-->", at + 4);
      if (end == std::string_view::npos) return false;
      at = end + 3;
    } else if (rest[1] == '!' || rest[1] == '?') {
      const std::size_t end = head.find('>', at);
      if (end == std::string_view::npos) return false;
      at = end + 1;
    } else if (IsAsciiLetter(rest[1])) {
      std::size_t nameEnd = 1;
      while (nameEnd < rest.size() && !IsMarkupBlank(rest[nameEnd]) && rest[nameEnd] != '>' && rest[nameEnd] != '/') {
        ++nameEnd;
      }
      return DeclaresXhtml(rest.substr(nameEnd));
    } else {
      // A '<' followed by anything else, such as a digit or space, is text, so the search moves
      // on.
      ++at;
    }
  }
}

}  // namespace zormin
