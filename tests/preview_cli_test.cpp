// zormin-cli --check, --diff, --dry-run, --stats and --recursive, run as a
// user runs them: what they print, their exit status, and a tree that the
// looks at the work leave exactly as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_text.h"
#include "files/folder_name.h"
#include "test_util.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ReadFileBytes;
using testing::RunProcess;
using testing::WriteFileBytes;

// Everything a look at the work must leave alone: each entry's kind, mode,
// times, bytes or link target. A folder's times change when a name is made
// in it, even one taken away again, as a temporary file would be.
std::map<std::string, std::string> Snapshot(const fs::path& top) {
  std::map<std::string, std::string> entries;
  std::vector<fs::path> pending{top};
  while (!pending.empty()) {
    const fs::path at = pending.back();
    pending.pop_back();
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_nsec) + " ";
    if (S_ISLNK(st.st_mode)) {
      what += fs::read_symlink(at).native();
    } else if (S_ISDIR(st.st_mode)) {
      for (const auto& entry : fs::directory_iterator(at)) pending.push_back(entry.path());
    } else if ((st.st_mode & 0444) != 0) {
      what += ReadFileBytes(at);
    }
    entries[fs::relative(at, top).native()] = what;
  }
  return entries;
}

constexpr std::string_view kInCase = "<html>\n<body class=a>In case</body>\n</html>\n";
constexpr std::string_view kOutOfCase = "<HTML>\n<Body Class=a>Out of case</Body>\n</HTML>\n";
// Shift_JIS: the second byte of 0x83 0x41 looks like 'A' and is no letter.
constexpr std::string_view kShiftJis = "<P>\x83\x41\x83\x5C</P>\r\n<p>ok</p>\r\n";

class PreviewCliTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The unreadable file is unreadable to root too only through another
    // user: as root the command line runs as nobody, who may read the rest.
    if (testing::IsRoot()) {
      if (RunProcess({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/true"}).exitCode != 0) {
        GTEST_SKIP() << "setpriv cannot change user here";
      }
      m_asUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    fs::permissions(dir(), fs::perms(0755));
    web = dir() / "web";
    fs::create_directory(web);
    WriteFileBytes(web / "in.htm", kInCase);
    WriteFileBytes(web / "out.htm", kOutOfCase);
    WriteFileBytes(web / "sjis.htm", kShiftJis);
    WriteFileBytes(web / "locked.htm", "<B>x</B>\n");
    fs::permissions(web / "locked.htm", fs::perms::none);
  }

  // zormin-cli with `args`, in the temporary folder.
  testing::ProcessResult Cli(std::vector<std::string> args) {
    std::vector<std::string> argv = m_asUser;
    argv.push_back(ZORMIN_CLI);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, {}, dir());
  }

  fs::path web;

 private:
  std::vector<std::string> m_asUser;
};

std::string Failure(std::string_view name) {
  return "zormin-cli: " + std::string(name) + ": " + testing::CliText(MessageId::InputNotOpened) + " (" +
         std::strerror(EACCES) + ")";
}

TEST_F(PreviewCliTest, CheckNamesWhatWouldChange) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    bool lockedFails;
  };
  const Case cases[] = {
      {{"tags", "--lower", "--check", "web/in.htm"}, 0, "", false},
      {{"tags", "--upper", "--check", "web/in.htm", "web/out.htm"}, 1, "web/in.htm\nweb/out.htm\n", false},
      {{"tags", "--lower", "--check", "web/in.htm", "web/out.htm", "web/sjis.htm"}, 1, "web/out.htm\nweb/sjis.htm\n",
       false},
      {{"tags", "--lower", "--check", "--subfolder", "New", "web/in.htm"}, 0, "", false},
      {{"tags", "--lower", "--check", "web/locked.htm", "web/in.htm"}, 1, "", true},
      {{"run", "--lower", "--all", "--check", "web"}, 1, "out.htm\nsjis.htm\n", true},
      {{"run", "--lower", "--file", "in.htm", "--check", "web"}, 0, "", false},
      {{"run", "--upper", "--file", "in.htm", "--check", "--line-ends", "crlf", "web"}, 1, "in.htm\n", false},
      {{"run", "--lower", "--file", "in.htm", "--check", "--line-ends", "crlf", "web"}, 1, "in.htm\n", false},
      {{"run", "--lower", "--all", "--type", "*.*", "--check", "web"}, 1, "out.htm\nsjis.htm\n", true},
      {{"tags", "--check", "web/in.htm"}, 2, "", false},
      {{"tags", "--lower", "--check"}, 2, "", false},
      {{"run", "--lower", "--all", "--check", "--dry-run", "web"}, 2, "", false},
      {{"run", "--lower", "--all", "--color=sometimes", "--diff", "web"}, 2, "", false},
      {{"names", "--lower", "--all", "--check", "web"}, 2, "", false},
  };
  const auto before = Snapshot(dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto result = Cli(c.args);
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    const bool named = result.err.find(Failure(c.args[0] == "tags" ? "web/locked.htm" : "locked.htm")) != std::string::npos;
    EXPECT_EQ(named, c.lockedFails) << result.err;
    // --check always closes with its figures; the question of "*.*" is not asked.
    if (c.status != 2) {
      EXPECT_NE(result.err.find("files looked at: "), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.err.find("--yes"), std::string::npos) << result.err;
  }
  EXPECT_EQ(Snapshot(dir()), before);
  EXPECT_EQ(Cli({"run", "--lower", "--all", "--check", "--quiet", "web"}).err, Failure("locked.htm") + "\n");
  EXPECT_NE(Cli({"run", "--lower", "--all", "--check", "web"}).err.find("files looked at: 4, would change: 2"),
            std::string::npos);
}

// Files are looked at side by side; what is printed, and in which order,
// is what looking at them one after the other prints.
TEST_F(PreviewCliTest, LookingSideBySideGivesWhatOneAtATimeGives) {
  fs::create_directories(web / "deep");
  std::vector<std::string> named;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "p" + std::to_string(i) + ".htm";
    WriteFileBytes(web / "deep" / name, i % 3 == 0 ? kInCase : i % 3 == 1 ? kOutOfCase : kShiftJis);
    named.push_back("web/deep/" + name);
    if (i % 7 == 0) named.push_back("web/locked.htm");
    if (i % 11 == 0) named.push_back("web/none.htm");
  }
  const std::vector<std::vector<std::string>> commands = {
      {"run", "--lower", "--all", "-r", "--check", "web"},
      {"run", "--upper", "--all", "-r", "--diff", "--color=never", "web"},
      {"run", "--lower", "--all", "-r", "--dry-run", "--subfolder", "New", "web"},
  };
  const auto before = Snapshot(dir());
  for (std::vector<std::string> command : commands) {
    for (const bool listed : {false, true}) {
      if (listed) {  // the same as tags FILE...
        command = {"tags", command[1], command[4]};
        if (command[2] == "--dry-run") continue;
        if (command[2] == "--diff") command.push_back("--color=never");
        command.insert(command.end(), named.begin(), named.end());
      }
      SCOPED_TRACE(::testing::PrintToString(command));
      std::vector<std::string> one = command, many = command;
      one.insert(one.begin() + 1, {"--jobs", "1"});
      many.insert(many.begin() + 1, {"--jobs", "4"});
      const auto alone = Cli(one), shared = Cli(many);
      EXPECT_EQ(shared.exitCode, alone.exitCode);
      EXPECT_EQ(shared.out, alone.out);
      EXPECT_EQ(shared.err, alone.err);
      EXPECT_NE(alone.err.find("locked.htm"), std::string::npos) << alone.err;
    }
  }
  EXPECT_EQ(Snapshot(dir()), before);
}

TEST_F(PreviewCliTest, DryRunSaysWhatWouldBeDoneAndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"run", "--lower", "--all", "--dry-run", "web"}, 1, "out.htm\nsjis.htm\n"},
      {{"run", "--upper", "--file", "in.htm", "-n", "web"}, 0, "in.htm\n"},
      {{"run", "--lower", "--file", "in.htm", "-n", "web"}, 0, ""},
      {{"run", "--lower", "--all", "-n", "--subfolder", "New", "web"},
       1,
       "in.htm -> New/in.htm\nout.htm -> New/out.htm\nsjis.htm -> New/sjis.htm\n"},
      // The question a real run asks about "*.*" is not asked.
      {{"run", "--lower", "--all", "-n", "--type", "*.*", "web"}, 1, "out.htm\nsjis.htm\n"},
      {{"names", "--upper", "--all", "-n", "web"},
       0,
       "in.htm -> IN.HTM\nlocked.htm -> LOCKED.HTM\nout.htm -> OUT.HTM\nsjis.htm -> SJIS.HTM\n"},
      {{"names", "--lower", "--all", "-n", "web"}, 0, ""},
      {{"names", "--upper", "--all", "-n", "--type", "*.txt", "web"}, 1, ""},
      {{"tags", "--lower", "-n", "web/in.htm"}, 2, ""},
  };
  const auto before = Snapshot(dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto result = Cli(c.args);
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err.find("--yes"), std::string::npos) << result.err;
  }
  EXPECT_EQ(Snapshot(dir()), before);
  const auto stats = Cli({"names", "--upper", "--all", "-n", "--stats", "web"});
  EXPECT_NE(stats.err.find("files looked at: 4, names to rewrite: 4"), std::string::npos) << stats.err;
}

// The diff of a folder, applied by patch to a copy, gives what a real run
// writes, byte for byte, with either line ends and in either case.
TEST_F(PreviewCliTest, DiffPatchedOntoACopyIsTheRun) {
  const fs::path tree = dir() / "tree";
  fs::create_directories(tree / "sub");
  std::string longText;
  for (int i = 1; i <= 40; ++i) {
    longText += (i % 9 == 0 || i == 12) ? "<Td>" + std::to_string(i) + "</Td>\n" : "row " + std::to_string(i) + "\n";
  }
  const std::map<std::string, std::string> files = {
      {"in.htm", std::string(kInCase)},
      {"out.htm", std::string(kOutOfCase)},
      {"sjis.htm", std::string(kShiftJis)},
      {"long.htm", longText},
      {"noend.htm", "<Html>\r\n<BR>last line without an end"},
      {"endtag.htm", "text\n<A\nHREF=x>"},
      {"lone-cr.htm", "<P>a\rb</P>\n\n<i>\n"},
      {"sub/deep.htm", "<!DOCTYPE html>\n<SCRIPT>\n</SCRIPT>\n<B>b</B>"},
  };
  for (const auto& [name, bytes] : files) WriteFileBytes(tree / name, bytes);

  const std::vector<std::vector<std::string>> options = {
      {"--lower"}, {"--upper"}, {"--lower", "--line-ends", "crlf"}, {"--upper", "--line-ends", "crlf"}};
  for (const auto& option : options) {
    SCOPED_TRACE(::testing::PrintToString(option));
    const fs::path patched = dir() / "patched", converted = dir() / "converted";
    fs::remove_all(patched);
    fs::remove_all(converted);
    fs::copy(tree, patched, fs::copy_options::recursive);
    fs::copy(tree, converted, fs::copy_options::recursive);

    std::vector<std::string> args = {"run", "--all", "-r", "--diff", "tree"};
    args.insert(args.begin() + 1, option.begin(), option.end());
    const auto before = Snapshot(tree);
    const auto diff = Cli(args);
    ASSERT_EQ(diff.exitCode, 0) << diff.err;
    EXPECT_EQ(Snapshot(tree), before);
    EXPECT_EQ(diff.out.find('\033'), std::string::npos);  // no colour off a terminal
    const auto patch = RunProcess({"/usr/bin/patch", "-p1", "--batch", "--silent"}, diff.out, patched);
    ASSERT_EQ(patch.exitCode, 0) << patch.out << patch.err << diff.out;

    args = {"run", "--all", "-r", "--no-sync", "converted"};
    args.insert(args.begin() + 1, option.begin(), option.end());
    const auto run = RunProcess([&] {
      std::vector<std::string> argv{ZORMIN_CLI};
      argv.insert(argv.end(), args.begin(), args.end());
      return argv;
    }(), {}, dir());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& [name, bytes] : files) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadFileBytes(patched / name), ReadFileBytes(converted / name));
    }
  }

  // The same diff on a terminal's terms: coloured as git colours it.
  const auto colored = Cli({"run", "--lower", "--file", "out.htm", "--diff", "--color=always", "tree"});
  EXPECT_EQ(colored.exitCode, 0) << colored.err;
  EXPECT_NE(colored.out.find("\033[1m--- a/out.htm\033[m\n\033[1m+++ b/out.htm\033[m\n\033[36m@@ -1,3 +1,3 @@\033[m\n"
                             "\033[31m-<HTML>\033[m\n"),
            std::string::npos)
      << colored.out;
  // --check with --diff: the diff instead of the names, the status of --check.
  const auto checked = Cli({"tags", "--lower", "--check", "--diff", "tree/in.htm", "tree/out.htm"});
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(checked.out.rfind("--- a/tree/out.htm\n+++ b/tree/out.htm\n@@ -1,3 +1,3 @@\n-<HTML>\n", 0), 0u)
      << checked.out;
}

// A tree of three levels with a link to a folder outside it and the copies'
// subfolder: every folder is worked in by the rules of the top one.
TEST_F(PreviewCliTest, RecursiveWorksInEveryFolderButLinksAndTheCopies) {
  const fs::path top = dir() / "site", outside = dir() / "outside";
  fs::create_directories(top / "sub" / "deep");
  fs::create_directories(top / "New");
  fs::create_directories(outside);
  WriteFileBytes(top / "a.htm", "<A>a</A>\n");
  WriteFileBytes(top / "sub" / "b.htm", "<B>b</B>\n");
  WriteFileBytes(top / "sub" / "deep" / "c.htm", "<I>c</I>\n");
  WriteFileBytes(top / "New" / "old.htm", "<U>old copy</U>\n");
  WriteFileBytes(outside / "o.htm", "<O>o</O>\n");
  fs::create_directory_symlink("../outside", top / "link");
  // A site kept in git: its records are no part of it.
  fs::create_directories(top / ".git" / "refs");
  WriteFileBytes(top / ".git" / "config", "[core]\n");
  WriteFileBytes(top / ".git" / "index.htm", "<G>g</G>\n");

  const auto list = Cli({"list", "-r", "site"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out, "a.htm\nNew/old.htm\nsub/b.htm\nsub/deep/c.htm\n");
  EXPECT_EQ(Cli({"list", "--recursive", "-0", "site"}).out, "a.htm\0New/old.htm\0sub/b.htm\0sub/deep/c.htm\0"s);
  const auto check = Cli({"run", "--lower", "--all", "-r", "--check", "--subfolder", "New", "site"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.out, "a.htm\nsub/b.htm\nsub/deep/c.htm\n");
  EXPECT_EQ(Cli({"run", "--lower", "--file", "a.htm", "-r", "site"}).exitCode, 2);

  // Copies go into New/ beside each folder's files; the New/ of the top is
  // not gone into, and the link is not followed.
  const auto copies = RunProcess({ZORMIN_CLI, "run", "--lower", "--all", "-r", "--subfolder", "New", "--stats", "site"},
                                 {}, dir());
  EXPECT_EQ(copies.exitCode, 0) << copies.err;
  EXPECT_NE(copies.err.find("files looked at: 3, changed: 3"), std::string::npos) << copies.err;
  EXPECT_EQ(ReadFileBytes(top / "New" / "a.htm"), "<a>a</a>\n");
  EXPECT_EQ(ReadFileBytes(top / "sub" / "New" / "b.htm"), "<b>b</b>\n");
  EXPECT_EQ(ReadFileBytes(top / "sub" / "deep" / "New" / "c.htm"), "<i>c</i>\n");
  EXPECT_EQ(ReadFileBytes(top / "New" / "old.htm"), "<U>old copy</U>\n");
  EXPECT_FALSE(fs::exists(top / "New" / "New"));
  EXPECT_EQ(ReadFileBytes(top / "a.htm"), "<A>a</A>\n");
  EXPECT_FALSE(fs::exists(outside / "New"));

  // A folder held by another run is said, with its path from the top, and
  // the rest of the tree is converted.
  const int held = open((top / "sub").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const auto busy = RunProcess({ZORMIN_CLI, "run", "--lower", "--all", "-r", "site"}, {}, dir());
  close(held);
  EXPECT_EQ(busy.exitCode, 1);
  EXPECT_EQ(busy.err, "zormin-cli: sub/: " + testing::CliText(MessageId::FolderBusy) + "\n");
  EXPECT_EQ(ReadFileBytes(top / "a.htm"), "<a>a</a>\n");
  EXPECT_EQ(ReadFileBytes(top / "sub" / "b.htm"), "<B>b</B>\n");
  EXPECT_EQ(ReadFileBytes(top / "sub" / "deep" / "c.htm"), "<i>c</i>\n");
  EXPECT_EQ(ReadFileBytes(top / "New" / "old.htm"), "<u>old copy</u>\n");
  EXPECT_EQ(ReadFileBytes(outside / "o.htm"), "<O>o</O>\n");

  const auto names = RunProcess({ZORMIN_CLI, "names", "--upper", "--all", "-r", "site"}, {}, dir());
  EXPECT_EQ(names.exitCode, 0) << names.err;
  EXPECT_TRUE(fs::exists(top / "sub" / "deep" / "C.HTM"));
  EXPECT_TRUE(fs::exists(top / "sub" / "B.HTM"));
  EXPECT_TRUE(fs::exists(outside / "o.htm"));
  const auto everything = RunProcess({ZORMIN_CLI, "names", "--upper", "--all", "-r", "--type", "*.*", "site"}, {}, dir());
  EXPECT_EQ(everything.exitCode, 0) << everything.err;
  EXPECT_EQ(ReadFileBytes(top / ".git" / "config"), "[core]\n");
  EXPECT_EQ(ReadFileBytes(top / ".git" / "index.htm"), "<G>g</G>\n");

  // A subfolder that cannot be opened is said, and the rest goes on.
  fs::permissions(top / "sub" / "deep", fs::perms::none);
  const auto unread = Cli({"list", "-r", "site"});
  EXPECT_EQ(unread.exitCode, 1);
  EXPECT_EQ(unread.out, "A.HTM\nNew/A.HTM\nNew/OLD.HTM\nsub/B.HTM\nsub/New/B.HTM\n");
  EXPECT_EQ(unread.err, "zormin-cli: sub/deep/: " + std::string(std::strerror(EACCES)) + "\n");
}

// A tree of some ten thousand folders, deep and wide, walked by every
// command under a limit of 64 descriptors, which is less than a tenth of its
// folders: each command does the whole tree, in the order of the list, and
// no folder is left out for want of a descriptor.
TEST_F(PreviewCliTest, ATreeOfManyFoldersIsWalkedWithFewDescriptors) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit(1) is not installed";
  // 30 branches, each a chain of 31 folders (c/c/...), each folder of a
  // chain with 10 folders of no subfolder beside its next one; one page in
  // each folder. The names sort as they are made: c before l0 ... l9.
  constexpr int kBranches = 30, kDepth = 31, kLeaves = 10;
  const fs::path top = dir() / "site";
  std::vector<std::string> pages{"p.htm"};
  const auto page = [&](const std::string& relative) {
    pages.push_back(relative + "p.htm");
    WriteFileBytes(top / pages.back(), "<P>x</P>\n");
  };
  fs::create_directory(top);
  WriteFileBytes(top / "p.htm", "<P>x</P>\n");
  for (int branch = 0; branch < kBranches; ++branch) {
    std::string chain = "b" + std::string(branch < 10 ? "0" : "") + std::to_string(branch) + "/";
    std::vector<std::string> leavesAfter;  // each level's leaves come after everything below its chain folder
    for (int level = 0; level < kDepth; ++level) {
      fs::create_directories(top / chain);
      page(chain);
      leavesAfter.push_back(chain);
      chain += "c/";
    }
    for (auto level = leavesAfter.rbegin(); level != leavesAfter.rend(); ++level) {
      for (int leaf = 0; leaf < kLeaves; ++leaf) {
        const std::string relative = *level + "l" + std::to_string(leaf) + "/";
        fs::create_directory(top / relative);
        page(relative);
      }
    }
  }
  ASSERT_EQ(pages.size(), 1u + kBranches * kDepth * (1 + kLeaves));
  std::string listed;
  for (const std::string& name : pages) listed += name + "\n";
  const auto limited = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/prlimit", "--nofile=64", ZORMIN_CLI});
    return RunProcess(args, {}, dir());
  };

  const auto list = limited({"list", "-r", "site"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.err, "");
  EXPECT_TRUE(list.out == listed) << "the list is not the tree in order: " << list.out.substr(0, 400);

  const auto check = limited({"run", "--lower", "--all", "-r", "--check", "--quiet", "site"});
  EXPECT_EQ(check.exitCode, 1) << check.err;
  EXPECT_EQ(check.err, "");
  EXPECT_TRUE(check.out == listed) << "not every page would change: " << check.out.substr(0, 400);

  const auto run = limited({"run", "--lower", "--all", "-r", "--no-sync", "--stats", "site"});
  EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
  const std::string count = std::to_string(pages.size());
  EXPECT_NE(run.err.find("files looked at: " + count + ", changed: " + count), std::string::npos) << run.err;
  std::size_t unconverted = 0;
  for (const std::string& name : pages) {
    if (ReadFileBytes(top / name) != "<p>x</p>\n") ++unconverted;
  }
  EXPECT_EQ(unconverted, 0u);

  const auto names = limited({"names", "--upper", "--all", "-r", "--quiet", "site"});
  EXPECT_EQ(names.exitCode, 0) << names.err.substr(0, 2000);
  std::size_t unrenamed = 0;
  for (const std::string& name : pages) {
    if (!fs::exists(top / fs::path(name).parent_path() / "P.HTM")) ++unrenamed;
  }
  EXPECT_EQ(unrenamed, 0u);
}

// The folders of a tree are synced together, after every file has its new
// name, one sync a folder; a folder whose sync fails fails its own files,
// named from the top, and is not counted as changed, while the others are.
TEST_F(PreviewCliTest, TheFoldersOfATreeAreSyncedTogetherAfterItsRenames) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path top = dir() / "site";
  fs::create_directories(top / "sub" / "deep");
  const auto fill = [&] {
    for (const char* folder : {"", "sub/", "sub/deep/"}) WriteFileBytes(top / folder / "a.htm", "<A>a</A>\n");
  };
  fill();
  const fs::path trace = dir() / "trace";
  const auto traced = RunProcess({"/usr/bin/strace", "-f", "-o", trace.string(), "-e", "trace=fsync,renameat,renameat2",
                                  ZORMIN_CLI, "run", "--lower", "--all", "-r", "--quiet", "site"},
                                 {}, dir());
  EXPECT_EQ(traced.exitCode, 0) << traced.err;
  // The calls in the order they were made; one that another thread
  // interrupted is counted where it began.
  std::string calls;
  std::istringstream lines(ReadFileBytes(trace));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string pid, call;
    words >> pid >> call;
    if (call.starts_with("fsync(")) calls += "fsync ";
    if (call.starts_with("renameat")) calls += "rename ";
  }
  EXPECT_EQ(calls, "rename rename rename fsync fsync fsync ");

  fill();
  const auto failed = RunProcess({"/usr/bin/strace", "-f", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                                  "inject=fsync:error=EIO:when=2", ZORMIN_CLI, "run", "--lower", "--all", "-r",
                                  "--stats", "site"},
                                 {}, dir());
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.err, "zormin-cli: sub/a.htm: " + testing::CliText(MessageId::OutputNotWritten) +
                            " (Input/output error: site/sub)\nzormin-cli: files looked at: 3, changed: 2\n");
}

// On a terminal the progress line counts the files of the whole tree, and
// the diff is coloured unless --color=never.
TEST_F(PreviewCliTest, OnATerminalTheProgressCountsTheTree) {
  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script(1) is not installed";
  const fs::path top = dir() / "site";
  fs::create_directories(top / "sub" / "deep");
  WriteFileBytes(top / "a.htm", "<A>a</A>\n");
  WriteFileBytes(top / "sub" / "b.htm", "<B>b</B>\n");
  WriteFileBytes(top / "sub" / "deep" / "c.htm", "<I>c</I>\n");
  const std::string cli = ZORMIN_CLI;
  const auto onTerminal = [&](const std::string& command) {
    return RunProcess({"/usr/bin/script", "-qec", cli + " " + command, "/dev/null"}, {}, dir());
  };
  const auto diff = onTerminal("run --lower --all -r --diff site");
  EXPECT_NE(diff.out.find("\033[31m-<B>b</B>\033[m"), std::string::npos) << ::testing::PrintToString(diff.out);
  EXPECT_EQ(onTerminal("run --lower --all -r --diff --color=never site").out.find("\033[3"), std::string::npos);

  const auto run = onTerminal("run --lower --all -r site");
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::size_t at = 0;
  for (const char* shown : {"\r0/3 a.htm\033[K", "\r1/3 sub/b.htm\033[K", "\r2/3 sub/deep/c.htm\033[K"}) {
    at = run.out.find(shown, at);
    EXPECT_NE(at, std::string::npos) << shown << ": " << ::testing::PrintToString(run.out);
  }
  EXPECT_EQ(ReadFileBytes(top / "sub" / "deep" / "c.htm"), "<i>c</i>\n");
}

}  // namespace
}  // namespace zormin
