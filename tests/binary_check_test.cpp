// The judgements of a file's first block: text or binary, XHTML or not.

#include "text/binary_check.h"
#include "text/xhtml_check.h"

#include <gtest/gtest.h>

#include <string>

namespace zormin {
namespace {

using namespace std::string_literals;

// Each case gives a file's first bytes and whether LooksBinary must call them binary. Tab, CR, LF,
// form feed, Ctrl-Z, ESC (ISO-2022-JP) and shift out/in (JIS7 kana) count as text, as do DEL and
// bytes above 0x7F. NUL, SOH, vertical tab, unit separator and backspace make binary.
TEST(LooksBinary, ControlBytesOtherThanThoseOfTextMakeBinary) {
  struct Case {
    const char* what;
    std::string head;
    bool binary;
  };
  // The last two cases fix the edge: a backspace at index kBinaryProbeSize - 1 is still looked at,
  // but a NUL at index kBinaryProbeSize is not, so only the first kBinaryProbeSize bytes decide.
  // The `s` suffix keeps embedded NULs, which a plain literal would cut off.
  const Case cases[] = {
      {"empty", "", false},
      {"HTML with CR LF, tab and form feed", "<P>\ta</P>\r\n\f<BR>\n", false},
      {"Ctrl-Z at the end", "<P>a</P>\r\n\x1A", false},
      {"ISO-2022-JP", "<P>\x1B$B$3$s\x1B(B</P>\n", false},
      {"JIS7 kana shifts", "<P>\x0E\x31\x32\x0F</P>\n", false},
      {"Shift_JIS, EUC-JP, UTF-8 and DEL", "\x82\xA0 \xA4\xA2 \xE3\x81\x82 \x7F\xFF", false},
      {"NUL", "<P>a\0b</P>"s, true},
      {"UTF-16", "\xFF\xFE<\0P\0>\0"s, true},
      {"PNG header", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, true},
      {"SOH", "<P>\x01</P>", true},
      {"vertical tab", "<P>\x0B</P>", true},
      {"unit separator", "<P>\x1F</P>", true},
      {"backspace as the last byte of the block", std::string(kBinaryProbeSize - 1, 'a') + "\b", true},
      {"NUL past the block", std::string(kBinaryProbeSize, 'a') + "\0"s, false},
  };
  for (const Case& c : cases) {
    // One loop runs every case, so the trace names the case that failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LooksBinary(c.head), c.binary);
  }
}

// XHTML means an XML declaration at byte 0 (a UTF-8 byte order mark may come first), or the XHTML
// namespace on the root element in any letter case or quoting, with blanks allowed around =. A
// doctype, another namespace, a later element, a comment or another processing instruction does
// not count.
TEST(LooksXhtml, AnXmlDeclarationOrTheXhtmlNamespaceOnTheRootElement) {
  struct Case {
    const char* what;
    std::string head;
    bool xhtml;
  };
  // The same XHTML doctype serves two cases: it is skipped before the root element, and alone it
  // does not make XHTML.
  const std::string doctype = R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "x.dtd">)";
  const Case cases[] = {
      {"empty", "", false},
      {"XML declaration", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<html>", true},
      {"XML declaration after a byte order mark", "\xEF\xBB\xBF<?xml version='1.0'?><html>", true},
      {"namespace after a comment and a doctype",
       "<!-- top -->\n" + doctype + "\n<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\">", true},
      {"namespace in single quotes, upper-case attribute", "<HTML LANG=ja XMLNS='http://www.w3.org/1999/xhtml'>", true},
      {"namespace with blanks around =", "<html\n  xmlns = \"http://www.w3.org/1999/xhtml\">", true},
      {"HTML", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\n<HTML><HEAD>", false},
      {"an XHTML doctype alone", doctype + "\n<html lang=\"ja\">", false},
      {"another namespace", "<html xmlns=\"http://www.w3.org/2000/svg\">", false},
      {"namespace only on a later element", "<html><body><div xmlns=\"http://www.w3.org/1999/xhtml\">", false},
      {"namespace only in a comment", "<!-- xmlns=\"http://www.w3.org/1999/xhtml\" --><html>", false},
      {"a processing instruction that is no declaration", "<?xml-stylesheet href=\"a.css\"?><html>", false},
      {"XML declaration not at the start", "\n<?xml version=\"1.0\"?><html>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LooksXhtml(c.head), c.xhtml);
  }
}

}  // namespace
}  // namespace zormin
