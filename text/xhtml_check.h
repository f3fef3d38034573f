#pragma once
// Whether a page is XHTML: there element and attribute names are lower case
// by definition, and a page given upper-case names is no longer XHTML.

#include <cstddef>
#include <string_view>

namespace zormin {

// How much of the start of a file is looked at for the root element.
inline constexpr std::size_t kXhtmlProbeSize = std::size_t{64} * 1024;

// True when `head` (the start of a page, kXhtmlProbeSize bytes or all of a
// shorter one) opens with an XML declaration (after a UTF-8 byte order mark
// at most), or when its root element, the first after the comments, the
// doctype and processing instructions, declares the XHTML namespace
// (xmlns="http://www.w3.org/1999/xhtml").
bool LooksXhtml(std::string_view head);

}  // namespace zormin
