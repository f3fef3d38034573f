// The settings file: where it lives, what is read back, and that a write
// never damages what is there.

#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "test_util.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public testing::TempDirTest {
 protected:
  fs::path File() const { return dir() / "ZORMIN.INI"; }
};

// Sets an environment variable (or unsets it, with nullptr) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    value != nullptr ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(SettingsFilePath, ConfigHomeFromTheEnvironment) {
  const ScopedEnv home("HOME", "/home/u");
  struct Row {
    const char* xdg;
    const char* expected;
  };
  const Row rows[] = {
      {"/cfg", "/cfg"},
      {nullptr, "/home/u/.config"},
      {"", "/home/u/.config"},
      {"relative/cfg", "/home/u/.config"},  // not a place: it would move with the working directory
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.xdg != nullptr ? row.xdg : "(unset)");
    const ScopedEnv xdg("XDG_CONFIG_HOME", row.xdg);
    EXPECT_EQ(SettingsFile::ConfigHome(), fs::path(row.expected));
  }
}

// A ZORMIN.INI in the start folder (a file, or the user's own link) is used;
// otherwise, or with no start folder, the one in the configuration folder.
TEST_F(SettingsFileTest, InTheStartFolderIfOneIsThereElseInTheConfigFolder) {
  const fs::path start = dir() / "start", config = dir() / "config";
  fs::create_directory(start);
  const fs::path inConfig = config / "zormin" / "ZORMIN.INI";
  EXPECT_EQ(SettingsFile::Locate(start, config).path(), inConfig);
  EXPECT_EQ(SettingsFile::Locate({}, config).path(), inConfig);
  EXPECT_EQ(SettingsFile::Locate(start, {}).path(), fs::path());
  fs::create_directory(start / "ZORMIN.INI");  // not a settings file
  EXPECT_EQ(SettingsFile::Locate(start, config).path(), inConfig);
  fs::remove(start / "ZORMIN.INI");
  testing::WriteFileBytes(start / "ZORMIN.INI", "/web\r\n");
  EXPECT_EQ(SettingsFile::Locate(start, config).path(), start / "ZORMIN.INI");
  EXPECT_EQ(SettingsFile::Locate(start, config).Read(), "/web");
}

// The configuration folder and its parents are made by the first write, for
// the user alone; before that, nothing is read and nothing is made.
TEST_F(SettingsFileTest, FirstWriteMakesTheFolder) {
  const fs::path folder = dir() / "config" / "zormin";
  const SettingsFile settings(folder);
  EXPECT_EQ(settings.Read(), std::nullopt);
  EXPECT_FALSE(fs::exists(dir() / "config"));
  settings.Write("/web");
  EXPECT_EQ(testing::ReadFileBytes(folder / "ZORMIN.INI"), "/web\r\n");
  for (const fs::path& made : {dir() / "config", folder}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
  EXPECT_EQ(settings.Read(), "/web");
}

// The folder is opened when the settings file is placed: the file stays in
// it when the folder's path changes later, and the working directory does
// not matter.
TEST_F(SettingsFileTest, FolderIsHeldOpenFromTheStart) {
  fs::create_directory(dir() / "a");
  const SettingsFile settings(dir() / "a");
  fs::rename(dir() / "a", dir() / "b");
  fs::create_directory(dir() / "a");
  settings.Write("/web");
  EXPECT_EQ(testing::ReadFileBytes(dir() / "b" / "ZORMIN.INI"), "/web\r\n");
  EXPECT_FALSE(fs::exists(dir() / "a" / "ZORMIN.INI"));
  EXPECT_EQ(settings.Read(), "/web");
}

// A ZORMIN.INI planted as a link by another user is never followed: the file
// it leads to is neither read nor cut nor replaced, and the start folder's
// link does not count as a settings file. The user's own link (settings kept
// elsewhere) is followed: the file it leads to is replaced and the link stays.
TEST_F(SettingsFileTest, LinkOfAnotherUserIsNeverFollowed) {
  const fs::path victim = dir() / "victim", link = File();
  testing::WriteFileBytes(victim, "/precious\r\nkeep this\r\n");
  fs::create_symlink(victim, link);
  const SettingsFile settings(dir());
  EXPECT_EQ(settings.Read(), "/precious");  // the user's own link
  settings.Write("/web");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::ReadFileBytes(victim), "/web\r\n");

  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  testing::WriteFileBytes(victim, "/precious\r\nkeep this\r\n");
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  EXPECT_EQ(settings.Read(), std::nullopt);
  settings.Write("/web");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::ReadFileBytes(victim), "/precious\r\nkeep this\r\n");
  EXPECT_EQ(SettingsFile::Locate(dir(), dir() / "config").path(), dir() / "config" / "zormin" / "ZORMIN.INI");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 2);  // no temporary file
}

// Planted by another user: a settings file in a folder open to all, or a
// link anywhere on the way to the settings folder or through the user's own
// link. None is read or written.
TEST_F(SettingsFileTest, WhatAnotherUserPlantedIsNeverUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  const fs::path start = dir() / "tmp", config = dir() / "config";
  fs::create_directories(start);
  ASSERT_EQ(chmod(start.c_str(), 01777), 0);
  testing::WriteFileBytes(start / "ZORMIN.INI", "/their/choice\r\n");
  ASSERT_EQ(chown((start / "ZORMIN.INI").c_str(), 65534, 65534), 0);
  const SettingsFile located = SettingsFile::Locate(start, config);
  EXPECT_EQ(located.path(), config / "zormin" / "ZORMIN.INI");
  located.Write("/mine");
  EXPECT_EQ(testing::ReadFileBytes(start / "ZORMIN.INI"), "/their/choice\r\n");

  // The settings folder as another user's link: nothing is written there.
  const fs::path theirs = dir() / "theirs", home = dir() / "home";
  fs::create_directories(theirs);
  fs::create_directories(home / ".config");
  fs::create_symlink(theirs, home / ".config" / "zormin");
  ASSERT_EQ(lchown((home / ".config" / "zormin").c_str(), 65534, 65534), 0);
  const SettingsFile linked = SettingsFile::Locate({}, home / ".config");
  EXPECT_EQ(linked.Read(), std::nullopt);
  linked.Write("/mine");
  EXPECT_TRUE(fs::is_empty(theirs));

  // The user's own link, leading through a folder where another user swapped
  // a name for a link to a file of ours.
  const fs::path victim = dir() / "victim.ini", shared = dir() / "shared";
  testing::WriteFileBytes(victim, "/precious\r\n");
  fs::create_directories(shared);
  fs::create_symlink(dir(), shared / "d");
  ASSERT_EQ(lchown((shared / "d").c_str(), 65534, 65534), 0);
  const fs::path own = dir() / "own";
  fs::create_directories(own);
  fs::create_symlink(shared / "d" / "victim.ini", own / "ZORMIN.INI");
  const SettingsFile through(own);
  EXPECT_EQ(through.Read(), std::nullopt);
  through.Write("/web");
  EXPECT_EQ(testing::ReadFileBytes(victim), "/precious\r\n");
}

TEST_F(SettingsFileTest, WrittenWithCrLfAndReadBackWhole) {
  const std::string folders[] = {
      "/home/user/web",
      "/srv/100%/%s%d",  // '%' is an ordinary character
      "/" + std::string(300, 'd') + "/\xE6\x97\xA5\xE6\x9C\xAC",  // past 255 bytes, not cut
      "",  // no folder selected: a file holding a line end
  };
  const SettingsFile settings(dir());
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    settings.Write(folder);
    EXPECT_EQ(testing::ReadFileBytes(File()), folder + "\r\n");
    EXPECT_EQ(settings.Read(), folder);
  }
  // No temporary file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, ReadsTheFirstLine) {
  struct Row {
    const char* what;
    std::string content;
    std::string folder;
  };
  const Row rows[] = {
      {"CR LF", "/a/b\r\nsecond\r\n", "/a/b"},
      {"LF", "/a/b\n", "/a/b"},
      {"no line end", "/a/b", "/a/b"},
      {"a CR alone is text", "/a\rb\r\n", "/a\rb"},
      {"empty file", "", ""},
      {"long line", std::string(5000, 'x') + "\r\n", std::string(5000, 'x')},
      {"NUL in the line", std::string("/a\0b\r\n", 6), ""},
  };
  const SettingsFile settings(dir());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::WriteFileBytes(File(), row.content);
    EXPECT_EQ(settings.Read(), row.folder);
  }
}

TEST_F(SettingsFileTest, MissingOrUnopenableFileReadsAsNothing) {
  EXPECT_EQ(SettingsFile(dir()).Read(), std::nullopt);
  fs::create_directory(File());
  EXPECT_EQ(SettingsFile(dir()).Read(), std::nullopt);
  SettingsFile(dir()).Write("/x");  // a directory is not replaced either
  EXPECT_TRUE(fs::is_directory(File()));
}

TEST_F(SettingsFileTest, ReadOnlyFileStaysAsItWas) {
  testing::WriteFileBytes(File(), "/old\r\n");
  fs::permissions(File(), fs::perms::owner_read);
  SettingsFile(dir()).Write("/new");
  EXPECT_EQ(testing::ReadFileBytes(File()), "/old\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
}

// A folder that refuses new files (here a read-only mount, which holds for
// root too): nothing written, no message, the old file intact.
TEST_F(SettingsFileTest, ReadOnlyFolderStaysAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a read-only bind mount";
  testing::WriteFileBytes(File(), "/old\r\n");
  if (mount(dir().c_str(), dir().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, dir().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    umount(dir().c_str());
    GTEST_SKIP() << "cannot make a read-only bind mount here";
  }
  SettingsFile(dir()).Write("/new");
  const std::string after = testing::ReadFileBytes(File());
  umount(dir().c_str());
  EXPECT_EQ(after, "/old\r\n");
}

}  // namespace
}  // namespace zormin
