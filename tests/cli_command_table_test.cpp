// The words of a command read by its table: each way an option and its
// value can be written, the words that are no option, and the words that
// are refused with a usage message.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace zormin::cli {
namespace {

// The outcome of reading one command's words: whether ReadWords accepted them, the arguments it
// filled in, and all it wrote to standard error.
struct Read {
  bool ok = false;
  CommandArgs args;
  std::string err;
};

// An unknown command fails the test and returns ok false. Otherwise ReadWords runs with standard
// error captured, so its refusal can be compared as text.
Read ReadOf(std::string_view command, std::vector<std::string> words) {
  const Command* found = FindCommand(command);
  EXPECT_NE(found, nullptr) << command;
  Read read;
  if (found == nullptr) return read;
  Args args(std::move(words));
  ::testing::internal::CaptureStderr();
  read.ok = ReadWords(*found, args, read.args);
  read.err = ::testing::internal::GetCapturedStderr();
  return read;
}

// The words --type=V and --type V read the same. After an option that takes a value, the next word
// is that value even if it starts with --, and = may give an empty value. A bare --color means
// Always and leaves the next word as the folder. An option given twice is accepted, -- ends the
// options, and a lone - is a name.
TEST(CommandTableTest, OptionsAreReadInEveryWayTheyCanBeWritten) {
  const struct {
    std::string command;
    std::vector<std::string> words;
    // Each row carries its own check. In the lambdas, auto& binds to const CommandArgs&.
    std::function<bool(const CommandArgs&)> holds;
    const char* what;
  } rows[] = {
      {"run", {"--type=*.html", "web"}, [](auto& a) { return a.fileType == "*.html" && a.folder == "web"; },
       "a value after ="},
      {"run", {"--type", "*.html", "web"}, [](auto& a) { return a.fileType == "*.html" && a.folder == "web"; },
       "a value as the next word"},
      {"run", {"--file", "--all", "web"}, [](auto& a) { return a.file == "--all" && !a.all; },
       "the next word is the value, whatever it looks like"},
      {"run", {"--type=", "web"}, [](auto& a) { return a.fileType.empty(); }, "an empty value after ="},
      {"run", {"--jobs=3", "-r", "-n", "-q", "web"},
       [](auto& a) { return a.jobs == 3 && a.recursive && a.preview.dryRun && a.quiet; }, "short letters"},
      {"run", {"--color", "never"},
       [](auto& a) { return a.preview.color == ColorWhen::Always && a.folder == "never"; },
       "a bare --color is always, and takes no next word"},
      {"run", {"--color=never", "web"}, [](auto& a) { return a.preview.color == ColorWhen::Never; }, "--color=WHEN"},
      {"run", {"--upper", "--upper", "web"}, [](auto& a) { return a.mode == CaseMode::Upper; }, "an option twice"},
      {"run", {"--", "-r"}, [](auto& a) { return !a.recursive && a.folder == "-r"; }, "-- ends the options"},
      {"list", {"-"}, [](auto& a) { return a.folder == "-"; }, "- is a folder's name"},
      {"tags", {"-", "--", "-x", "--lower"},
       [](auto& a) {
         // After --, every word is a FILE, whatever it looks like. optionsEnded records the --,
         // and the --lower after it leaves mode unset.
         return a.files == std::vector<std::string>{"-", "-x", "--lower"} && a.optionsEnded && !a.mode;
       },
       "FILEs, any number, and after -- whatever they look like"},
      {"tags", {"--no-sync", "--follow-symlinks", "a"}, [](auto& a) { return !a.sync && a.followLinks; },
       "flags that clear and set"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Read read = ReadOf(row.command, row.words);
    // A row must be accepted with nothing on standard error before its check counts.
    EXPECT_TRUE(read.ok) << read.err;
    EXPECT_EQ(read.err, "");
    EXPECT_TRUE(row.holds(read.args));
  }
}

// The refused words are unknown options, options of another command, short letters run together
// (-rq is not split), a value missing at the end, conflicting cases, a second FOLDER, a bad
// --color, --jobs outside 1 to 1024, and a --subfolder that is not one plain name.
TEST(CommandTableTest, WordsThatAreNoOptionOfTheCommandAreRefused) {
  const struct {
    std::string command;
    std::vector<std::string> words;
    std::string says;
  } rows[] = {
      {"run", {"--force=1"}, "unknown option '--force=1' for run"},
      {"run", {"-rq"}, "unknown option '-rq' for run"},
      {"run", {"--typo=*.htm"}, "unknown option '--typo=*.htm' for run"},
      {"names", {"--check"}, "unknown option '--check' for names"},
      {"tags", {"-r"}, "unknown option '-r' for tags"},
      {"list", {"--type"}, "--type needs a value"},
      {"run", {"--upper", "--lower"}, "--upper and --lower exclude each other"},
      {"run", {"a", "b"}, "run takes one FOLDER"},
      {"run", {"--color=pink"}, "unknown --color 'pink' (auto, always, never)"},
      {"tags", {"--jobs=0"}, "--jobs takes a number from 1 to 1024, not '0'"},
      {"tags", {"--subfolder", ".."}, "--subfolder '..' is not one folder: a name without '/', and not '.' or '..'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.says);
    const Read read = ReadOf(row.command, row.words);
    EXPECT_FALSE(read.ok);
    // The whole of standard error is compared. The message comes after "zormin-cli: " and is
    // followed by the line pointing to --help, and nothing else may be written.
    EXPECT_EQ(read.err, "zormin-cli: " + row.says + "\nTry 'zormin-cli --help'.\n");
  }
}

}  // namespace
}  // namespace zormin::cli
