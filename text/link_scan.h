#pragma once
// The references a page makes to other files: the attribute values inside its
// tags that name a file (href, src and the like), where their bytes lie, and
// the file each one names relative to the page's folder.
//
// A page is read as a browser reads its tags, as the tag-case scan
// (tag_scan.h) reads it: a tag may span lines, a quoted value ends only at
// its own quote, and a tag the end of the page cuts short makes no
// reference. Comments, declarations (<!...>), <?...?> and <%...%> are
// passed over, and so are the contents of the elements whose text is never
// read as tags (script, style, textarea, title, xmp); those elements' own
// attributes (<script src="a.js">) count. The bytes of a double-byte character
// are never markup, quotes or "=".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/charset.h"

namespace zormin {

// What a reference names, as far as the files of one tree go.
enum class LinkKind {
  Local,      // a file of the tree, named from the page's folder
  SamePage,   // an empty path part: only "#anchor" or "?query", or nothing at all
  External,   // a scheme ("http:", "mailto:", "javascript:", "clsid:", "C:") or "//host"
  Rooted,     // "/..." or "\...": from the server's root, which need not be the tree's
  Unreadable, // a name this scan cannot know for sure: see LinkReference::kind
};

struct LinkReference {
  // The value: the bytes between its quotes, or the unquoted value.
  std::size_t valueOffset = 0;
  std::size_t valueLength = 0;
  // Its path part: the raw bytes up to the first "?" or "#", without the
  // blanks (and control bytes) that lead or trail the value. Always inside
  // the value.
  std::size_t pathOffset = 0;
  std::size_t pathLength = 0;
  std::string tag;        // the element's name as written ("A", "img")
  std::string attribute;  // as written ("HREF", "src")
  std::size_t line = 1;   // of the value's first byte; CR LF, LF and CR each end a line
  // Unreadable, rather than Local, when the path part holds:
  //  - a character reference other than &amp; &lt; &gt; &quot; &apos; (and
  //    the capitals AMP LT GT QUOT) and numeric ones ending in ";", or an "&"
  //    followed by a letter, digit or "#" that makes none of them;
  //  - a numeric reference past ASCII in a page that is not UTF-8 (its bytes
  //    in the page's encoding are not known here);
  //  - server code or a template ("<", "{{", "${");
  //  - a backslash standing alone (a browser reads it as "/"), a tab or a line
  //    end (a browser drops them);
  //  - in ISO-2022-JP, characters of a two-byte or kana set (no file name is
  //    written in those bytes).
  LinkKind kind = LinkKind::Local;
  // For a Local reference, the path part with its character references
  // decoded (its percent escapes stay): what ResolveLinkPath takes. The
  // offsets above stay on the raw bytes. Empty for the other kinds.
  std::string path;

  bool local() const { return kind == LinkKind::Local; }
};

// The values of the attributes that name a file (href, src, background,
// action, data, codebase, usemap, longdesc, lowsrc, dynsrc, cite, poster,
// formaction, manifest, profile, classid, in any letter case) in the tags of
// `page`, in the order they stand. Every one comes back, each with its kind:
// a caller that fixes links takes the Local ones, a listing counts the rest.
// A <base href> is reported like any other href: a page that has one
// resolves its links from there, not from its folder.
// Encoding::Auto is decided from the page itself, as a conversion would.
std::vector<LinkReference> FindLinkReferences(std::string_view page, Encoding encoding);

// The file a Local reference names, as a path from the root of the walked
// tree: `pageFolder` is the page's folder from that root ("" for the root,
// "a/b" below it, its parts real names), `referencePath` a reference's `path`.
// Its parts are percent-decoded ("%20" a blank; every other byte is kept as it
// is, for Japanese names are written in the page's own bytes), "." and ".."
// resolved ("%2E" counts as "." too), empty parts ("a//b") dropped.
// A folder (the reference ends in "/", ".", or "..") comes back with a
// trailing "/", the root itself as "": which index page it means is the
// server's to say. Nullopt when ".." climbs above the root, when a part would
// hold a NUL or a "/" (from %00, %2F), or when a "%" is not followed by two
// hexadecimal digits (a server refuses such a request), or when
// `referencePath` is empty.
std::optional<std::string> ResolveLinkPath(std::string_view pageFolder, std::string_view referencePath);

// The parts of a reference's raw path part between its "/"s, each with its
// character references and percent escapes decoded: "A%20b/./&amp;c" gives
// "A b", ".", "&c". Empty parts stay ("a//b" has three). Nullopt for what
// RewriteLinkPath cannot keep: a reference or escape that decodes to "/" or
// NUL, one that decodes to "%", a malformed escape, an unknown reference. A
// numeric reference past ASCII is read as UTF-8: only a UTF-8 page has such
// a Local reference.
std::optional<std::vector<std::string>> LinkPathParts(std::string_view rawPath);

// `rawPath` (a reference's raw path part) with its parts renamed to
// `newParts`, which LinkPathParts gives with some parts changed in ASCII
// letter case only (a part's new name from the folder it names). Only the
// letters written as themselves change case; escapes and references are kept
// as written ("%20" stays "%20", "&amp;" stays "&amp;"). Nullopt when that
// cannot give the new names: a part count or a part that differs in more than
// letter case, a letter that would have to change case inside an escape
// ("%41" for "a"), or a path LinkPathParts refuses.
std::optional<std::string> RewriteLinkPath(std::string_view rawPath, const std::vector<std::string>& newParts);

}  // namespace zormin
