// A folder that others can write, tried as they would: names swapped for
// links while the program works, links planted beforehand, two runs at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_text.h"
#include "files/file_io.h"
#include "files/folder_name.h"
#include "files/open_folder.h"
#include "test_util.h"
#include "work/conversion_run.h"
#include "work/name_case.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::RunProcess;
using testing::WriteFileBytes;

constexpr std::string_view kSecret = "<SECRET>not yours</SECRET>\n";

// Watches a folder with inotify on a thread of its own and, the first time
// `name` is opened (or closed, for a folder read to its end), runs `swap`.
class Watcher {
 public:
  Watcher(const fs::path& folder, std::uint32_t mask, std::string name, std::function<void()> swap)
      : m_fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), m_wake(eventfd(0, EFD_CLOEXEC)) {
    inotify_add_watch(m_fd, folder.c_str(), mask);
    m_thread = std::thread([this, name = std::move(name), swap = std::move(swap)] {
      alignas(inotify_event) char buffer[4096];
      pollfd ready[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
      for (;;) {  // asleep until an event comes or the watcher is told to stop
        if (poll(ready, 2, -1) < 0 && errno != EINTR) return;
        if (ready[1].revents != 0) return;
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0) continue;
        for (char* p = buffer; p < buffer + n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(p);
          if (!m_fired && event->len > 0 && name == event->name) {
            swap();
            m_fired = true;
          }
          p += sizeof(inotify_event) + event->len;
        }
      }
    });
  }
  ~Watcher() {
    const std::uint64_t stop = 1;
    (void)!write(m_wake, &stop, sizeof stop);
    m_thread.join();
    close(m_fd);
    close(m_wake);
  }
  bool fired() const { return m_fired; }

 private:
  int m_fd;
  int m_wake;
  std::atomic<bool> m_fired{false};
  std::thread m_thread;
};

class FolderSafetyTest : public testing::TempDirTest {
 protected:
  fs::path Make(const fs::path& folder) {
    fs::create_directories(folder);
    return folder;
  }
};

// The file is swapped for a link to a file outside the folder as soon as the
// conversion opens it; the folder is swapped for a link to another folder as
// soon as a renaming has read it. Neither the outside file nor the other
// folder may change, in 100 swaps of each. A swap comes too late where the
// program ends before the watcher sees it (a loaded machine): such rounds do
// not count, and more are run.
TEST_F(FolderSafetyTest, NamesSwappedForLinksMidWayWinNothing) {
  const fs::path secret = dir() / "secret.htm";
  const fs::path other = Make(dir() / "other");
  int fileWins = 0, folderWins = 0, fileSwaps = 0, folderSwaps = 0;
  for (int round = 0; round < 400 && (fileSwaps < 100 || folderSwaps < 100); ++round) {
    WriteFileBytes(secret, kSecret);
    const fs::path web = dir() / "web";
    fs::remove_all(web);
    Make(web);
    WriteFileBytes(web / "a.htm", "<A>mine</A>\n");
    fs::create_symlink(secret, web / "link");
    {
      Watcher watcher(web, IN_OPEN, "a.htm", [&] { rename((web / "link").c_str(), (web / "a.htm").c_str()); });
      RunProcess({ZORMIN_CLI, "run", "--lower", "--all", "--quiet", web.string()});
      fileSwaps += watcher.fired();
    }
    if (ReadFileBytes(secret) != kSecret) ++fileWins;

    // names: the folder itself goes, and a link to `other` takes its name.
    fs::remove_all(other);
    Make(other);
    WriteFileBytes(other / "Keep.htm", "keep");
    fs::remove_all(web);
    Make(web);
    WriteFileBytes(web / "Keep.htm", "web");
    {
      Watcher watcher(dir(), IN_CLOSE_NOWRITE | IN_ONLYDIR, "web", [&] {
        rename(web.c_str(), (dir() / "web.old").c_str());
        symlink(other.c_str(), web.c_str());
      });
      RunProcess({ZORMIN_CLI, "names", "--upper", "--all", "--quiet", web.string()});
      folderSwaps += watcher.fired();
    }
    if (!fs::exists(other / "Keep.htm")) ++folderWins;
    fs::remove_all(web);  // the link, or the folder itself where no swap came
    fs::remove_all(dir() / "web.old");
  }
  EXPECT_EQ(fileWins, 0);
  EXPECT_EQ(folderWins, 0);
  // The swaps did happen, or the test proves nothing.
  EXPECT_GE(fileSwaps, 100);
  EXPECT_GE(folderSwaps, 100);
}

// Links: listed when they lead to a regular file, refused by a conversion
// (nothing is written through them), renamed themselves by a renaming.
// `tags` refuses one unless --follow-symlinks, which converts the file it
// leads to in that file's own folder.
TEST_F(FolderSafetyTest, LinksAreListedRefusedAndRenamedThemselves) {
  const fs::path web = Make(dir() / "web");
  const fs::path outside = dir() / "outside.htm";
  WriteFileBytes(outside, "<B>outside</B>\n");
  fs::create_symlink(outside, web / "Link.htm");
  fs::create_directory(web / "sub.htm");
  fs::create_symlink("sub.htm", web / "dirlink.htm");
  WriteFileBytes(web / "a.htm", "<A>a</A>\n");

  auto result = RunProcess({ZORMIN_CLI, "list", web.string()});
  EXPECT_EQ(result.out, "a.htm\nLink.htm\n");

  result = RunProcess({ZORMIN_CLI, "run", "--lower", "--all", web.string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("Link.htm: a symbolic link: not converted"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFileBytes(web / "a.htm"), "<a>a</a>\n");
  EXPECT_EQ(ReadFileBytes(outside), "<B>outside</B>\n");

  result = RunProcess({ZORMIN_CLI, "tags", "--lower", (web / "Link.htm").string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(ReadFileBytes(outside), "<B>outside</B>\n");
  result = RunProcess({ZORMIN_CLI, "tags", "--lower", "--follow-symlinks", (web / "Link.htm").string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(ReadFileBytes(outside), "<b>outside</b>\n");
  EXPECT_TRUE(fs::is_symlink(web / "Link.htm"));

  result = RunProcess({ZORMIN_CLI, "names", "--upper", "--all", web.string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(web / "LINK.HTM"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::is_symlink(web / "dirlink.htm"));  // not listed, not renamed
}

// A FIFO named on the command line is refused with the reason, at once
// (never waited on).
TEST_F(FolderSafetyTest, AFifoIsRefusedWithItsReason) {
  const fs::path web = Make(dir() / "web");
  ASSERT_EQ(mkfifo((web / "pipe.htm").c_str(), 0644), 0);
  const auto result = RunProcess({ZORMIN_CLI, "tags", "--lower", (web / "pipe.htm").string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
}

// A link that another user planted is never followed: not to list it, not
// with --follow-symlinks.
TEST_F(FolderSafetyTest, AnotherUsersLinkIsNeverFollowed) {
  if (!testing::IsRoot()) GTEST_SKIP() << "giving a link to another user needs root";
  const fs::path web = Make(dir() / "web");
  const fs::path outside = dir() / "root-only.htm";
  WriteFileBytes(outside, "<B>root</B>\n");
  fs::create_symlink(outside, web / "planted.htm");
  ASSERT_EQ(lchown((web / "planted.htm").c_str(), 4242, 4242), 0);
  // In a folder of root's, and in the sticky folder of the link's own owner.
  for (const uid_t folderOwner : {0, 4242}) {
    SCOPED_TRACE(folderOwner);
    ASSERT_EQ(chown(web.c_str(), folderOwner, folderOwner), 0);
    ASSERT_EQ(chmod(web.c_str(), folderOwner == 0 ? 0755 : 01777), 0);
    EXPECT_EQ(RunProcess({ZORMIN_CLI, "list", web.string()}).out, "");
    const auto result =
        RunProcess({ZORMIN_CLI, "tags", "--lower", "--follow-symlinks", (web / "planted.htm").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(outside), "<B>root</B>\n");
  }
}

// While one run holds the folder, a second conversion, renaming or `tags`
// says so at once and touches nothing; the window's run says it in a
// message box.
TEST_F(FolderSafetyTest, ASecondRunInTheSameFolderTouchesNothing) {
  const fs::path web = Make(dir() / "web");
  WriteFileBytes(web / "a.htm", "<A>a</A>\n");
  const OpenFolder held = OpenFolder::Open(web);
  const FolderLock lock = held.Lock();
  ASSERT_TRUE(lock);
  const std::string busy = testing::CliText(MessageId::FolderBusy);
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{ZORMIN_CLI, "run", "--lower", "--all", web.string()},
        std::vector<std::string>{ZORMIN_CLI, "names", "--upper", "--all", web.string()},
        std::vector<std::string>{ZORMIN_CLI, "tags", "--lower", (web / "a.htm").string()}}) {
    SCOPED_TRACE(argv[1]);
    const auto result = RunProcess(argv);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(busy), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadFileBytes(web / "a.htm"), "<A>a</A>\n");

  VectorFileList list;
  RefreshFileList(list, held, "*.htm");
  testing::RecordingSink sink;
  ConversionOptions options;
  options.allFiles = true;
  EXPECT_EQ(StartConversion(held, options, list, sink), ConversionOutcome::Busy);
  EXPECT_EQ(sink.messages, (std::vector<testing::ShownMessage>{
                               {testing::Text(MessageId::FolderBusy), MessageButtons::Ok, MessageIcon::Error}}));
  EXPECT_EQ(ReadFileBytes(web / "a.htm"), "<A>a</A>\n");
}

// Two runs started together, a conversion and a renaming, or two
// conversions: every file ends up once, with its own text (converted or
// not), under its name or its new name; nothing is mixed, doubled or lost.
TEST_F(FolderSafetyTest, TwoRunsAtOnceMixNothing) {
  const fs::path web = Make(dir() / "web");
  constexpr int kFiles = 60;
  const auto spawn = [](const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    return pid;
  };
  int busy = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(web);
    Make(web);
    std::map<std::string, std::string> texts;  // content -> index
    for (int i = 0; i < kFiles; ++i) {
      const std::string original = "<P CLASS=X>file " + std::to_string(i) + "</P>\n";
      WriteFileBytes(web / ("f" + std::to_string(i) + ".htm"), original);
      texts[original] = std::to_string(i);
      texts["<p class=X>file " + std::to_string(i) + "</p>\n"] = std::to_string(i);
    }
    const bool withNames = round % 2 == 0;
    const pid_t first = spawn({ZORMIN_CLI, "run", "--lower", "--all", "--quiet", web.string()});
    const pid_t second = withNames ? spawn({ZORMIN_CLI, "names", "--upper", "--all", "--quiet", web.string()})
                                   : spawn({ZORMIN_CLI, "run", "--lower", "--all", "--quiet", web.string()});
    int status1 = 0, status2 = 0;
    waitpid(first, &status1, 0);
    waitpid(second, &status2, 0);
    busy += (WEXITSTATUS(status1) != 0) + (WEXITSTATUS(status2) != 0);
    std::set<std::string> seen;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(web)) {
      ++count;
      const std::string name = entry.path().filename().string();
      const std::string content = ReadFileBytes(entry.path());
      ASSERT_TRUE(texts.count(content)) << name << " holds " << content;
      const std::string index = texts[content];
      EXPECT_TRUE(name == "f" + index + ".htm" || name == "F" + index + ".HTM") << name << " holds file " << index;
      EXPECT_TRUE(seen.insert(index).second) << "file " << index << " twice";
    }
    EXPECT_EQ(count, kFiles);
  }
  std::cout << busy << " of 40 runs found the folder held\n";
}

// The mark goes once the file has its name: a converted file bears none, and
// a converted file that its user later names zormin.tmp is never taken for a
// leftover of ours.
TEST_F(FolderSafetyTest, ConvertedFilesBearNoMark) {
  const fs::path web = Make(dir() / "web");
  WriteFileBytes(web / "a.htm", "<A>a</A>\n");
  WriteFileBytes(web / "b.htm", "<B>b</B>\n");
  ASSERT_EQ(RunProcess({ZORMIN_CLI, "tags", "--lower", (web / "a.htm").string()}).exitCode, 0);
  char value[256];
  if (getxattr((web / "a.htm").c_str(), kTempFileMark, value, sizeof value) < 0 && errno == ENOTSUP) {
    GTEST_SKIP() << "no extended attributes here";
  }
  EXPECT_LT(getxattr((web / "a.htm").c_str(), kTempFileMark, value, sizeof value), 0);
  EXPECT_EQ(errno, ENODATA);
  fs::rename(web / "a.htm", web / "zormin.tmp");
  EXPECT_EQ(RunProcess({ZORMIN_CLI, "tags", "--lower", (web / "b.htm").string()}).exitCode, 1);
  EXPECT_EQ(ReadFileBytes(web / "zormin.tmp"), "<a>a</a>\n");
  EXPECT_EQ(ReadFileBytes(web / "b.htm"), "<B>b</B>\n");
}

}  // namespace
}  // namespace zormin

namespace zormin {
namespace {

// A power cut right after a run, on XFS, which keeps no old data behind a
// rename by itself: a loop image, the run, then the file system shut down as
// a power cut leaves it (its log flushed, nothing more written), mounted
// again. Every file must be its original or its converted text, never empty.
// Skipped, with the reason, where the machine cannot stage it.
TEST_F(FolderSafetyTest, PowerCutAfterARunOnXfsLosesNothing) {
  if (!testing::IsRoot()) GTEST_SKIP() << "a loop mount needs root";
  for (const char* tool : {"/usr/sbin/mkfs.xfs", "/usr/sbin/xfs_io"}) {
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (xfsprogs)";
  }
  if (RunProcess({"/usr/sbin/losetup", "-f"}).exitCode != 0) GTEST_SKIP() << "no free loop device here";
  const fs::path image = dir() / "xfs.img", mount = dir() / "mnt";
  fs::create_directory(mount);
  WriteFileBytes(image, "");
  fs::resize_file(image, 320 << 20);
  ASSERT_EQ(RunProcess({"/usr/sbin/mkfs.xfs", "-q", "-f", image.string()}).exitCode, 0);
  const auto mountIt = [&] { return RunProcess({"/bin/mount", "-o", "loop", image.string(), mount.string()}); };
  const auto first = mountIt();
  if (first.exitCode != 0) GTEST_SKIP() << "cannot mount XFS here: " << first.err;

  constexpr int kFiles = 20;
  std::string original, converted;
  for (int i = 0; i < 2000; ++i) original += "<P CLASS=X>a line of the page</P>\n";
  for (int i = 0; i < 2000; ++i) converted += "<p class=X>a line of the page</p>\n";
  for (const bool sync : {true, false}) {
    SCOPED_TRACE(sync ? "synced" : "--no-sync");
    const fs::path web = mount / (sync ? "web" : "scratch");
    fs::create_directory(web);
    for (int i = 0; i < kFiles; ++i) WriteFileBytes(web / ("f" + std::to_string(i) + ".htm"), original);
    ::sync();
    std::vector<std::string> argv = {ZORMIN_CLI, "run", "--lower", "--all", "--quiet", web.string()};
    if (!sync) argv.push_back("--no-sync");
    ASSERT_EQ(RunProcess(argv).exitCode, 0);
    ASSERT_EQ(RunProcess({"/usr/sbin/xfs_io", "-x", "-c", "shutdown -f", mount.string()}).exitCode, 0);
    ASSERT_EQ(RunProcess({"/bin/umount", mount.string()}).exitCode, 0);
    ASSERT_EQ(mountIt().exitCode, 0);
    int kept = 0, done = 0, lost = 0;
    for (int i = 0; i < kFiles; ++i) {
      const std::string text = ReadFileBytes(web / ("f" + std::to_string(i) + ".htm"));
      (text == original ? kept : text == converted ? done : lost) += 1;
    }
    std::cout << (sync ? "synced" : "--no-sync") << ": " << done << " converted, " << kept << " original, " << lost
              << " empty or lost of " << kFiles << "\n";
    if (sync) {
      EXPECT_EQ(done, kFiles);  // said to be converted: it is, after the cut too
    }
  }
  RunProcess({"/bin/umount", mount.string()});
}

}  // namespace
}  // namespace zormin

namespace zormin {
namespace {

// A replaced file keeps its ACL and its other extended attributes; one that
// cannot be set leaves the original as it was. A copy gets none, as from cp.
TEST_F(FolderSafetyTest, AclAndAttributesAreKept) {
  if (access("/usr/bin/setfacl", X_OK) != 0) GTEST_SKIP() << "setfacl is missing (acl)";
  const fs::path web = Make(dir() / "web");
  const fs::path file = web / "a.htm";
  WriteFileBytes(file, "<A>a</A>\n");
  fs::permissions(file, fs::perms(0660));
  const auto acl = RunProcess({"/usr/bin/setfacl", "-m", "u:4242:rw,g::---,m::rw", file.string()});
  if (acl.exitCode != 0) GTEST_SKIP() << "no ACLs here: " << acl.err;
  ASSERT_EQ(setxattr(file.c_str(), "user.note", "kept", 4, 0), 0);
  const std::string before = RunProcess({"/usr/bin/getfacl", "-c", file.string()}).out;

  ASSERT_EQ(RunProcess({ZORMIN_CLI, "tags", "--lower", file.string()}).exitCode, 0);
  EXPECT_EQ(ReadFileBytes(file), "<a>a</a>\n");
  EXPECT_EQ(RunProcess({"/usr/bin/getfacl", "-c", file.string()}).out, before);
  char value[16] = {};
  EXPECT_EQ(getxattr(file.c_str(), "user.note", value, sizeof value), 4);
  EXPECT_EQ(std::string(value), "kept");

  ASSERT_EQ(RunProcess({ZORMIN_CLI, "tags", "--lower", "--subfolder", "Out", file.string()}).exitCode, 0);
  EXPECT_LT(getxattr((web / "Out" / "a.htm").c_str(), "user.note", value, sizeof value), 0);

  // The first fsetxattr marks the temporary file; the next copies an attribute.
  if (RunProcess({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).exitCode != 0) return;
  WriteFileBytes(file, "<B>b</B>\n");
  const auto refused = RunProcess({"/usr/bin/strace", "-f", "-o", "/dev/null", "-e", "trace=fsetxattr", "-e",
                                   "inject=fsetxattr:error=EPERM:when=2", ZORMIN_CLI, "tags", "--lower", file.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("Operation not permitted"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFileBytes(file), "<B>b</B>\n");
  EXPECT_EQ(RunProcess({"/usr/bin/getfacl", "-c", file.string()}).out, before);
}

}  // namespace
}  // namespace zormin

namespace zormin {
namespace {

// An owner's edits made while a run works on the file are never undone: a
// file written to, truncated, given another mode or ACL after it was read is
// converted again from what it holds then. The edit comes as soon as the
// program reads the file, and the sync before the rename is slowed (strace)
// so that every edit falls between the reading and the renaming.
TEST_F(FolderSafetyTest, EditsMadeDuringARunAreNeverUndone) {
  if (RunProcess({"/usr/bin/strace", "-o", "/dev/null", "/bin/true"}).exitCode != 0) {
    GTEST_SKIP() << "strace is not installed or cannot trace here";
  }
  const bool acls = access("/usr/bin/setfacl", X_OK) == 0;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const fs::path web = dir() / "web";
    fs::remove_all(web);
    Make(web);
    for (const char* name : {"plain.htm", "mode.htm", "append.htm", "truncate.htm", "rewrite.htm", "acl.htm"}) {
      WriteFileBytes(web / name, "<P>text</P>\n");
      fs::permissions(web / name, fs::perms(0644));
    }
    const bool acl = acls && RunProcess({"/usr/bin/setfacl", "-m", "u:4242:r", (web / "acl.htm").string()}).exitCode == 0;
    std::vector<std::unique_ptr<Watcher>> watchers;
    const auto onRead = [&](const char* name, std::function<void()> edit) {
      watchers.push_back(std::make_unique<Watcher>(web, IN_ACCESS, name, std::move(edit)));
    };
    onRead("mode.htm", [&] { chmod((web / "mode.htm").c_str(), 0600); });
    onRead("append.htm", [&] {
      const int fd = open((web / "append.htm").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      EXPECT_EQ(write(fd, "<B>added</B>\n", 13), 13);
      close(fd);
    });
    onRead("truncate.htm", [&] { EXPECT_EQ(truncate((web / "truncate.htm").c_str(), 3), 0); });
    onRead("rewrite.htm", [&] {  // the same size, other bytes
      const int fd = open((web / "rewrite.htm").c_str(), O_WRONLY | O_CLOEXEC);
      EXPECT_EQ(pwrite(fd, "<Q>", 3, 0), 3);
      close(fd);
    });
    if (acl) onRead("acl.htm", [&] { removexattr((web / "acl.htm").c_str(), "system.posix_acl_access"); });
    const auto result = RunProcess({"/usr/bin/strace", "-f", "-o", "/dev/null", "-e", "trace=fdatasync", "-e",
                                    "inject=fdatasync:delay_exit=400000", ZORMIN_CLI, "run", "--lower", "--all",
                                    "--quiet", "--jobs", jobs, web.string()});
    watchers.clear();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(web / "plain.htm"), "<p>text</p>\n");
    EXPECT_EQ(ReadFileBytes(web / "mode.htm"), "<p>text</p>\n");
    EXPECT_EQ(fs::status(web / "mode.htm").permissions(), fs::perms(0600));
    EXPECT_EQ(ReadFileBytes(web / "append.htm"), "<p>text</p>\n<b>added</b>\n");
    EXPECT_EQ(ReadFileBytes(web / "truncate.htm"), "<p>");
    EXPECT_EQ(ReadFileBytes(web / "rewrite.htm"), "<q>text</p>\n");
    if (acl) {
      EXPECT_EQ(RunProcess({"/usr/bin/getfacl", "-c", (web / "acl.htm").string()}).out.find("user:4242"),
                std::string::npos);
      EXPECT_EQ(ReadFileBytes(web / "acl.htm"), "<p>text</p>\n");
    }
  }
}

// A converted file that still bears our temporary file's mark (a power cut
// came between its rename and the mark's removal) loses the mark when a run
// next looks at it, whether or not it changes.
TEST_F(FolderSafetyTest, ARunTakesOurMarkOffAConvertedFile) {
  const fs::path web = Make(dir() / "web");
  WriteFileBytes(web / "a.htm", "<a>done</a>\n");
  WriteFileBytes(web / "b.htm", "<B>not yet</B>\n");
  for (const char* name : {"a.htm", "b.htm"}) {
    if (setxattr((web / name).c_str(), kTempFileMark, name, 5, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  }
  ASSERT_EQ(RunProcess({ZORMIN_CLI, "run", "--lower", "--all", "--quiet", web.string()}).exitCode, 0);
  for (const char* name : {"a.htm", "b.htm"}) {
    SCOPED_TRACE(name);
    EXPECT_LT(getxattr((web / name).c_str(), kTempFileMark, nullptr, 0), 0);
  }
  EXPECT_EQ(ReadFileBytes(web / "b.htm"), "<b>not yet</b>\n");
}

// A path is followed part by part: another user's link anywhere on it is
// never gone through, not even in a link of the user's own that leads
// through it, nor as the folder named.
TEST_F(FolderSafetyTest, AnotherUsersLinkOnThePathIsNeverFollowed) {
  if (!testing::IsRoot()) GTEST_SKIP() << "giving a link to another user needs root";
  const fs::path secret = Make(dir() / "secret");
  WriteFileBytes(secret / "v.htm", "<B>root</B>\n");
  const fs::path att = Make(dir() / "att");
  ASSERT_EQ(chown(att.c_str(), 4242, 4242), 0);
  fs::create_symlink(secret, att / "d");  // made by the other user, as a swap would
  ASSERT_EQ(lchown((att / "d").c_str(), 4242, 4242), 0);
  const fs::path mine = Make(dir() / "mine");
  fs::create_symlink("../att/d/v.htm", mine / "x.htm");  // root's own link
  auto result = RunProcess({ZORMIN_CLI, "tags", "--lower", "--follow-symlinks", (mine / "x.htm").string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("another user's symbolic link"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFileBytes(secret / "v.htm"), "<B>root</B>\n");

  result = RunProcess({ZORMIN_CLI, "run", "--lower", "--all", (att / "d").string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("another user's symbolic link"), std::string::npos) << result.err;
  result = RunProcess({ZORMIN_CLI, "tags", "--lower", (att / "d" / "v.htm").string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(ReadFileBytes(secret / "v.htm"), "<B>root</B>\n");

  // The user's own links and root's are followed.
  fs::create_symlink(secret, dir() / "own");
  EXPECT_EQ(RunProcess({ZORMIN_CLI, "tags", "--lower", (dir() / "own" / "v.htm").string()}).exitCode, 0);
  EXPECT_EQ(ReadFileBytes(secret / "v.htm"), "<b>root</b>\n");
}

}  // namespace
}  // namespace zormin
