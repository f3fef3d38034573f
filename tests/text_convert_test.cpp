// Whole texts: tags across lines and blocks, line ends, encodings, and a
// randomized comparison with a plain model of the rules.

#include "files/text_stream.h"
#include "text/text_convert.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/scan_model.h"
#include "test_util.h"
#include "text/charset.h"

namespace zormin {
namespace {

using testing::Encode;

constexpr CaseMode L = CaseMode::Lower;
constexpr CaseMode U = CaseMode::Upper;

// An in-memory file holding `bytes`, positioned at its start.
int MemoryFile(std::string_view bytes) {
  const int fd = memfd_create("zormin-test", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string Convert(std::string_view input, CaseMode mode, TextConvertOptions options = {},
                    TextConvertReport* report = nullptr) {
  const int in = MemoryFile(input);
  const int out = memfd_create("zormin-out", MFD_CLOEXEC);
  EXPECT_EQ(ConvertText(in, out, mode, options, report).status, StreamStatus::Ok);
  std::string result = testing::ReadFd(out);
  close(in);
  close(out);
  return result;
}

struct TextCase {
  const char* what;
  CaseMode mode;
  std::string input;
  std::string expected;
};

TEST(ConvertText, TagsAcrossLinesAndLineEnds) {
  const std::string x600(600, 'x');
  const std::vector<TextCase> cases = {
      {"empty", L, "", ""},
      {"a script's contents are text, its tags and those around it names", L,
       "<P>\n<SCRIPT>\nA<B>\n</SCRIPT>\n<P>", "<p>\r\n<script>\r\nA<B>\r\n</script>\r\n<p>"},
      {"a script on one line", L, "<SCRIPT SRC=a.js></SCRIPT> <B>\n<B>", "<script src=a.js></script> <b>\r\n<b>"},
      {"script tags in any case", L, "<script>\nif (a<b.Length) X\n</Script>\n<B>",
       "<script>\r\nif (a<b.Length) X\r\n</script>\r\n<b>"},
      {"kanji whose bytes read \"<script\" are no script tag", L, "\x1b$B<script>\x1b(B\n<P>\n",
       "\x1b$B<script>\x1b(B\r\n<p>\r\n"},
      {"a script in a value is no script tag", L, "<A HREF=\"javascript:Go()\">\n<B>",
       "<a href=\"javascript:Go()\">\r\n<b>"},
      {"line ends", U, "<a>\r\n<b>\n<c>\r<d>\r", "<A>\r\n<B>\r\n<C>\r<D>\r"},
      {"CR CR LF", U, "<a>\r\r\n", "<A>\r\r\n"},
      {"a tag over lines", L, "<A\r\nHREF=X\nTITLE=\"Y\"\r>", "<a\r\nhref=X\r\ntitle=\"Y\"\r>"},
      {"a long line", L, x600 + "<AB CD>" + x600 + "<SCRIPT>\n<B>", x600 + "<ab cd>" + x600 + "<script>\r\n<B>"},
      {"NUL and Ctrl-Z are ordinary bytes", L, std::string("<A>\0<B>\x1a<C>\n", 13),
       std::string("<a>\0<b>\x1a<c>\r\n", 14)},
  };
  TextConvertOptions crlf;
  crlf.lineEnds = LineEnds::CrLf;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(c.input, c.mode, crlf), c.expected);
  }
}

// Each line end as it was read (the default), or CR LF everywhere; the
// conversion the same either way.
TEST(ConvertText, LineEndsKeptOrMadeCrLf) {
  const std::string x253(253, 'x');
  struct Case {
    const char* what;
    std::string input, keep, crlf;
  };
  const std::vector<Case> cases = {
      {"LF", "<A>\n<B>\n", "<a>\n<b>\n", "<a>\r\n<b>\r\n"},
      {"CR LF", "<A>\r\n<B>\r\n", "<a>\r\n<b>\r\n", "<a>\r\n<b>\r\n"},
      {"mixed", "<A>\r\n<B>\n<C>", "<a>\r\n<b>\n<c>", "<a>\r\n<b>\r\n<c>"},
      {"a lone CR is no line end", "<A>\r<B>\n", "<a>\r<b>\n", "<a>\r<b>\r\n"},
      {"a CR LF inside a tag", "<A\r\nB>\n", "<a\r\nb>\n", "<a\r\nb>\r\n"},
      {"a tag past 255 bytes", x253 + "<AB CD>\n", x253 + "<ab cd>\n", x253 + "<ab cd>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextConvertOptions crlf;
    crlf.lineEnds = LineEnds::CrLf;
    EXPECT_EQ(Convert(c.input, L), c.keep);
    EXPECT_EQ(Convert(c.input, L, crlf), c.crlf);
  }
}

// Whether the output differs from the input: a letter changed case, or a CR
// was put before a line feed.
TEST(ConvertText, ReportsWhetherAnythingChanged) {
  struct Case {
    std::string input;
    LineEnds lineEnds;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"", LineEnds::CrLf, false},
      {"<a href=X>\r\n", LineEnds::CrLf, false},
      {"<a href=X>\n", LineEnds::CrLf, true},
      {"<a href=X>\n", LineEnds::Keep, false},
      {"<A>\r\n", LineEnds::Keep, true},
      {"<script>\nX=<B>\n</script>\n", LineEnds::Keep, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    for (size_t blockSize : {512, 1 << 20}) {
      TextConvertOptions options;
      options.lineEnds = c.lineEnds;
      options.blockSize = blockSize;
      options.wholeFileLimit = blockSize == 512 ? 0 : options.wholeFileLimit;
      TextConvertReport report;
      Convert(c.input, L, options, &report);
      EXPECT_EQ(report.changed, c.changed) << "block " << blockSize;
    }
  }
}

struct Sample {
  const char* encoding;
  const char* declared;
  Encoding expected;
};

// Japanese text whose bytes look like markup in the wrong reading: Shift_JIS
// second bytes that are letters (ソフトウェア), ISO-2022-JP kanji that hold
// "<", ">", "=", quotes and "!" (七主上下予但亜).
std::string JapanesePage(const char* declared, bool lower) {
  std::string page = lower ? "<html>\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" : 
                             "<HTML>\n<HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=";
  page += declared;
  page += lower ? "\"></head>\n<body>\n<img src=Logo.GIF alt=ソフト ウェア イメージ width=10>\n"
                  "<p>七つの主な上下予定 = 但し亜 アイウ</p>\n</body>\n"
                : "\"></HEAD>\n<BODY>\n<IMG SRC=Logo.GIF ALT=ソフト ウェア イメージ WIDTH=10>\n"
                  "<P>七つの主な上下予定 = 但し亜 アイウ</P>\n</BODY>\n";
  return page;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(ConvertText, JapaneseTextInEachEncodingKeepsEveryCharacter) {
  const std::vector<Sample> samples = {
      {"SHIFT_JIS", "Shift_JIS", Encoding::ShiftJis},
      {"EUC-JP", "EUC-JP", Encoding::EucJp},
      {"ISO-2022-JP", "ISO-2022-JP", Encoding::Iso2022Jp},
      {"UTF-8", "UTF-8", Encoding::Utf8},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.encoding);
    const std::string upper = Encode(JapanesePage(s.declared, false), s.encoding);
    const std::string lower = Encode(JapanesePage(s.declared, true), s.encoding);
    TextConvertReport report;
    EXPECT_EQ(Convert(upper, L, {}, &report), lower);
    EXPECT_EQ(report.encoding, s.expected);
    EXPECT_EQ(Convert(lower, U), upper);
    // Named explicitly, the same.
    TextConvertOptions named;
    named.encoding = s.expected;
    named.lineEnds = LineEnds::CrLf;
    EXPECT_EQ(Convert(upper, L, named), WithCrLf(lower));
  }
}

TEST(ConvertText, MultibyteCharactersInLongLines) {
  // An escape sequence into kanji, and Shift_JIS characters, each at the
  // 255th byte of a line, in a tag.
  const std::string x250(250, 'x'), x251(251, 'x');
  const std::string jis = "<P>" + x250 + "\x1b$B<g>e\x1b(B</P>\n";
  ASSERT_EQ(jis.substr(253, 2), "\x1b$");
  EXPECT_EQ(Convert(jis, U), jis);
  EXPECT_EQ(Convert("<P " + x250 + "\x1b$B<g>e\x1b(B b>\n", U), "<P " + std::string(250, 'X') + "\x1b$B<g>e\x1b(B B>\n");

  // 0x83 0x83 is ャ, 0x83 0x41 ア: the second "A" is a letter of its own.
  TextConvertOptions named;
  named.encoding = Encoding::ShiftJis;
  EXPECT_EQ(Convert("<B " + x251 + "\x83\x83\x83\x41" "A>\n", L, named), "<b " + x251 + "\x83\x83\x83\x41" "a>\n");
}

struct DetectCase {
  const char* what;
  std::string bytes;
  Encoding expected;
};

TEST(CharsetDetector, DecidesFromTheWholeText) {
  const std::string kanji = "日本語のページ";
  const std::vector<DetectCase> cases = {
      {"ASCII", "<HTML></HTML>\n", Encoding::Utf8},
      {"UTF-8", kanji, Encoding::Utf8},
      {"Shift_JIS", Encode(kanji, "SHIFT_JIS"), Encoding::ShiftJis},
      {"EUC-JP", Encode(kanji, "EUC-JP"), Encoding::EucJp},
      {"ISO-2022-JP", Encode(kanji, "ISO-2022-JP"), Encoding::Iso2022Jp},
      {"half-width kana, valid only as Shift_JIS", "\xB1\xB2\xB3", Encoding::ShiftJis},
      {"valid in both, undeclared, no kana either way", "\xB1\xB2", Encoding::ShiftJis},
      {"valid in both, declared EUC-JP", "<meta charset=\"euc-jp\">\xB1\xB2", Encoding::EucJp},
      {"valid in both, declared Shift_JIS", "<meta charset=x-sjis>\xA4\xA2\xA4\xA4", Encoding::ShiftJis},
      {"valid in both, undeclared, EUC-JP kana", "\xA4\xA2\xA4\xA4\xB1\xB2", Encoding::EucJp},
      {"declared EUC-JP but Shift_JIS bytes", "<meta charset=euc-jp>\x83\x41", Encoding::ShiftJis},
      {"valid in neither", "\x80\xFF", Encoding::ShiftJis},
      {"UTF-8 cut short at the end", "\xE6\x97", Encoding::ShiftJis},
      {"ISO-2022-JP wins over 8-bit bytes", "\xA4\xA2\x1b$B$\"\x1b(B", Encoding::Iso2022Jp},
      {"an escape that shifts into no Japanese set", "\x1b(B<A>", Encoding::Utf8},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Fed whole and fed a byte at a time alike.
    CharsetDetector whole, bytewise;
    whole.Feed(c.bytes);
    for (char b : c.bytes) bytewise.Feed({&b, 1});
    EXPECT_EQ(whole.Result(), c.expected);
    EXPECT_EQ(bytewise.Result(), c.expected);
  }
}

// The rules as plainly as they can be put (fuzz/scan_model.h), with every
// line feed written as CR LF.
std::string ModelConvert(const std::string& raw, CaseMode mode, Charset charset) {
  const std::string text = model::Convert(raw, mode, charset);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string RandomText(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {
      "<", ">", "=", "\"", "'", "!", "?", "%", " ", "\t", "\n", "\r\n", "\r", "a", "B", "z", "Q", "<A HREF=",
      "<A T='", "<?", "?>", "<%", "<SCRIPT>", "</SCRIPT>", "<script>", "</Script>", "<TITLE>", "</title>",
      "javascript", "\x83\x41", "\x83", "\xA4\xA2", "\xE6\x97\xA5", "\x1b$B", "\x1b(B", "<g>e", "\x1b(I",
      std::string(1, '\0'), "\x1a", std::string(300, 'w'), "<!--", "-->", "x=1 y", "</"};
  std::uniform_int_distribution<size_t> count(0, 120), pick(0, pieces.size() - 1);
  std::string text;
  for (size_t n = count(rng); n > 0; --n) text += pieces[pick(rng)];
  return text;
}

bool OnlyCaseChanged(const std::string& in, const std::string& out, CaseMode mode) {
  if (in.size() != out.size()) return false;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != out[i] && MapAsciiCase(in[i], mode) != out[i]) return false;
  }
  return true;
}

TEST(ConvertText, RandomTextsFollowTheModelAtEveryBlockSize) {
  std::mt19937 rng(20261211);
  const std::vector<Encoding> encodings = {Encoding::Auto, Encoding::ShiftJis, Encoding::Iso2022Jp, Encoding::Utf8};
  for (int round = 0; round < 300; ++round) {
    const std::string input = RandomText(rng);
    const CaseMode mode = (round % 2 != 0) ? U : L;
    const Encoding encoding = encodings[static_cast<size_t>(round) % encodings.size()];
    CharsetDetector detector;
    detector.Feed(input);
    const Encoding effective = encoding == Encoding::Auto ? detector.Result() : encoding;
    const std::string expected = ModelConvert(input, mode, CharsetOf(effective));
    SCOPED_TRACE(::testing::Message() << "round " << round);

    // Apart from the CRs put before bare line feeds, only letters change case.
    std::string withoutAddedCr;
    for (size_t i = 0; i < expected.size(); ++i) {
      const bool added = expected[i] == '\r' && i + 1 < expected.size() && expected[i + 1] == '\n' &&
                         (withoutAddedCr.size() >= input.size() || input[withoutAddedCr.size()] != '\r');
      if (!added) withoutAddedCr += expected[i];
    }
    EXPECT_TRUE(OnlyCaseChanged(input, withoutAddedCr, mode));

    for (size_t blockSize : {512, 777, 4096, 1 << 20}) {
      TextConvertOptions options;
      options.encoding = encoding;
      options.blockSize = blockSize;
      options.wholeFileLimit = (blockSize == 777) ? 0 : options.wholeFileLimit;  // read twice
      TextConvertReport report;
      // By default the line ends are kept: the model's text without the added CRs.
      ASSERT_EQ(Convert(input, mode, options, &report), withoutAddedCr) << "block " << blockSize << ", keep";
      EXPECT_EQ(report.changed, withoutAddedCr != input);
      options.lineEnds = LineEnds::CrLf;
      ASSERT_EQ(Convert(input, mode, options, &report), expected) << "block " << blockSize;
      EXPECT_EQ(report.changed, expected != input);
    }
  }
}

// Converts what a pipe delivers, as a filter does.
std::string ConvertPiped(const std::string& input, CaseMode mode, const TextConvertOptions& options,
                         TextConvertReport* report) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::thread writer([&] {
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
  });
  const int out = memfd_create("zormin-out", MFD_CLOEXEC);
  EXPECT_EQ(ConvertText(fds[0], out, mode, options, report).status, StreamStatus::Ok);
  writer.join();
  close(fds[0]);
  std::string result = testing::ReadFd(out);
  close(out);
  return result;
}

// A long text is converted as it is read until its encoding matters, and
// from there once the encoding is decided: read as single bytes, the "b" of
// "ESC $ b" would be made "B", which makes the ESC $ B that shifts
// ISO-2022-JP into kanji.
TEST(ConvertText, TheRestFromWhereTheEncodingMattersIsConvertedAsDecided) {
  std::string input;
  while (input.size() < 20000) input += "<p class=a>text</p>\n";
  input += "<p \x1b$b>x</p>\n" + Encode("<p>日本</p>\n", "ISO-2022-JP");
  for (int i = 0; i < 100; ++i) input += "<p class=b>more</p>\n";
  for (const CaseMode mode : {U, L}) {
    TextConvertOptions options;
    options.wholeFileLimit = 16384;  // the ESC comes well inside the second read
    options.blockSize = 4096;
    options.lineEnds = LineEnds::CrLf;  // as the model writes them
    TextConvertReport report;
    EXPECT_EQ(ConvertPiped(input, mode, options, &report), ModelConvert(input, mode, Charset::Iso2022Jp));
    EXPECT_EQ(report.encoding, Encoding::Iso2022Jp);
  }
}

// A pipe cannot be read twice: a long input is converted as it comes until
// its encoding matters ("<Pア>": the second byte of ア is "A"), and from
// there copied aside while its encoding is decided.
TEST(ConvertText, LongInputFromAPipe) {
  std::string input;
  while (input.size() < 300000) {
    input += Encode(input.size() > 150000 && input.size() < 150040 ? "<Pア>\n" : "<P CLASS=A>ソフトウェア</P>\n",
                    "SHIFT_JIS");
  }
  TextConvertOptions options;
  options.wholeFileLimit = 4096;
  options.lineEnds = LineEnds::CrLf;
  TextConvertReport report;
  EXPECT_EQ(ConvertPiped(input, L, options, &report), ModelConvert(input, L, Charset::ShiftJis));
  EXPECT_EQ(report.encoding, Encoding::ShiftJis);
}

}  // namespace
}  // namespace zormin
