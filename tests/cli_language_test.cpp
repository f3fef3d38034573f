// Each command of zormin-cli in English and under a Japanese locale, where
// the texts it shares with the window are the program's own, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/messages.h"
#include "files/folder_name.h"
#include "test_util.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::RunProcess;
using testing::WriteFileBytes;

class CliLanguageTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory(dir() / "web");
  }
  // Runs zormin-cli in the temporary folder under `locale`.
  testing::ProcessResult Cli(const char* locale, std::vector<std::string> args) {
    testing::ScopedLanguage language(locale);
    args.insert(args.begin(), ZORMIN_CLI);
    return RunProcess(args, {}, dir());
  }
  // The folder web/ afresh.
  void Files() {
    fs::remove_all(dir() / "web");
    fs::create_directory(dir() / "web");
    WriteFileBytes(dir() / "web" / "a.htm", "<Html></Html>\n");
    WriteFileBytes(dir() / "web" / "b.htm", "<B>\n");
    WriteFileBytes(dir() / "web" / "p.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s);
  }
  static std::string Line(std::string_view text) { return std::string(text) + "\n"; }
};

TEST_F(CliLanguageTest, EachCommandSpeaksEnglishOrTheProgramsJapanese) {
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string english;   // standard error, whole
    std::string japanese;
  };
  const std::string usage = "Try 'zormin-cli --help'.\n";
  const std::string usageJa = "'zormin-cli --help' で使い方を表示します。\n";
  const Row rows[] = {
      {{"run", "--lower", "--all", "web"}, 0, "zormin-cli: the tags of all files are now lower case\n",
       "zormin-cli: " + Line(testing::Text(MessageId::AllConvertedLower))},
      {{"run", "--upper", "--file", "a.htm", "web"}, 0, "zormin-cli: the tags of the file are now upper case\n",
       "zormin-cli: " + Line(testing::Text(MessageId::SelectedConvertedUpper))},
      {{"run", "--lower", "--all", "--subfolder", "NewFolder", "web"}, 0,
       "zormin-cli: web/NewFolder/: all files copied here with lower-case tags\n",
       "zormin-cli: web/NewFolder/: 全てのファイルの<タグ>を小文字に変換して、ここに書きました\n"},
      {{"run", "--lower", "--all", "--type", "*.*", "web"}, 1,
       "zormin-cli: web/: type \"*.*\" converts every file: give --yes if they are all HTML files (no terminal to "
       "ask)\n",
       "zormin-cli: web/: 種類 \"*.*\" では全てのファイルを変換します。全て HTML ファイルなら --yes を指定してください "
       "(尋ねる端末がありません)\n"},
      {{"run", "--lower", "--all", "--type", "*.gif", "web"}, 1, "zormin-cli: no *.gif files in web/ (use --type)\n",
       "zormin-cli: " + testing::Text(MessageId::NoFiles) +
           "(*.gif のファイルが web/ にありません。--type で種類を指定できます)\n"},
      {{"names", "--upper", "--all", "--type", "*.gif", "web/"}, 1, "zormin-cli: no *.gif files in web/ (use --type)\n",
       "zormin-cli: " + testing::Text(MessageId::NoFiles) +
           "(*.gif のファイルが web/ にありません。--type で種類を指定できます)\n"},
      {{"names", "--upper", "--file", "b.htm", "web"}, 0, "zormin-cli: the file name is now upper case\n",
       "zormin-cli: 選択ファイルの名前を大文字に変更しました\n"},
      {{"tags", "--lower", "web/p.png"}, 1, "zormin-cli: web/p.png: not text: skipped\n",
       "zormin-cli: web/p.png: " + Line(testing::Text(MessageId::NotText))},
      {{"list", "web", "web"}, 2, "zormin-cli: list takes one FOLDER\n" + usage,
       "zormin-cli: list に指定できる FOLDER は一つです\n" + usageJa},
      {{"run", "--lower", "web"}, 2, "zormin-cli: run needs --all or --file NAME\n" + usage,
       "zormin-cli: run には --all か --file NAME が必要です\n" + usageJa},
  };
  const bool japanese = testing::HasLocale("ja_JP.UTF-8");
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    Files();
    auto r = Cli("C.UTF-8", row.args);
    EXPECT_EQ(r.exitCode, row.status);
    EXPECT_EQ(r.err, row.english);
    if (!japanese) continue;
    Files();
    r = Cli("ja_JP.UTF-8", row.args);
    EXPECT_EQ(r.exitCode, row.status);
    EXPECT_EQ(r.err, row.japanese);
  }
  if (!japanese) GTEST_SKIP() << "the locale ja_JP.UTF-8 is not installed: English only";
}

// Japanese asked for where the system has no such locale: said once, on
// standard error, with the variable that asked; nothing else changes.
TEST_F(CliLanguageTest, AMissingJapaneseLocaleIsSaidOnce) {
  struct Row {
    const char* lcAll;  // nullptr: unset
    const char* lang;
    const char* said;   // the start of the line, or nullptr for none
  };
  const Row rows[] = {
      {"ja_JP.NOSUCH", nullptr, "zormin-cli: LC_ALL=ja_JP.NOSUCH: this locale is not generated on this system"},
      {nullptr, "ja_JP.NOSUCH", "zormin-cli: LANG=ja_JP.NOSUCH: this locale is not generated on this system"},
      {"", "ja.NOSUCH", "zormin-cli: LANG=ja.NOSUCH: this locale"},
      {"C.UTF-8", "ja_JP.NOSUCH", nullptr},  // LC_ALL decides
      {"fr_FR.NOSUCH", nullptr, nullptr},    // not Japanese: English as asked
      {"jax_JP.NOSUCH", nullptr, nullptr},
  };
  WriteFileBytes(dir() / "web" / "p.png", "\x89PNG\r\n\x1A\n\0\0"s);
  WriteFileBytes(dir() / "web" / "q.png", "\x89PNG\r\n\x1A\n\0\0"s);
  const std::vector<std::string> args = {ZORMIN_CLI, "tags", "--lower", "web/p.png", "web/q.png"};
  const std::string skipped = "zormin-cli: web/p.png: not text: skipped\nzormin-cli: web/q.png: not text: skipped\n";
  testing::ScopedLanguage keep("C.UTF-8");  // restores LC_ALL afterwards
  const char* oldLang = getenv("LANG");
  const std::optional<std::string> savedLang = oldLang ? std::optional<std::string>(oldLang) : std::nullopt;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.lcAll ? row.lcAll : "(unset)") + " " + (row.lang ? row.lang : "(unset)"));
    row.lcAll ? setenv("LC_ALL", row.lcAll, 1) : unsetenv("LC_ALL");
    row.lang ? setenv("LANG", row.lang, 1) : unsetenv("LANG");
    const auto r = RunProcess(args, {}, dir());
    EXPECT_EQ(r.exitCode, 1);
    if (row.said == nullptr) {
      EXPECT_EQ(r.err, skipped);
      continue;
    }
    EXPECT_TRUE(r.err.starts_with(row.said)) << r.err;
    EXPECT_NE(r.err.find("'man zormin-cli'"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n" + skipped)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
  }
  savedLang ? setenv("LANG", savedLang->c_str(), 1) : unsetenv("LANG");
}

// The names of a failed rename are the program's own text too; the
// system's reason that follows is the C library's.
TEST_F(CliLanguageTest, RenameFailureAndUsageInBothLanguages) {
  if (!testing::HasLocale("ja_JP.UTF-8")) GTEST_SKIP() << "the locale ja_JP.UTF-8 is not installed";
  WriteFileBytes(dir() / "web" / "a.htm", "a");
  WriteFileBytes(dir() / "web" / "A.HTM", "b");
  auto r = Cli("C.UTF-8", {"names", "--upper", "--file", "a.htm", "web"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.starts_with("zormin-cli: a.htm: cannot rename (")) << r.err;
  r = Cli("ja_JP.UTF-8", {"names", "--upper", "--file", "a.htm", "web"});
  EXPECT_EQ(r.exitCode, 1);
  // The window's words, on one line: the name stands in front.
  EXPECT_TRUE(r.err.starts_with("zormin-cli: a.htm: リネームできませんでした。 (")) << r.err;

  for (const char* command : {"tags", "list", "run", "names"}) {
    SCOPED_TRACE(command);
    r = Cli("C.UTF-8", {command, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.starts_with("Usage:\n  zormin-cli "s + command)) << r.out;
    EXPECT_NE(r.out.find("Options:\n"), std::string::npos);
    r = Cli("ja_JP.UTF-8", {command, "--help"});
    EXPECT_TRUE(r.out.starts_with("使い方:\n  zormin-cli "s + command)) << r.out;
    EXPECT_NE(r.out.find("オプション:\n"), std::string::npos);
  }
}

// The columns a line takes on a terminal: two for each wide (CJK) character.
std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    // A lead byte of three or four (U+0800 on); U+2E80 on (CJK, kana) is wide.
    const bool wide = c >= 0xF0 || (c >= 0xE2 && (c > 0xE2 || static_cast<unsigned char>(line[i + 1]) >= 0xBA));
    columns += wide ? 2 : 1;
  }
  return columns;
}

// The help in each language: a usage that goes on to more lines goes on
// under the first word after "zormin-cli COMMAND", and no line is wider
// than 80 columns.
TEST_F(CliLanguageTest, TheHelpKeepsItsColumnsInBothLanguages) {
  std::vector<const char*> locales = {"C.UTF-8"};
  if (testing::HasLocale("ja_JP.UTF-8")) locales.push_back("ja_JP.UTF-8");
  for (const char* locale : locales) {
    for (const char* command : {"", "tags", "list", "run", "names", "links"}) {
      SCOPED_TRACE(std::string(locale) + " " + command);
      const auto r = Cli(locale, *command != '\0' ? std::vector<std::string>{command, "--help"}
                                                   : std::vector<std::string>{"--help"});
      EXPECT_EQ(r.exitCode, 0);
      std::size_t column = 0;  // where the usage in hand goes on, or 0
      std::istringstream lines(r.out);
      for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        EXPECT_LE(Columns(line), 80u);
        const std::size_t indent = line.find_first_not_of(' ');
        if (line.starts_with("  zormin-cli ")) {
          column = line.find(' ', 13) + 1;
        } else if (indent == std::string::npos || indent <= 6) {
          column = 0;
        } else if (column != 0) {
          EXPECT_EQ(indent, column);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zormin
