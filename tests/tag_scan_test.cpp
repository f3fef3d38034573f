// The byte rules of the tag-case scan, one chunk at a time.

#include "text/tag_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zormin {
namespace {

struct ScanCase {
  CaseMode mode;
  std::string input;
  std::string expected;
};

constexpr CaseMode L = CaseMode::Lower;
constexpr CaseMode U = CaseMode::Upper;

std::string Scan(std::string chunk, CaseMode mode, Charset charset = Charset::SingleByte) {
  MultibyteCursor cursor(charset);
  ConvertLineTags(chunk, mode, cursor);
  return chunk;
}

TEST(ConvertLineTags, ByteRules) {
  const std::vector<ScanCase> cases = {
      // Ordinary markup.
      {L, R"(<A HREF="Index.HTM">Top</A>)", R"(<a href="Index.HTM">Top</a>)"},
      {L, R"(<IMG SRC=Logo.GIF ALT="Logo" WIDTH=10>)", R"(<img src=Logo.GIF alt="Logo" width=10>)"},
      {L, R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">)", R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">)"},
      {L, "<BODY BGCOLOR=#FFFFFF TEXT=#000000>", "<body bgcolor=#FFFFFF text=#000000>"},
      {U, R"(<a href="Index.HTM">Top</a>)", R"(<A HREF="Index.HTM">Top</A>)"},
      {U, "<img src=logo.gif alt=\"Logo\" width=10>\n", "<IMG SRC=logo.gif ALT=\"Logo\" WIDTH=10>\n"},
      {L, "", ""},
      {L, "\n", "\n"},
      // A tag continued from the previous line starts outside.
      {L, "HREF=X.HTM>Next <B>", "HREF=X.HTM>Next <b>"},
      // "!" in state 1 stops converting; in state 2 it is a value byte.
      {L, "<!-- note -->", "<!-- note -->"},
      {L, "<A B!C D>", "<a b!C D>"},
      {L, "<A HREF=Hi!x>", "<a href=Hi!x>"},
      {L, R"(<A "Hi!" B>)", R"(<a "Hi!" B>)"},
      // Text is never converted: "=" and quotes are text there, whatever follows.
      {L, "a = Bc d", "a = Bc d"},
      {L, "X=1 AND Y>Z", "X=1 AND Y>Z"},
      {L, "<p>a = 1 (ON)</p>", "<p>a = 1 (ON)</p>"},
      {L, R"(x="I" &lt;DPL # Ian)", R"(x="I" &lt;DPL # Ian)"},
      {L, R"(Say "hi <B>x</B>)", R"(Say "hi <b>x</b>)"},
      {U, "Don't <b>stop</b>", "Don't <B>stop</B>"},
      // A ">" in quotes ends converting; the "<" of the next tag starts it
      // again with no quote open.
      {L, R"(<IMG ALT="a>b" SRC=x.gif>)", R"(<img alt="a>b" SRC=x.gif>)"},
      {L, R"(<A TITLE="a>B" X>C<B>D</B>)", R"(<a title="a>B" X>C<b>D</b>)"},
      // "=" and blanks inside quotes.
      {L, R"(<A HREF="x?a=1&b=2" CLASS=K>)", R"(<a href="x?a=1&b=2" class=K>)"},
      {L, R"(<A HREF="a B">)", R"(<a href="a B">)"},
      // Single quotes protect as double ones do; each kind is plain text
      // inside the other.
      {L, "<A TITLE='Big Box'>", "<a title='Big Box'>"},
      {L, R"(<A TITLE="It's Mine" ID=X>)", R"(<a title="It's Mine" id=X>)"},
      {U, R"(<a onclick='f("a b")' id=x>)", R"(<A ONCLICK='f("a b")' ID=x>)"},
      // "<?" and "<%" open no tag: declarations, processing instructions and
      // server code keep every byte.
      {U, R"(<?xml version="1.0" encoding="utf-8"?>)", R"(<?xml version="1.0" encoding="utf-8"?>)"},
      {U, "<?php echo $title; ?><b>", "<?php echo $title; ?><B>"},
      {L, "<% Response.Write X %><B>", "<% Response.Write X %><b>"},
      // Comments are not followed past the "!".
      {L, "<!-- <B>x</B> -->", "<!-- <b>x</b> -->"},
      {L, "<!-- width=100 Height -->", "<!-- width=100 Height -->"},
      // Blanks around "=".
      {L, "<A HREF = X.HTM>", "<a href = x.htm>"},
      {L, R"(<A HREF = "X.HTM">)", R"(<a href = "X.HTM">)"},
      {L, R"(<IMG SRC="A.GIF"ALT="B">)", R"(<img src="A.GIF"ALT="B">)"},
      // Only 0x20 is a blank.
      {L, "<IMG SRC=a.gif\tALT=x>", "<img src=a.gif\tALT=x>"},
      // Bytes above 0x7F never change, whatever the state.
      {L, "<\xC0\xC1\xD0\xE9 \xFF>", "<\xC0\xC1\xD0\xE9 \xFF>"},
      {U, "<\xE0\xE1\xF0\xF9>", "<\xE0\xE1\xF0\xF9>"},
      // NUL is an ordinary byte.
      {L, std::string("<A\0B>C", 6), std::string("<a\0b>C", 6)},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Scan(c.input, c.mode), c.expected);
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
      // A lead byte followed by a byte that cannot be a second byte: that byte stands alone.
      {Charset::ShiftJis, L, "<A \x83\nB>", "<a \x83\nb>"},
      // Half-width kana (A1-DF) are single bytes.
      {Charset::ShiftJis, L, "<A \xB1" "B>", "<a \xB1" "b>"},
      // The same bytes read as single bytes, to show what is at stake.
      {Charset::SingleByte, L, "<IMG ALT=x " + a + "B>", "<img alt=x \x83\x61" "b>"},
      // Kanji bytes change neither case nor state nor the quote flag.
      {Charset::Iso2022Jp, U, "<p>" + kanjiIn + "<g>e" + kanjiOut + "<b>", "<P>" + kanjiIn + "<g>e" + kanjiOut + "<B>"},
      {Charset::Iso2022Jp, L, "<A " + kanjiIn + "M=C\"0!" + kanjiOut + " B>", "<a " + kanjiIn + "M=C\"0!" + kanjiOut + " b>"},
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
      {Charset::Iso2022Jp, L, "<A \x1b\"b C>", "<a \x1b\"b C>"},
      // But a letter right after ESC or ESC $ keeps its case: "n" made "N"
      // would be a single shift, "b" made "B" a shift into kanji.
      {Charset::Iso2022Jp, U, "<a \x1bn \x1b$b c>", "<A \x1bn \x1b$b C>"},
      // What follows an ESC that makes no sequence is read as ever: another ESC, or kanji.
      {Charset::Iso2022Jp, L, "\x1b$\x1b$B<A\x1b(B<B>", "\x1b$\x1b$B<A\x1b(B<b>"},
      {Charset::Iso2022Jp, L, "\x1b$B\x1b<A\x1b(B<B>", "\x1b$B\x1b<A\x1b(B<b>"},
  };
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Scan(c.input, c.mode, c.charset), c.expected);
  }
}

TEST(ConvertLineTags, MultibyteStateCarriesAcrossChunksButTagStateDoesNot) {
  // Shift_JIS ア cut between two chunks: its second byte "A" stays.
  MultibyteCursor sjis(Charset::ShiftJis);
  std::string first = "<X \x83", second = "A B>";
  ConvertLineTags(first, L, sjis);
  ConvertLineTags(second, L, sjis);
  EXPECT_EQ(first, "<x \x83");
  EXPECT_EQ(second, "A B>");  // fresh tag state: outside until a "<"

  // ISO-2022-JP: an escape sequence cut after ESC $, and a shift that lasts
  // into the next chunk.
  MultibyteCursor jis(Charset::Iso2022Jp);
  std::string a = "<A\x1b$", b = "B<g", c = "\x1b(B<I>";
  ConvertLineTags(a, L, jis);
  ConvertLineTags(b, L, jis);
  ConvertLineTags(c, L, jis);
  EXPECT_EQ(a + b + c, "<a\x1b$B<g\x1b(B<i>");
}

}  // namespace
}  // namespace zormin
