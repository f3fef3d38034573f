// The references a page makes to other files: where the scan finds them, what
// file each names, and the rewriting of a path's letter case.

#include "text/link_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zormin {
namespace {

const char* KindName(LinkKind kind) {
  switch (kind) {
    case LinkKind::Local: return "local";
    case LinkKind::SamePage: return "same-page";
    case LinkKind::External: return "external";
    case LinkKind::Rooted: return "rooted";
    case LinkKind::Unreadable: return "unreadable";
  }
  return "?";
}

// A reference as "attribute line kind [raw path part]", with "{decoded}"
// after a Local one whose character references changed its path. Also
// checks that its spans lie inside the page, the path part inside the value.
std::string Describe(std::string_view page, const LinkReference& ref) {
  EXPECT_LE(ref.valueOffset + ref.valueLength, page.size());
  EXPECT_GE(ref.pathOffset, ref.valueOffset);
  EXPECT_LE(ref.pathOffset + ref.pathLength, ref.valueOffset + ref.valueLength);
  const std::string raw(page.substr(ref.pathOffset, ref.pathLength));
  std::string text = ref.attribute + " " + std::to_string(ref.line) + " " + KindName(ref.kind) + " [" + raw + "]";
  if (ref.local() && ref.path != raw) text += "{" + ref.path + "}";
  if (!ref.local()) {
    EXPECT_EQ(ref.path, "");
  }
  return text;
}

std::vector<std::string> Scan(std::string_view page, Encoding encoding) {
  std::vector<std::string> found;
  for (const LinkReference& ref : FindLinkReferences(page, encoding)) found.push_back(Describe(page, ref));
  return found;
}

struct ScanCase {
  Encoding encoding;
  std::string page;
  std::vector<std::string> expected;
};

constexpr Encoding kUtf8 = Encoding::Utf8;
constexpr Encoding kSjis = Encoding::ShiftJis;
constexpr Encoding kEuc = Encoding::EucJp;
constexpr Encoding kJis = Encoding::Iso2022Jp;

TEST(FindLinkReferences, Markup) {
  const std::vector<ScanCase> cases = {
      // Quoted, single-quoted and unquoted values; the case of a name is kept.
      {kUtf8, R"(<a href="Index.HTM">Top</a>)", {"href 1 local [Index.HTM]"}},
      {kUtf8, "<A HREF='Sub/Page.html'>", {"HREF 1 local [Sub/Page.html]"}},
      {kUtf8, "<IMG SRC=Logo.GIF ALT=x>", {"SRC 1 local [Logo.GIF]"}},
      {kUtf8, "<a HrEf=b.html>b</a>", {"HrEf 1 local [b.html]"}},
      // An unquoted value ends at any blank or at ">".
      {kUtf8, "<img src=a.gif>", {"src 1 local [a.gif]"}},
      {kUtf8, "<img src=a.gif\talt=x><img src=b.gif\nalt=y>", {"src 1 local [a.gif]", "src 1 local [b.gif]"}},
      // Blanks around "=", a line end among them.
      {kUtf8, R"(<a href = "a.html" >)", {"href 1 local [a.html]"}},
      {kUtf8, "<a href\n=\n'a.html'>", {"href 3 local [a.html]"}},
      // A quoted value straight after another, no blank between.
      {kUtf8, R"(<a title="x"href="a.html"target=_top>)", {"href 1 local [a.html]"}},
      // A quoted value holds what it holds: ">" and blanks too.
      {kUtf8, R"(<img alt="a > b" src="My Logo.gif">)", {"src 1 local [My Logo.gif]"}},
      // Every attribute that names a file, and none other.
      {kUtf8,
       "<body background=bg.gif><form action=post.cgi><object data=m.swf codebase=cls/ classid=\"clsid:12-AB\">"
       "<img usemap=#m longdesc=d.html lowsrc=l.gif dynsrc=v.avi><q cite=c.html><video poster=p.jpg>"
       "<button formaction=f.cgi><html manifest=m.appcache><head profile=p.html>",
       {"background 1 local [bg.gif]", "action 1 local [post.cgi]", "data 1 local [m.swf]",
        "codebase 1 local [cls/]", "classid 1 external [clsid:12-AB]", "usemap 1 same-page []",
        "longdesc 1 local [d.html]", "lowsrc 1 local [l.gif]", "dynsrc 1 local [v.avi]", "cite 1 local [c.html]",
        "poster 1 local [p.jpg]", "formaction 1 local [f.cgi]", "manifest 1 local [m.appcache]",
        "profile 1 local [p.html]"}},
      {kUtf8, R"(<a name=a.html title="b.html" data-src=c.gif hreflang=d.html download>)", {}},
      // An attribute with no value, or "=" with none, names nothing.
      {kUtf8, "<a href>x</a><a href=>y</a><a download href=z.html>", {"href 1 local [z.html]"}},
      // A "<" that opens no tag is text.
      {kUtf8, "a < b, 1 <2 <a href=x.html>", {"href 1 local [x.html]"}},
      // An end tag's attributes make no reference.
      {kUtf8, "</a href=no.html><a href=yes.html>", {"href 1 local [yes.html]"}},
      // A tag the page's end cuts short makes none either.
      {kUtf8, R"(<a href="x.html")", {}},
      {kUtf8, R"(<a href="x.html>x</a>)", {}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Scan(c.page, c.encoding), c.expected);
  }
}

TEST(FindLinkReferences, PassesOverWhatIsNoTag) {
  const std::vector<ScanCase> cases = {
      {kUtf8, R"(<!-- <a href="no.html"> --><a href="yes.html">)", {"href 1 local [yes.html]"}},
      {kUtf8, "<!-- a -- b > <img src=no.gif> --><img src=yes.gif>", {"src 1 local [yes.gif]"}},
      // "<!-->" and "<!--->" are empty comments.
      {kUtf8, "<!--><a href=a.html><!---><a href=b.html>", {"href 1 local [a.html]", "href 1 local [b.html]"}},
      {kUtf8, R"(<!DOCTYPE html SYSTEM "about:legacy-compat"><a href=x.html>)", {"href 1 local [x.html]"}},
      // Server code ends at its own "?>" or "%>", whatever ">" it holds.
      {kUtf8, R"(<?php if ($a > 1) echo '<a href="no.html">'; ?><a href=yes.html>)", {"href 1 local [yes.html]"}},
      {kUtf8, R"(<% If x > 0 Then %><a href="then.html"><% End If %><a href=after.html>)",
       {"href 1 local [then.html]", "href 1 local [after.html]"}},
      {kUtf8, R"(<%= "<img src=no.gif>" %><img src=yes.gif>)", {"src 1 local [yes.gif]"}},
      // Without its end, a "<?" ends at the first ">", as a browser reads it.
      {kUtf8, "<?xml version=\"1.0\"><a href=x.html>", {"href 1 local [x.html]"}},
      // The contents of a script or a style are no markup; their own tags are.
      {kUtf8, R"(<script src="a.js">document.write('<a href="no.html">')</script><a href=yes.html>)",
       {"src 1 local [a.js]", "href 1 local [yes.html]"}},
      {kUtf8, "<STYLE>p { background: url(no.gif) } <img src=no.gif></Style\n><img src=yes.gif>",
       {"src 2 local [yes.gif]"}},
      {kUtf8, "<script>a = '</scripts><a href=no.html>'</SCRIPT><a href=yes.html>", {"href 1 local [yes.html]"}},
      {kUtf8, "<textarea><a href=no.html></textarea><a href=yes.html>", {"href 1 local [yes.html]"}},
      {kUtf8, "<title><a href=no.html></title><noscript><a href=yes.html></noscript>", {"href 1 local [yes.html]"}},
      {kUtf8, "<script><a href=no.html>", {}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Scan(c.page, c.encoding), c.expected);
  }
}

TEST(FindLinkReferences, KindsOfValue) {
  const std::vector<ScanCase> cases = {
      // Anchors and queries: the path part stops before them.
      {kUtf8, R"(<a href="#top">)", {"href 1 same-page []"}},
      {kUtf8, R"(<a href="?page=2">)", {"href 1 same-page []"}},
      {kUtf8, R"(<a href="">)", {"href 1 same-page []"}},
      {kUtf8, R"(<a href="  ">)", {"href 1 same-page []"}},
      {kUtf8, R"(<a href="a.html#top">)", {"href 1 local [a.html]"}},
      {kUtf8, R"(<a href="find.cgi?a=1&amp;b=&copy;#x">)", {"href 1 local [find.cgi]"}},
      {kUtf8, R"(<a href="a/?x">)", {"href 1 local [a/]"}},
      // Blanks and line ends around the value are not the path's.
      {kUtf8, "<a href=\" \ta.html \r\n\">", {"href 1 local [a.html]"}},
      // Schemes, a drive letter among them, and the network path.
      {kUtf8, R"(<a href="http://example.com/a.html">)", {"href 1 external [http://example.com/a.html]"}},
      {kUtf8, R"(<a href="MailTo:a@example.com?subject=x">)", {"href 1 external [MailTo:a@example.com]"}},
      {kUtf8, R"x(<a href="javascript:void(0)">)x", {"href 1 external [javascript:void(0)]"}},
      {kUtf8, R"(<img src="data:image/gif;base64,R0lG">)", {"src 1 external [data:image/gif;base64,R0lG]"}},
      {kUtf8, R"(<a href="C:\site\a.html">)", {R"(href 1 external [C:\site\a.html])"}},
      {kUtf8, R"(<a href="svn+ssh.x-1:a">)", {"href 1 external [svn+ssh.x-1:a]"}},
      {kUtf8, R"(<a href="//example.com/a.html">)", {"href 1 external [//example.com/a.html]"}},
      {kUtf8, R"(<a href="\\server\a.html">)", {R"(href 1 external [\\server\a.html])"}},
      // A ":" after a "/" or past a byte no scheme has makes no scheme.
      {kUtf8, R"(<a href="a/b:c.html">)", {"href 1 local [a/b:c.html]"}},
      {kUtf8, R"(<a href="1a:b.html">)", {"href 1 local [1a:b.html]"}},
      // From the server's root.
      {kUtf8, R"(<a href="/a.html">)", {"href 1 rooted [/a.html]"}},
      {kUtf8, R"(<a href="\a.html">)", {R"(href 1 rooted [\a.html])"}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Scan(c.page, c.encoding), c.expected);
  }
}

TEST(FindLinkReferences, CharacterReferencesAndTemplates) {
  const std::vector<ScanCase> cases = {
      // The five named references and numeric ones are decoded for the name;
      // the offsets stay on the raw bytes.
      {kUtf8, R"(<a href="Tom&amp;Jerry.html">)", {"href 1 local [Tom&amp;Jerry.html]{Tom&Jerry.html}"}},
      {kUtf8, R"(<a href="a&#46;html">)", {"href 1 local [a&#46;html]{a.html}"}},
      {kUtf8, R"(<a href="a&#x2F;b&#X2e;html">)", {"href 1 local [a&#x2F;b&#X2e;html]{a/b.html}"}},
      {kUtf8, R"(<a href="&#104;ttp://x/">)", {"href 1 external [&#104;ttp://x/]"}},
      // A reference that reads as "?" or "#" ends the path part, as a mark does.
      {kUtf8, R"(<a href="a.html&#35;x">)", {"href 1 local [a.html]"}},
      // Past ASCII: UTF-8's bytes, or unknown in the other encodings.
      {kUtf8, R"(<a href="&#x65E5;.html">)", {"href 1 local [&#x65E5;.html]{\xE6\x97\xA5.html}"}},
      {kSjis, R"(<a href="&#x65E5;.html">)", {"href 1 unreadable [&#x65E5;.html]"}},
      // An "&" and a blank or a sign is a byte of its own.
      {kUtf8, R"(<a href="a & b.html">)", {"href 1 local [a & b.html]"}},
      {kUtf8, R"(<a href="a&.html">)", {"href 1 local [a&.html]"}},
      // An "&" that may start a reference this scan does not know.
      {kUtf8, R"(<a href="&copy;.html">)", {"href 1 unreadable [&copy;.html]"}},
      {kUtf8, R"(<a href="a&b.html">)", {"href 1 unreadable [a&b.html]"}},
      {kUtf8, R"(<a href="a&#65.html">)", {"href 1 unreadable [a&#65.html]"}},
      {kUtf8, R"(<a href="a&#0;.html">)", {"href 1 unreadable [a&#0;.html]"}},
      {kUtf8, R"(<a href="a&#99999999999;.html">)", {"href 1 unreadable [a&#99999999999;.html]"}},
      // Server code and templates that fill the value in (the "?" of "<?"
      // ends the path part, as it would for a browser).
      {kUtf8, R"(<a href="<?php echo $u; ?>">)", {"href 1 unreadable [<]"}},
      {kUtf8, R"(<a href="<%= url %>.html">)", {"href 1 unreadable [<%= url %>.html]"}},
      {kUtf8, R"(<a href="{{base}}/a.html">)", {"href 1 unreadable [{{base}}/a.html]"}},
      {kUtf8, R"(<a href="${base}/a.html">)", {"href 1 unreadable [${base}/a.html]"}},
      {kUtf8, R"(<a href="a{1}$2.html">)", {"href 1 local [a{1}$2.html]"}},
      // A browser reads a backslash as "/" and drops tabs and line ends.
      {kUtf8, R"(<a href="sub\a.html">)", {R"(href 1 unreadable [sub\a.html])"}},
      {kUtf8, "<a href=\"a\nb.html\">", {"href 1 unreadable [a\nb.html]"}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Scan(c.page, c.encoding), c.expected);
  }
}

TEST(FindLinkReferences, MultibyteCharactersAreNeverMarkup) {
  const std::vector<ScanCase> cases = {
      // Shift_JIS: 0x5C as a second byte (表, ソ) is no backslash, "{" no
      // template, a letter (ア is 83 41) no part of a scheme.
      {kSjis, "<a href=\"\x95\x5C/\x83\x5C\x83\x74\x83\x67.html\">",
       {"href 1 local [\x95\x5C/\x83\x5C\x83\x74\x83\x67.html]"}},
      {kSjis, "<a href=\x83\x7B\x83\x7B.html>", {"href 1 local [\x83\x7B\x83\x7B.html]"}},
      {kSjis, "<a href=\"\x83\x41:b.html\">", {"href 1 local [\x83\x41:b.html]"}},
      {kSjis, "<a title=\x95\x5C href=a.html>", {"href 1 local [a.html]"}},
      // In text, before a tag; a first byte cut short by "<" leaves it markup.
      {kSjis, "\x95\x5C<a href=a.html>\x83<a href=b.html>", {"href 1 local [a.html]", "href 1 local [b.html]"}},
      // EUC-JP and UTF-8: every byte of a character is 0x80 or above.
      {kEuc, "\xC9\xBD<a href=\"\xC9\xBD/\xA5\xBD.html\">", {"href 1 local [\xC9\xBD/\xA5\xBD.html]"}},
      {kUtf8, "\xE8\xA1\xA8<a href=\"\xE8\xA1\xA8.html\">", {"href 1 local [\xE8\xA1\xA8.html]"}},
      // ISO-2022-JP: in kanji mode the bytes of "<a href=" are kanji, and a
      // quote there ends no value.
      {kJis, "\x1B$B<a href=no.html>\x1B(B<a href=yes.html>", {"href 1 local [yes.html]"}},
      {kJis, "<a title=\"\x1B$B\"!\x1B(B\" href=yes.html>", {"href 1 local [yes.html]"}},
      {kJis, "<a href=\"\x1B$B4A\x1B(B.html\">", {"href 1 unreadable [\x1B$B4A\x1B(B.html]"}},
      {kJis, "<a href=\"a.html\">\x1B$B<a\x1B(B", {"href 1 local [a.html]"}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Scan(c.page, c.encoding), c.expected);
  }
}

TEST(FindLinkReferences, LinesEndAtCrLfLfAndCr) {
  const std::string page = "\r\n<a\r\nhref=a.html>\r\n<img\rsrc=b.gif>\n<a href='\nc.html'>\n\n<a href=d.html>";
  EXPECT_EQ(Scan(page, kUtf8), (std::vector<std::string>{"href 3 local [a.html]", "src 5 local [b.gif]",
                                                          "href 6 local [c.html]", "href 9 local [d.html]"}));
}

TEST(FindLinkReferences, OffsetsOfTheValueAndItsPath) {
  const std::string page = "<P><A\tHref = \" Sub/A.html?x#y \">x</A>";
  const std::vector<LinkReference> refs = FindLinkReferences(page, kUtf8);
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].tag, "A");
  EXPECT_EQ(refs[0].attribute, "Href");
  EXPECT_EQ(page.substr(refs[0].valueOffset, refs[0].valueLength), " Sub/A.html?x#y ");
  EXPECT_EQ(page.substr(refs[0].pathOffset, refs[0].pathLength), "Sub/A.html");
  EXPECT_EQ(refs[0].path, "Sub/A.html");

  // Unquoted, the value runs up to the ">".
  const std::string unquoted = "<img src=a.gif?1>";
  const std::vector<LinkReference> image = FindLinkReferences(unquoted, kUtf8);
  ASSERT_EQ(image.size(), 1u);
  EXPECT_EQ(unquoted.substr(image[0].valueOffset, image[0].valueLength), "a.gif?1");
  EXPECT_EQ(unquoted.substr(image[0].pathOffset, image[0].pathLength), "a.gif");
}

TEST(FindLinkReferences, AutoDecidesTheEncodingFromThePage) {
  // Valid Shift_JIS that is not valid UTF-8 nor EUC-JP: read as Shift_JIS,
  // its 0x5C a second byte.
  EXPECT_EQ(Scan("<a href=\"\x95\x5C.html\">", Encoding::Auto),
            (std::vector<std::string>{"href 1 local [\x95\x5C.html]"}));
  EXPECT_EQ(Scan("\x1B$B<a href=no.html>\x1B(B", Encoding::Auto), (std::vector<std::string>{}));
}

TEST(ResolveLinkPath, FromThePageFolder) {
  struct Case {
    std::string folder, reference;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"", "a.html", "a.html"},
      {"a/b", "c.html", "a/b/c.html"},
      {"a/b", "../c.html", "a/c.html"},
      {"a/b", "../../c.html", "c.html"},
      {"a", "x/../../y.html", "y.html"},
      {"a", "./x/./y.html", "a/x/y.html"},
      {"a", "x//y.html", "a/x/y.html"},
      // Percent escapes are bytes; every other byte stays as it is.
      {"", "My%20Page.html", "My Page.html"},
      {"", "%e6%97%A5.html", "\xE6\x97\xA5.html"},
      {"", "%41.html", "A.html"},
      {"", "\x95\x5C/x.html", "\x95\x5C/x.html"},
      {"a/b", "%2E%2e/c.html", "a/c.html"},
      // A folder keeps its "/"; the root is "".
      {"a", "sub/", "a/sub/"},
      {"a", ".", "a/"},
      {"a", "..", ""},
      {"a", "../", ""},
      {"", "./", ""},
      // Above the root, or bytes no name can hold, or a broken escape.
      {"", "../a.html", std::nullopt},
      {"a/b", "../../../c.html", std::nullopt},
      {"a", "x/../../../y.html", std::nullopt},
      {"", "a%2Fb.html", std::nullopt},
      {"", "a%2fb.html", std::nullopt},
      {"", "a%00b.html", std::nullopt},
      {"", "100%.html", std::nullopt},
      {"", "a%4", std::nullopt},
      {"", "a%zz.html", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("folder '" + c.folder + "', reference '" + c.reference + "'");
    EXPECT_EQ(ResolveLinkPath(c.folder, c.reference), c.expected);
  }
}

TEST(LinkPathParts, DecodedBetweenTheSlashes) {
  using Parts = std::optional<std::vector<std::string>>;
  EXPECT_EQ(LinkPathParts("Sub/My%20Page.HTML"), (Parts{{"Sub", "My Page.HTML"}}));
  EXPECT_EQ(LinkPathParts("a//./&amp;b/"), (Parts{{"a", "", ".", "&b", ""}}));
  EXPECT_EQ(LinkPathParts("a & b"), (Parts{{"a & b"}}));
  // What cannot be rewritten in place.
  for (const char* raw : {"a%2Fb", "a&#47;b", "&#37;41", "&copy;", "100%", "a%00"}) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(LinkPathParts(raw), std::nullopt);
  }
}

TEST(RewriteLinkPath, ChangesOnlyTheCaseOfLettersWrittenAsThemselves) {
  struct Case {
    std::string raw;
    std::vector<std::string> parts;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"Sub/My%20Page.HTML", {"sub", "my page.html"}, "sub/my%20page.html"},
      {"Sub/My%20Page.HTML", {"Sub", "MY PAGE.HTML"}, "Sub/MY%20PAGE.HTML"},
      {"a//b/./C.htm", {"A", "", "B", ".", "c.htm"}, "A//B/./c.htm"},
      {"../Up/x.GIF", {"..", "UP", "x.gif"}, "../UP/x.gif"},
      {"Tom&amp;Jerry.HTM", {"tom&jerry.htm"}, "tom&amp;jerry.htm"},
      // The hexadecimal digits of an escape keep their case.
      {"%e6%97%a5X.HTML", {"\xE6\x97\xA5x.html"}, "%e6%97%a5x.html"},
      // Shift_JIS: the second byte of ア (83 41) stays as the new name has it.
      {"\x83\x41" "B.HTM", {"\x83\x41" "b.htm"}, "\x83\x41" "b.htm"},
      // A letter inside an escape or a reference cannot change case in place.
      {"%41.html", {"a.html"}, std::nullopt},
      {"%41.html", {"A.HTML"}, "%41.HTML"},
      {"&#65;.html", {"a.html"}, std::nullopt},
      // More than letter case, or another count of parts.
      {"a.html", {"b.html"}, std::nullopt},
      {"a.html", {"a.htm"}, std::nullopt},
      {"a/b.html", {"a", "b.html", ""}, std::nullopt},
      {"a%2Fb", {"a/b"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(RewriteLinkPath(c.raw, c.parts), c.expected);
  }
}

// The three together, as a caller that fixes a page's links uses them: the
// reference found, its file named from the page's folder, its path part
// rewritten to the names on disk and put back where it stood.
TEST(LinkScan, AReferenceRewrittenInItsPage) {
  std::string page = "<A HREF=\"../Img/\x95\x5C%20A.GIF#top\">\x95\x5C</A>";
  const std::vector<LinkReference> refs = FindLinkReferences(page, Encoding::ShiftJis);
  ASSERT_EQ(refs.size(), 1u);
  ASSERT_TRUE(refs[0].local());
  EXPECT_EQ(ResolveLinkPath("Pages", refs[0].path), "Img/\x95\x5C A.GIF");

  const std::string raw = page.substr(refs[0].pathOffset, refs[0].pathLength);
  std::optional<std::vector<std::string>> parts = LinkPathParts(raw);
  ASSERT_TRUE(parts.has_value());
  (*parts)[1] = "img";
  (*parts)[2] = "\x95\x5C a.gif";
  const std::optional<std::string> rewritten = RewriteLinkPath(raw, *parts);
  ASSERT_TRUE(rewritten.has_value());
  page.replace(refs[0].pathOffset, refs[0].pathLength, *rewritten);
  EXPECT_EQ(page, "<A HREF=\"../img/\x95\x5C%20a.gif#top\">\x95\x5C</A>");
}

}  // namespace
}  // namespace zormin
