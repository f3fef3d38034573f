// The rules of the tag-case scan, and the same bytes however a text is handed
// over: in one block or in pieces of any size, with vectors of any width.

#include "text/tag_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/scan_model.h"

namespace zormin {
namespace {

struct ScanCase {
  CaseMode mode;
  std::string input;
  std::string expected;
};

constexpr CaseMode L = CaseMode::Lower;
constexpr CaseMode U = CaseMode::Upper;

std::string Scan(std::string text, CaseMode mode, Charset charset = Charset::SingleByte) {
  ConvertLineTags(text, mode, charset);
  return text;
}

// Each rule with the cases that hold it and those that a simpler reading
// would get wrong.
TEST(ConvertLineTags, Rules) {
  const std::string x300(300, 'X'), y300(300, 'x');
  const std::vector<std::pair<const char*, std::vector<ScanCase>>> rules = {
      {"names change, values and text do not",
       {
           {L, R"(<A HREF="Index.HTM">Top</A>)", R"(<a href="Index.HTM">Top</a>)"},
           {L, R"(<IMG SRC=Logo.GIF ALT="Logo" WIDTH=10>)", R"(<img src=Logo.GIF alt="Logo" width=10>)"},
           {U, "<img src=logo.gif alt=\"Logo\" width=10>\n", "<IMG SRC=logo.gif ALT=\"Logo\" WIDTH=10>\n"},
           {L, "<BODY BGCOLOR=#FFFFFF TEXT=#000000>", "<body bgcolor=#FFFFFF text=#000000>"},
           {L, "<A HREF = X.HTM>", "<a href = X.HTM>"},
           {L, "<A HREF\t=\n\"X.HTM\">", "<a href\t=\n\"X.HTM\">"},
           {L, "<IMG SRC=a.gif\tALT=x>", "<img src=a.gif\talt=x>"},
           {L, "<BR/><HR NOSHADE/>", "<br/><hr noshade/>"},
           {L, "<A B=x\"y C=D>", "<a b=x\"y c=D>"},
           {L, "<A B!C D>", "<a b!c d>"},
           {L, "a = Bc d", "a = Bc d"},
           {L, R"(Say "hi <B>x</B>)", R"(Say "hi <b>x</b>)"},
           {U, "Don't <b>stop</b>", "Don't <B>stop</B>"},
           {L, "", ""},
           {L, "<\xC0\xC1 \xD0\xE9=\xFF>", "<\xC0\xC1 \xD0\xE9=\xFF>"},
           {L, std::string("<A\0B C\0D>E", 10), std::string("<a\0b c\0d>E", 10)},
       }},
      {"the state goes on across line ends and has no length limit",
       {
           {L, "<META\nNAME=\"GENERATOR\"\nCONTENT=\"x\">", "<meta\nname=\"GENERATOR\"\ncontent=\"x\">"},
           {L, "<IMG\r\nSRC=A.GIF\r\n ALT=B>\r\nC=D E", "<img\r\nsrc=A.GIF\r\n alt=B>\r\nC=D E"},
           {L, "<IMG\rSRC=A\rALT=B>", "<img\rsrc=A\ralt=B>"},
           {L, "<P " + x300 + " CLASS=Y>", "<p " + y300 + " class=Y>"},
           {L, "<A TITLE=\"" + x300 + "\nB\" HREF=X>", "<a title=\"" + x300 + "\nB\" href=X>"},
       }},
      {"\"<\" opens a tag only before a letter, or \"/\" and a letter",
       {
           {L, "0 <= R = IN.READ()", "0 <= R = IN.READ()"},
           {L, "A < B, C <3 D, E <= F <", "A < B, C <3 D, E <= F <"},
           {L, "<<B>>", "<<b>>"},
           {L, "</3 X><B></>C", "</3 X><b></>C"},
           {L, "< B>", "< B>"},
           {L, "<A<B C>", "<a<b c>"},
       }},
      {"a comment is closed by \"-->\" alone, over any lines",
       {
           {L, "<!-- Jane Doe\n <Jane.Doe@example.org> --><B>", "<!-- Jane Doe\n <Jane.Doe@example.org> --><b>"},
           {L, "<!-- <B>x</B> -- > width=1 --><B>", "<!-- <B>x</B> -- > width=1 --><b>"},
           {L, "<!--><B><!---><B>", "<!--><b><!---><b>"},
           {L, "<!-- a --!><B><!-- a ---><B>", "<!-- a --!><b><!-- a ---><b>"},
           {L, "<!--!><B>--><B>", "<!--!><B>--><b>"},
           {L, "<!---!><B>--><B>", "<!---!><B>--><b>"},
           {L, "<!-- a ---!><B>", "<!-- a ---!><b>"},
           {L, "<!-- a -- b --\n--><B>", "<!-- a -- b --\n--><b>"},
       }},
      {"\"<!\", \"<?\" and \"<%\" open declarations and blocks that keep every byte",
       {
           {L, R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN"><HTML>)",
            R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN"><html>)"},
           {L, "<![CDATA[<B>]]><B>", "<![CDATA[<B>]]><b>"},
           {U, R"(<?xml version="1.0" encoding="utf-8"?><html>)", R"(<?xml version="1.0" encoding="utf-8"?><HTML>)"},
           {U, "<?php if ($a > 1) echo \"<b>\"; ?><b>", "<?php if ($a > 1) echo \"<b>\"; ?><B>"},
           {L, "<% If A<B Then %><B><%>%><B>", "<% If A<B Then %><b><%>%><b>"},
           {L, "<?><B>?><B>", "<?><B>?><b>"},
       }},
      {"a quoted value ends only at its own quote",
       {
           {L, R"(<IMG ALT="a>b" SRC=x.gif>)", R"(<img alt="a>b" src=x.gif>)"},
           {L, R"(<A ID="x_<LANG>_USING_<FEATURE>" HREF=X>Y</A>)", R"(<a id="x_<LANG>_USING_<FEATURE>" href=X>Y</a>)"},
           {L, R"(<A HREF="x?a=1&b=2" CLASS=K>)", R"(<a href="x?a=1&b=2" class=K>)"},
           {L, R"(<A TITLE="It's Mine" ID=X>)", R"(<a title="It's Mine" id=X>)"},
           {U, R"(<a onclick='f("a b")' id=x>)", R"(<A ONCLICK='f("a b")' ID=x>)"},
           {L, R"(<IMG SRC="A.GIF"ALT="B">)", R"(<img src="A.GIF"alt="B">)"},
           {L, R"(<A "Hi!" B>)", R"(<a "hi!" b>)"},
           {L, "<A TITLE=\"x\n<B>\">C</A>", "<a title=\"x\n<B>\">C</a>"},
       }},
      {"raw-text elements hold text up to their own end tag",
       {
           {L, R"(<SCRIPT TYPE="text/javascript" SRC="x.js"></SCRIPT> <B>x</B>)",
            R"(<script type="text/javascript" src="x.js"></script> <b>x</b>)"},
           {L, "<B><SCRIPT>\nif (a<B) document.write(\"<P>\")\n</SCRIPT><P CLASS=X>",
            "<b><script>\nif (a<B) document.write(\"<P>\")\n</script><p class=X>"},
           {L, "<STYLE>\nP.X { COLOR: RED }\n</STYLE >", "<style>\nP.X { COLOR: RED }\n</style >"},
           {L, "<TITLE>A <B>b</B></TITLE><H1>", "<title>A <B>b</B></title><h1>"},
           {L, "<TEXTAREA><P></TEXTAREA><XMP><P></XMP/><P>", "<textarea><P></textarea><xmp><P></xmp/><p>"},
           {L, "<IFRAME><P></IFRAME><NOEMBED><P></NOEMBED><NOFRAMES><P></NOFRAMES><P>",
            "<iframe><P></iframe><noembed><P></noembed><noframes><P></noframes><p>"},
           {L, "<SCRIPT><!--\n</SCRIPT><B>", "<script><!--\n</script><b>"},
           {L, "<script></SCRIPTX><B></Script\n><B>", "<script></SCRIPTX><B></script\n><b>"},
           {L, "<STYLE></SCRIPT><B></STYLE><B>", "<style></SCRIPT><B></style><b>"},
           {L, "<SCRIPT/><B></SCRIPT><B>", "<script/><B></script><b>"},
           {L, "<SCRIPTS><B></TITLE><B>", "<scripts><b></title><b>"},
           {L, "<PLAINTEXT><B></PLAINTEXT><B>", "<plaintext><B></PLAINTEXT><B>"},
           {L, "<SCRIPT>A</SCRIPT", "<script>A</SCRIPT"},
       }},
  };
  for (const auto& [rule, cases] : rules) {
    SCOPED_TRACE(rule);
    for (const ScanCase& c : cases) {
      SCOPED_TRACE(c.input);
      EXPECT_EQ(Scan(c.input, c.mode), c.expected);
      EXPECT_EQ(model::Convert(c.input, c.mode, Charset::SingleByte), c.expected) << "the model";
    }
  }
}

struct CharsetCase {
  Charset charset;
  CaseMode mode;
  std::string input;
  std::string expected;
};

TEST(ConvertLineTags, NeverChangesAByteOfAMultibyteCharacter) {
  // Shift_JIS: ア is 83 41, イ 83 43, ソ 83 5C; their second bytes look like
  // "A", "C" and "\".
  const std::string a = "\x83\x41", i = "\x83\x43";
  // ISO-2022-JP: 主 is "<g", 上 is ">e", 予 is "M=", 但 is "C\"", 亜 is "0!".
  const std::string kanjiIn = "\x1b$B", kanjiOut = "\x1b(B";
  const std::vector<CharsetCase> cases = {
      {Charset::ShiftJis, L, "<IMG ALT=x " + a + i + "B>", "<img alt=x " + a + i + "b>"},
      {Charset::ShiftJis, L, "<A B=c " + a + "Z>", "<a b=c " + a + "z>"},
      {Charset::ShiftJis, U, "<p>\x83\x61</p>", "<P>\x83\x61</P>"},
      // A character where a value would start begins an unquoted value: the
      // quote after it is part of the value.
      {Charset::ShiftJis, L, "<A B=" + a + "\"C D\"E>", "<a b=" + a + "\"C d\"e>"},
      // After a quoted value it begins a name: the "=" after it starts a value.
      {Charset::ShiftJis, L, "<A B=\"x\"" + a + "=Y>", "<a b=\"x\"" + a + "=Y>"},
      // A lead byte followed by a byte that cannot be a second byte: that byte stands alone.
      {Charset::ShiftJis, L, "<A \x83\nB>", "<a \x83\nb>"},
      // Half-width kana (A1-DF) are single bytes.
      {Charset::ShiftJis, L, "<A \xB1" "B>", "<a \xB1" "b>"},
      // A name with a character in it is no raw-text element's.
      {Charset::ShiftJis, L, "<T" + a + "ITLE><B>", "<t" + a + "itle><b>"},
      // The same bytes read as single bytes, to show what is at stake.
      {Charset::SingleByte, L, "<IMG ALT=x " + a + "B>", "<img alt=x \x83\x61" "b>"},
      // Kanji bytes are never markup: "<", ">", "=" and quotes among them change nothing.
      {Charset::Iso2022Jp, U, "<p>" + kanjiIn + "<g>e" + kanjiOut + "<b>", "<P>" + kanjiIn + "<g>e" + kanjiOut + "<B>"},
      {Charset::Iso2022Jp, L, "<A " + kanjiIn + "M=C\"0!" + kanjiOut + " B>", "<a " + kanjiIn + "M=C\"0!" + kanjiOut + " b>"},
      {Charset::Iso2022Jp, L, "<!-- " + kanjiIn + "->" + kanjiOut + " --><B>", "<!-- " + kanjiIn + "->" + kanjiOut + " --><b>"},
      {Charset::Iso2022Jp, L, "<A T=\"" + kanjiIn + "C\"" + kanjiOut + "\" B>", "<a t=\"" + kanjiIn + "C\"" + kanjiOut + "\" b>"},
      {Charset::Iso2022Jp, L, "<SCRIPT>" + kanjiIn + "</SCRIPT>" + kanjiOut + "<B></SCRIPT>",
       "<script>" + kanjiIn + "</SCRIPT>" + kanjiOut + "<B></script>"},
      // The escape sequences' own letters stay.
      {Charset::Iso2022Jp, L, "<A>" + kanjiIn + kanjiOut + "\x1b(J\x1b$@\x1b(I\x1b$(D", "<a>" + kanjiIn + kanjiOut + "\x1b(J\x1b$@\x1b(I\x1b$(D"},
      // Kana set (ESC ( I), then back.
      {Charset::Iso2022Jp, L, "<A \x1b(I<1\x1b(B C>", "<a \x1b(I<1\x1b(B c>"},
      // JIS X 0213 (ESC $ ( Q) is a two-byte set like any other.
      {Charset::Iso2022Jp, L, "<A>\x1b$(Q<g\x1b(B<B>", "<a>\x1b$(Q<g\x1b(B<b>"},
      // SI undoes SO and nothing else: the kanji set or the kana set
      // designated before it stays in force ("<A" is the kanji 質 here).
      {Charset::Iso2022Jp, L, "\x1b$B\x0f<A\x1b(B<P>\n", "\x1b$B\x0f<A\x1b(B<p>\n"},
      {Charset::Iso2022Jp, L, "\x1b$B\x0e\x31\x0f<A\x1b(B<P>\n", "\x1b$B\x0e\x31\x0f<A\x1b(B<p>\n"},
      {Charset::Iso2022Jp, L, "\x1b(I\x0f<A\x1b(B<P>\n", "\x1b(I\x0f<A\x1b(B<p>\n"},
      // SO kana in ASCII text, and SI back to ASCII.
      {Charset::Iso2022Jp, L, "<A \x0e<1\x0f B>", "<a \x0e<1\x0f b>"},
      // A single shift (ESC N) makes the next byte a character of its own: "i" is é here.
      {Charset::Iso2022Jp, U, "<a \x1b.A\x1bNi b>", "<A \x1b.A\x1bNi B>"},
      // An ESC that designates nothing is an ordinary byte, and so are the bytes after it.
      {Charset::Iso2022Jp, L, "\x1b<A>", "\x1b<a>"},
      {Charset::Iso2022Jp, L, "\x1b(<A>", "\x1b(<a>"},
      {Charset::Iso2022Jp, L, "\x1b$Z<A>", "\x1b$Z<a>"},
      {Charset::Iso2022Jp, L, "<A \x1b\"b C>", "<a \x1b\"b c>"},
      // But a letter right after ESC or ESC $ keeps its case: "n" made "N"
      // would be a single shift, "b" made "B" a shift into kanji.
      {Charset::Iso2022Jp, U, "<a \x1bn \x1b$b c>", "<A \x1bn \x1b$b C>"},
      // The bytes of a sequence that never completes belong to it as far as
      // they go: "ESC $ -" takes a dash, so "-->" right after it is no end.
      {Charset::Iso2022Jp, L, "<!-- \x1b$--><B>--><B>", "<!-- \x1b$--><B>--><b>"},
      // What follows an ESC that makes no sequence is read as ever: another ESC, or kanji.
      {Charset::Iso2022Jp, L, "\x1b$\x1b$B<A\x1b(B<B>", "\x1b$\x1b$B<A\x1b(B<b>"},
      {Charset::Iso2022Jp, L, "\x1b$B\x1b<A\x1b(B<B>", "\x1b$B\x1b<A\x1b(B<b>"},
  };
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Scan(c.input, c.mode, c.charset), c.expected);
    EXPECT_EQ(model::Convert(c.input, c.mode, c.charset), c.expected) << "the model";
  }
}

// A text handed over as a file is read: pieces of `pieceSize` bytes, what
// the scanner did not take handed over again with the next piece.
// With `postponed`, the encoding is named only where the readings part.
std::string InPieces(const std::string& text, CaseMode mode, Charset charset, TagScanner::Vectors vectors,
                     std::size_t pieceSize, bool postponed = false) {
  TagScanner scanner(mode, charset, vectors);
  if (postponed) scanner.PostponeEncoding();
  std::string out, buffer;
  for (std::size_t read = 0;;) {
    const std::size_t n = std::min(pieceSize, text.size() - read);
    buffer.append(text, read, n);
    read += n;
    const bool atEnd = read == text.size();
    std::size_t used = scanner.ConvertBlock(buffer, atEnd);
    if (scanner.diverged()) {
      out.append(buffer, 0, used);
      buffer.erase(0, used);
      scanner.DecideEncoding(charset);
      used = scanner.ConvertBlock(buffer, atEnd);
    }
    EXPECT_LE(used, buffer.size());
    EXPECT_TRUE(atEnd ? used == buffer.size() : buffer.size() - used < TagScanner::kLookahead);
    out.append(buffer, 0, used);
    buffer.erase(0, used);
    if (atEnd) break;
  }
  return out;
}

// Texts built of the bytes and words each state of the scan looks at, of
// runs long enough for the vectors and of plain markup that the unit-wise
// path takes, in every encoding: whole, in pieces of every size up to 80
// bytes, with vectors of each width or none, and with the encoding named at
// once or where it matters, the bytes are the model's.
TEST(TagScanner, SameBytesWhateverThePiecesAndTheVectors) {
  static const std::vector<std::string> pieces = {
      "<", ">", "=", "\"", "'", "!", "?", "%", "-", "/", " ", "\t", "\n", "\r\n", "\r", "a", "B", "<A HREF=",
      "<A T='x y'", "<A T=\"a>b\" C>", "<?", "?>", "<%", "%>", "<!--", "-->", "--!>", "<!", "</", "<SCRIPT>",
      "</script>", "<Title>", "</TITLE ", "<style>", "</STYLE/", "<xmp>", "</xmp>", "<plaintext>",
      "\x83\x41", "\x83", "\xA4\xA2", "\xE6\x97\xA5", "\x1b$B", "\x1b(B", "<g>e", "\x1b(I", "\x0e", "\x0f",
      std::string(40, 'W'), std::string(70, 'v') + "<", "<P " + std::string(70, 'Q') + " ",
      "<TABLE BORDER=1><TR><TD CLASS=\"x\" VALIGN=top><A HREF=\"a.htm\">Go</A></TD>",
      "<td><IMG SRC='b.gif' ALT=\"\" / ></td></TR>\n", "<p class = \"A B\"\tid=x>Text, more text. ", "</P>",
      "<BR><HR NOSHADE SIZE=1>", "<A\nHREF=\"x\"\nTARGET=_top\n>"};
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<std::size_t> count(0, 80), pick(0, pieces.size() - 1);
  for (int round = 0; round < 150; ++round) {
    std::string text;
    for (std::size_t n = count(rng); n > 0; --n) text += pieces[pick(rng)];
    const CaseMode mode = round % 2 != 0 ? U : L;
    const Charset charset = static_cast<Charset>(round % 3);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << ::testing::PrintToString(text));
    const std::string expected = model::Convert(text, mode, charset);
    ASSERT_EQ(Scan(text, mode, charset), expected);
    for (const auto vectors : {TagScanner::Vectors::Widest, TagScanner::Vectors::Narrow, TagScanner::Vectors::None}) {
      for (std::size_t size = 1; size <= 80; ++size) {
        ASSERT_EQ(InPieces(text, mode, charset, vectors, size), expected) << "pieces of " << size;
      }
      for (const std::size_t size : {std::size_t{97}, std::size_t{512}, text.size() + 1}) {
        ASSERT_EQ(InPieces(text, mode, charset, vectors, size), expected) << "pieces of " << size;
        ASSERT_EQ(InPieces(text, mode, charset, vectors, size, true), expected) << "pieces of " << size << ", postponed";
      }
    }
  }
}

// A block that starts in a value with ISO-2022-JP kanji in force: the
// kanji's bytes (">", quotes, blanks among them) end nothing, wherever the
// blocks are cut.
TEST(TagScanner, KanjiBytesAtTheStartOfABlockAreNoMarkup) {
  const std::string in = "\x1b$B", out = "\x1b(B";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<A B=x" + in + ">\" !" + out + " C>", "<a b=x" + in + ">\" !" + out + " c>"},
      {"<A B=\"" + in + "\"> \"" + out + "\" C>", "<a b=\"" + in + "\"> \"" + out + "\" c>"},
      {"<A B='" + in + "'>'" + out + "' C>", "<a b='" + in + "'>'" + out + "' c>"},
      {"<A " + in + " >" + out + " C>", "<a " + in + " >" + out + " c>"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    ASSERT_EQ(model::Convert(text, L, Charset::Iso2022Jp), expected);
    for (std::size_t size = 1; size <= text.size(); ++size) {
      for (const auto vectors : {TagScanner::Vectors::Widest, TagScanner::Vectors::None}) {
        EXPECT_EQ(InPieces(text, L, Charset::Iso2022Jp, vectors, size), expected) << "pieces of " << size;
      }
    }
  }
}

}  // namespace
}  // namespace zormin
