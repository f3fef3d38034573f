// zormin-cli tags: the filter, files named on the command line, and usage errors.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "cli_text.h"
#include "files/convert_file.h"
#include "test_util.h"

namespace zormin {
namespace {

using namespace std::string_literals;
using testing::ReadFileBytes;
using testing::RunProcess;
using testing::WriteFileBytes;

class CliTagsTest : public testing::TempDirTest {};

// The filter gives exactly what converting the file gives.
TEST_F(CliTagsTest, FilterOutputEqualsFileOutput) {
  std::vector<std::string> inputs;
  for (const char* encoding : {"SHIFT_JIS", "EUC-JP", "ISO-2022-JP", "UTF-8"}) {
    inputs.push_back(testing::Encode("<P CLASS=X>ソフトウェア 主上</P>\r\n<SCRIPT>\nA<B\n</SCRIPT>\n<B>", encoding));
  }
  std::mt19937 rng(7);
  std::string noise(3000, ' ');
  for (char& c : noise) c = "<>=\"! \r\nAbZ\x83\x1b$B("[rng() % 16];
  inputs.push_back(noise);
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto filtered = RunProcess({ZORMIN_CLI, "tags", "--upper"}, inputs[i]);
    EXPECT_EQ(filtered.exitCode, 0) << filtered.err;
    const auto file = dir() / "f.htm";
    WriteFileBytes(file, inputs[i]);
    const auto converted = RunProcess({ZORMIN_CLI, "tags", "--upper", file.string()});
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(filtered.out, ReadFileBytes(file));
  }
  // "-" names standard input too.
  EXPECT_EQ(RunProcess({ZORMIN_CLI, "tags", "--lower", "--encoding", "shift_jis", "-"}, "<A>\x83\x41").out,
            "<a>\x83\x41");
}

TEST_F(CliTagsTest, GoesOnAfterAFailedFileAndReportsIt) {
  WriteFileBytes(dir() / "a.htm", "<A>\n");
  WriteFileBytes(dir() / "b.htm", "<B>\n");
  // An empty word names no file (not the folder it would be taken for).
  const auto result = RunProcess({ZORMIN_CLI, "tags", "--lower", "a.htm", "missing.htm", "", "b.htm"}, {}, dir());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "zormin-cli: missing.htm: " + testing::CliText(MessageId::InputNotOpened) +
                            " (No such file or directory)\nzormin-cli: '': " + testing::CliText(MessageId::InputNotOpened) +
                            " (No such file or directory)\n");
  EXPECT_EQ(ReadFileBytes(dir() / "a.htm"), "<a>\n");
  EXPECT_EQ(ReadFileBytes(dir() / "b.htm"), "<b>\n");

  const auto copies = RunProcess({ZORMIN_CLI, "tags", "--upper", "--subfolder=out", "a.htm"}, {}, dir());
  EXPECT_EQ(copies.exitCode, 0) << copies.err;
  EXPECT_EQ(ReadFileBytes(dir() / "out" / "a.htm"), "<A>\n");
}

// Files named on the command line that are not text are skipped, each with
// a message, unless --force; legacy text with Ctrl-Z or ISO-2022-JP escapes
// is text. The filter converts what it is given.
TEST_F(CliTagsTest, SkipsBinaryFilesUnlessForced) {
  const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR<A>"s;
  const std::string nul = "<P>a\0b</P>\n"s;
  WriteFileBytes(dir() / "a.png", png);
  WriteFileBytes(dir() / "nul.htm", nul);
  WriteFileBytes(dir() / "old.htm", "<P>\x1B$B$3\x1B(B</P>\n\x1A");
  auto result = RunProcess({ZORMIN_CLI, "tags", "--lower", "a.png", "nul.htm", "old.htm"}, {}, dir());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "zormin-cli: a.png: not text: skipped\nzormin-cli: nul.htm: not text: skipped\n");
  EXPECT_EQ(ReadFileBytes(dir() / "a.png"), png);
  EXPECT_EQ(ReadFileBytes(dir() / "nul.htm"), nul);
  EXPECT_EQ(ReadFileBytes(dir() / "old.htm"), "<p>\x1B$B$3\x1B(B</p>\n\x1A");

  EXPECT_EQ(RunProcess({ZORMIN_CLI, "tags", "--lower", "-"}, nul).out, "<p>a\0b</p>\n"s);
  result = RunProcess({ZORMIN_CLI, "tags", "--lower", "--force", "a.png", "nul.htm"}, {}, dir());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFileBytes(dir() / "nul.htm"), "<p>a\0b</p>\n"s);
  EXPECT_NE(ReadFileBytes(dir() / "a.png"), png);
}

// XHTML is not given upper-case names unless --force: a FILE is left alone,
// and standard input passed on as it is, with a message and exit status 1.
TEST_F(CliTagsTest, XhtmlKeepsLowerCaseNamesUnlessForced) {
  const std::string page = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><p>x</p></html>\n";
  const std::string upper = "<HTML XMLNS=\"http://www.w3.org/1999/xhtml\"><P>x</P></HTML>\n";
  WriteFileBytes(dir() / "a.htm", page);
  auto result = RunProcess({ZORMIN_CLI, "tags", "--upper", "a.htm"}, {}, dir());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "zormin-cli: a.htm: XHTML: upper-case names would make it invalid\n");
  EXPECT_EQ(ReadFileBytes(dir() / "a.htm"), page);
  result = RunProcess({ZORMIN_CLI, "tags", "--upper"}, page);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, page);
  EXPECT_EQ(result.err, "zormin-cli: -: XHTML: upper-case names would make it invalid\n");

  EXPECT_EQ(RunProcess({ZORMIN_CLI, "tags", "--upper", "--force"}, page).out, upper);
  EXPECT_EQ(RunProcess({ZORMIN_CLI, "tags", "--lower"}, upper).out, page);
  result = RunProcess({ZORMIN_CLI, "tags", "--upper", "--force", "a.htm"}, {}, dir());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFileBytes(dir() / "a.htm"), upper);
}

// With no FILE and a terminal for standard input, tags says what it would
// read instead of waiting in silence; "-" reads the terminal all the same.
// As a filter and in place, every line end stays as it was read, unless
// --line-ends crlf asks for CR LF everywhere; "keep" is taken too.
TEST_F(CliTagsTest, KeepsLineEndsUnlessAskedForCrLf) {
  const std::string input = "<A>\n<B>\r\n<I>\r<U>", kept = "<a>\n<b>\r\n<i>\r<u>",
                    crlf = "<a>\r\n<b>\r\n<i>\r<u>";
  const struct {
    std::vector<std::string> options;
    std::string expected;
  } rows[] = {{{}, kept}, {{"--line-ends", "keep"}, kept}, {{"--line-ends=crlf"}, crlf}};
  const auto file = dir() / "a.htm";
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.options));
    std::vector<std::string> filter = {ZORMIN_CLI, "tags", "--lower"};
    filter.insert(filter.end(), row.options.begin(), row.options.end());
    const auto filtered = RunProcess(filter, input);
    EXPECT_EQ(filtered.exitCode, 0) << filtered.err;
    EXPECT_EQ(filtered.out, row.expected);
    WriteFileBytes(file, input);
    std::vector<std::string> inPlace = filter;
    inPlace.push_back(file.string());
    const auto result = RunProcess(inPlace);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(file), row.expected);
  }
}

// The progress line never wraps, and never cuts a character in two.
TEST(ProgressText, FitsTheTerminal) {
  struct Row {
    std::string name;
    size_t columns;
    const char* expected;
  };
  const Row rows[] = {
      {"index.htm", 80, "3/10 index.htm"},
      {"index.htm", 10, "3/10 inde"},
      {"あいう.htm", 12, "3/10 あい"},  // 6 bytes of room: two characters
      {"あいう.htm", 11, "3/10 あ"},    // 5 bytes: the second would be cut
      {"index.htm", 4, "3/10 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.columns);
    EXPECT_EQ(cli::ProgressText(3, 10, row.name, row.columns), row.expected);
  }
}

// The command line run with a terminal as its standard input, on which
// `typed` has been typed ahead; stops after 10 s (a program that waits after
// all). Whether it exited, its status, and what it wrote to standard error.
struct TerminalRun {
  bool exited = false;
  int status = -1;
  std::string err;
};
TerminalRun RunOnATerminal(std::vector<std::string> args, std::string_view typed) {
  TerminalRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  const std::string terminal = ptsname(master);
  if (!typed.empty() && write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    ADD_FAILURE() << "cannot type ahead";
  }
  const int err = memfd_create("stderr", 0);
  args.insert(args.begin(), ZORMIN_CLI);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(terminal.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(err, 2);
    alarm(10);
    execv(ZORMIN_CLI, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : -1;
  run.err = testing::ReadFd(err);
  close(err);
  return run;
}

// On a terminal the question after a failed rename is asked, on a line of its
// own after the failure, and a "y" stops the renaming there.
TEST_F(CliTagsTest, RenameQuestionIsAskedOnATerminal) {
  WriteFileBytes(dir() / "a.htm", "a");
  WriteFileBytes(dir() / "A.HTM", "taken");
  WriteFileBytes(dir() / "b.htm", "b");
  const TerminalRun run = RunOnATerminal({"names", "--upper", "--all", dir().string()}, "y\n");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zormin-cli: a.htm: cannot rename (File exists: " + (dir() / "A.HTM").string() +
                         ")\nzormin-cli: Stop here? [y/N] ");
  EXPECT_TRUE(std::filesystem::exists(dir() / "b.htm"));  // stopped before it
}

TEST(CliTags, RefusesToWaitForATerminal) {
  const TerminalRun run = RunOnATerminal({"tags", "--lower"}, "");
  ASSERT_TRUE(run.exited) << "waited for input";
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("zormin-cli: tags converts standard input, which is a terminal here"));
}

// Output that cannot be written, and input that cannot be read, are
// failures that say why: not exit 0, and not a message without its reason.
TEST_F(CliTagsTest, ReadAndWriteFailuresSayWhy) {
  WriteFileBytes(dir() / "a.htm", "<A>\n");
  const std::string cli = ZORMIN_CLI;
  struct Row {
    std::string command;  // run by sh in the temporary folder
    std::string err;
  };
  const Row rows[] = {
      {cli + " --help >/dev/full", "zormin-cli: cannot write to standard output (No space left on device)\n"},
      {cli + " --version >/dev/full", "zormin-cli: cannot write to standard output (No space left on device)\n"},
      {cli + " run --help >&-", "zormin-cli: cannot write to standard output (Bad file descriptor)\n"},
      {cli + " tags --lower <a.htm >/dev/full", "zormin-cli: -: cannot write the output file (No space left on device)\n"},
      {cli + " tags --lower <. >/dev/null", "zormin-cli: -: cannot read the file (Is a directory)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const auto result = RunProcess({"/bin/sh", "-c", row.command}, {}, dir());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, row.err);
  }
}

// A signal while a named temporary file is written (a file system without
// unnamed files, as FAT: strace makes O_TMPFILE fail so) removes it before
// the program ends; the file stays as it was. Ctrl-\ (SIGQUIT) too.
TEST_F(CliTagsTest, SignalRemovesANamedTemporaryFile) {
  if (RunProcess({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).exitCode != 0) {
    GTEST_SKIP() << "strace is not installed or cannot trace here";
  }
  const auto file = dir() / "a.htm";
  // The third open in the folder is the unnamed temporary file's (after its
  // lock and the file): refused, a named one is made.
  for (const char* signal : {"SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT"}) {
    SCOPED_TRACE(signal);
    WriteFileBytes(file, "<A>\n");
    const auto result = RunProcess({"/usr/bin/strace", "-f", "-o", "/dev/null", "-P", dir().string(), "-P",
                                    (dir() / "zormin.tmp").string(), "-e", "trace=openat,write", "-e",
                                    "inject=openat:error=EOPNOTSUPP:when=3", "-e",
                                    "inject=write:signal=" + std::string(signal) + ":when=1", ZORMIN_CLI, "tags",
                                    "--lower", file.string()});
    EXPECT_EQ(result.exitCode, -1) << result.err;  // ended by the signal
    EXPECT_EQ(ReadFileBytes(file), "<A>\n");
    EXPECT_FALSE(std::filesystem::exists(dir() / "zormin.tmp"));
  }
}

TEST(CliTags, UsageErrors) {
  struct Row {
    std::vector<std::string> args;
    const char* says;
  };
  const Row rows[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"tags"}, "tags needs --upper or --lower"},
      {{"tags", "--upper", "--lower"}, "--upper and --lower exclude each other"},
      {{"tags", "--lower", "--encoding", "latin1"}, "unknown encoding 'latin1' (auto, shift_jis, euc-jp, iso-2022-jp, utf-8)"},
      {{"tags", "--lower", "--encoding"}, "--encoding needs a value"},
      {{"tags", "--lower", "--subfolder", "x"}, "--subfolder needs FILE arguments"},
      {{"tags", "--lower", "--subfolder=", "a.htm"}, "--subfolder '' is not one folder: a name without '/', and not '.' or '..'"},
      {{"tags", "--lower", "--bogus", "a.htm"}, "unknown option '--bogus' for tags"},
      {{"tags", "--lower", "--line-ends", "cr"}, "unknown line ends 'cr' (crlf, keep)"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv{ZORMIN_CLI};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const auto result = RunProcess(argv);
    SCOPED_TRACE(::testing::PrintToString(row.args));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "zormin-cli: "s + row.says + "\nTry 'zormin-cli --help'.\n");
    EXPECT_EQ(result.out, "");
  }
  for (const char* name : {"utf8", "sjis", "cp932", "eucjp", "jis"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RunProcess({ZORMIN_CLI, "tags", "--lower", "--encoding", name}, "<A>").out, "<a>");
  }
  const auto help = RunProcess({ZORMIN_CLI, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("zormin-cli tags --upper|--lower"), std::string::npos);
  EXPECT_EQ(RunProcess({ZORMIN_CLI, "--version"}).out, "zormin-cli " ZORMIN_VERSION "\n");
}

}  // namespace
}  // namespace zormin

namespace zormin {
namespace {

namespace fs = std::filesystem;

// Files named side by side on the command line, converted on several threads:
// the messages and the files come out as one after the other gives them,
// a name given twice (here or through another folder's path) included.
TEST_F(CliTagsTest, ManyJobsGiveWhatOneGives) {
  // Copies too: "blocked/out" is a file, so no copy can go into that folder.
  const auto fill = [&] {
    fs::remove_all(dir() / "out");
    fs::remove_all(dir() / "more" / "out");
    fs::create_directories(dir() / "sub");
    fs::create_directories(dir() / "more");
    fs::create_directories(dir() / "blocked");
    testing::WriteFileBytes(dir() / "blocked" / "out", "not a folder");
    testing::WriteFileBytes(dir() / "blocked" / "b.htm", "<B>b</B>\n");
    testing::WriteFileBytes(dir() / "more" / "m.htm", "<I>m</I>\n");
    for (int i = 0; i < 12; ++i) {
      testing::WriteFileBytes(dir() / ("p" + std::to_string(i) + ".htm"),
                              i % 4 == 1 ? std::string("<B>\0</B>", 8) : "<P CLASS=X>" + std::to_string(i) + "</P>\n");
    }
  };
  const std::vector<std::string> names = {"p0.htm", "p1.htm", "p2.htm", "p0.htm", "missing.htm", "p3.htm",
                                          "blocked/b.htm", "p5.htm", "sub/../p2.htm", "p6.htm", "more/m.htm",
                                          "p7.htm", "p8.htm", "p9.htm", "p10.htm", "blocked/b.htm", "p11.htm",
                                          "p4.htm", "p0.htm"};
  const auto read = [&](const fs::path& folder) {
    std::string files;
    for (int i = 0; i < 12; ++i) files += testing::ReadFileBytes(folder / ("p" + std::to_string(i) + ".htm")) + "|";
    return files + testing::ReadFileBytes(folder / "m.htm") + "|" + testing::ReadFileBytes(folder / "b.htm");
  };
  for (const bool copies : {false, true}) {
    for (const bool sync : {true, false}) {
      std::string firstErr, firstFiles;
      int firstStatus = -1;
      for (const char* jobs : {"1", "2", "5"}) {
        SCOPED_TRACE(std::string(jobs) + (sync ? " sync" : " no-sync") + (copies ? " copies" : ""));
        fill();
        std::vector<std::string> argv = {ZORMIN_CLI, "tags", "--lower", "--jobs", jobs};
        if (!sync) argv.push_back("--no-sync");
        if (copies) argv.insert(argv.end(), {"--subfolder", "out"});
        argv.insert(argv.end(), names.begin(), names.end());
        const auto result = RunProcess(argv, {}, dir());
        const std::string files = read(copies ? dir() / "out" : dir()) + "|" + read(dir() / "more" / (copies ? "out" : ""));
        if (firstStatus < 0) {
          firstStatus = result.exitCode;
          firstErr = result.err;
          firstFiles = files;
          EXPECT_NE(result.err.find("missing.htm"), std::string::npos);
          EXPECT_NE(files.find("<p class=X>0</p>"), std::string::npos);
          EXPECT_NE(files.find("<i>m</i>"), std::string::npos);
          EXPECT_EQ(result.err.find("blocked/out") != std::string::npos, copies) << result.err;
          continue;
        }
        EXPECT_EQ(result.exitCode, firstStatus);
        EXPECT_EQ(result.err, firstErr);
        EXPECT_EQ(files, firstFiles);
      }
    }
  }
}

}  // namespace
}  // namespace zormin
