// The bash completion and the manual page are made from the tables of
// commands and options: each names exactly the options its command takes,
// and a page template that leaves an option out, or tells of one that no
// command takes, is refused before anything is installed.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/option_pages.h"

namespace zormin::cli {
namespace {

std::set<std::string> TableOptions(const Command& command) {
  std::set<std::string> names;
  for (const Option& option : command.options) names.emplace(option.name);
  return names;
}

std::string ManTemplate() {
  std::ifstream in(ZORMIN_SOURCE_DIR "/man/zormin-cli.1.in", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The long options a piece of the page's source names, its "\-" read as "-".
std::set<std::string> OptionsIn(std::string source) {
  source = std::regex_replace(source, std::regex(R"(\\-)"), "-");
  std::set<std::string> names;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), option); it != std::sregex_iterator(); ++it) {
    names.insert(it->str());
  }
  return names;
}

// The synopsis holds every way of calling each command, as the usage lines
// of its help give it: together they name the command's options, no more and
// no fewer. The usage lines are written by hand, the options are in the
// table; an option added to one and not to the other is caught here.
TEST(OptionPagesTest, TheSynopsisOfEachCommandNamesExactlyItsOptions) {
  std::string page, error;
  ASSERT_TRUE(FillManPage(ManTemplate(), page, error)) << error;
  const std::size_t start = page.find(".SH SYNOPSIS\n");
  const std::size_t end = page.find(".SH DESCRIPTION\n");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::map<std::string, std::set<std::string>> named;
  std::istringstream forms(page.substr(start, end - start));
  std::string command, form;
  for (std::string line; std::getline(forms, line);) {
    if (line == ".SY zormin-cli") {
      form.clear();
      command.clear();
    } else if (line.starts_with(".B ") && command.empty()) {
      command = line.substr(3);
    } else if (line == ".YS") {
      if (FindCommand(command) != nullptr) named[command].merge(OptionsIn(form));
    } else {
      form.append(line).append("\n");
    }
  }
  for (const Command& each : Commands()) {
    SCOPED_TRACE(std::string(each.name));
    EXPECT_EQ(named[std::string(each.name)], TableOptions(each));
  }
}

// The completion offers each command's options and nothing else (besides
// --help and --), and a value of an option that takes one where bash is
// asked for it.
TEST(OptionPagesTest, TheCompletionOffersEachCommandsOwnOptions) {
  const std::string script = CompletionScript();
  for (const Command& each : Commands()) {
    SCOPED_TRACE(std::string(each.name));
    const std::regex list("\n +" + std::string(each.name) + "\\) options='([^']*)'");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(script, found, list)) << script;
    std::set<std::string> offered;
    std::istringstream words(found[1].str());
    for (std::string word; words >> word;) {
      if (word.ends_with('=')) word.pop_back();
      EXPECT_TRUE(offered.insert(word).second) << word << " twice";
    }
    std::set<std::string> expected = TableOptions(each);
    expected.insert({"--help", "--"});
    EXPECT_EQ(offered, expected);
    for (const Option& option : each.options) {
      if (option.value == OptionValue::None) continue;
      // The option is a case of its own in the arms that complete values.
      const std::regex arm("\n        ([-a-z]+ \\| )*" + std::string(option.name) + "( \\| [-a-z]+)*\\)\n");
      EXPECT_TRUE(std::regex_search(script, arm)) << option.name;
    }
  }
}

// A page whose template does not match the tables is not made.
TEST(OptionPagesTest, AManPageTemplateThatDoesNotMatchTheTablesIsRefused) {
  const std::string good = ManTemplate();
  const auto without = [&](const std::string& line) {
    std::string changed = good;
    const std::size_t at = changed.find(line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    return changed.erase(at, line.size() + 1);
  };
  const auto replaced = [&](const std::string& line, const std::string& by) {
    std::string changed = good;
    const std::size_t at = changed.find(line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    return changed.replace(at, line.size(), by);
  };
  const struct {
    std::string pageTemplate;
    std::string error;
  } rows[] = {
      {without("@OPTION --jobs n@"), "the page does not tell of --jobs"},
      {without("@OPTION --upper --lower@"), "the page does not tell of --upper, --lower"},
      {good + "@OPTION --frobnicate@\n", "the page tells of --frobnicate, which no command takes"},
      {good + "@OPTION --force@\n", "the page tells of --force twice"},
      {replaced("@OPTION --jobs n@", "@OPTION --jobs@"), "the page gives --jobs no value, but it takes one"},
      {replaced("@OPTION --all@", "@OPTION --all name@"), "the page gives --all a value, but it takes none"},
      {without("@SYNOPSIS@"), "the page has no @SYNOPSIS@ line"},
      {without("@EXIT_STATUS@"), "the page has no @EXIT_STATUS@ line"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    std::string page, error;
    EXPECT_FALSE(FillManPage(row.pageTemplate, page, error));
    EXPECT_EQ(error, row.error);
  }
}

// Each entry of OPTIONS starts with the option as it is typed, its short
// letter first, its value as the page calls it, and the commands that take
// it where not every command does.
TEST(OptionPagesTest, EachOptionEntryStartsWithItsSpellingsAndItsCommands) {
  std::string page, error;
  ASSERT_TRUE(FillManPage(ManTemplate(), page, error)) << error;
  const std::string headings[] = {
      {".TP\n.BR \\-\\-upper \", \" \\-\\-lower\n.RB ( tags ,\n.BR run ,\n.BR names )\n"},
      {".TP\n.BI \\-\\-file \" name\"\n.RB ( run ,\n.BR names )\n"},
      {".TP\n.BR \\-\\-line\\-ends \" \" keep | crlf\n.RB ( tags ,\n.BR run )\n"},
      {".TP\n.BI \\-\\-color= when\n.RB ( tags ,\n.BR run ,\n.BR names ,\n.BR links )\n"},
      {".TP\n.BR \\-n \", \" \\-\\-dry\\-run\n.RB ( run ,\n.BR names ,\n.BR links )\n"},
      {".TP\n.BR \\-0 \", \" \\-\\-null\n.RB ( list )\n"},
      {".TP\n.BR \\-r \", \" \\-\\-recursive\n.RB ( list ,\n.BR run ,\n.BR names ,\n.BR links )\n"},
      {".TP\n.BI \\-\\-pages \" pattern\"\n.RB ( names )\n"},
      {".TP\n.B \\-\\-follow\\-symlinks\n.RB ( tags )\n"},
  };
  for (const std::string& heading : headings) {
    EXPECT_NE(page.find(heading), std::string::npos) << heading;
  }
  EXPECT_EQ(page.find('@'), std::string::npos) << "a marker of the template is left in the page";
}

// The help and the manual page tell each exit status in the same words,
// the page with the commands and options they name in bold.
TEST(OptionPagesTest, TheHelpAndThePageTellTheSameExitStatuses) {
  std::string page, error;
  ASSERT_TRUE(FillManPage(ManTemplate(), page, error)) << error;
  std::map<std::string, std::string> inPage, inHelp;  // each status's meaning, its lines joined
  const auto add = [](std::string& to, std::string words) {
    words = std::regex_replace(words, std::regex(R"(\\f[BR])"), "");
    words = std::regex_replace(words, std::regex(R"(\\-)"), "-");
    to.append(to.empty() ? "" : " ").append(words.substr(words.find_first_not_of(' ')));
  };
  const std::size_t section = page.find(".SH EXIT STATUS\n");
  ASSERT_NE(section, std::string::npos);
  std::istringstream pageLines(page.substr(section, page.find("\n.SH ", section + 1) - section));
  std::string code;
  for (std::string line; std::getline(pageLines, line);) {
    if (line.starts_with(".B ")) {
      code = line.substr(3);
    } else if (!line.starts_with(".")) {
      add(inPage[code], line);
    }
  }
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(PrintUsage({}), kExitOk);
  const std::string help = ::testing::internal::GetCapturedStdout();
  const std::size_t status = help.find("\nExit status:\n");
  ASSERT_NE(status, std::string::npos) << help;
  std::istringstream helpLines(help.substr(status + 14));
  for (std::string line; std::getline(helpLines, line) && !line.empty();) {
    if (line.size() > 2 && line[2] != ' ') code = line.substr(2, line.find(' ', 2) - 2);
    add(inHelp[code], line.substr(line[2] != ' ' ? line.find(' ', 2) : 0));
  }
  EXPECT_EQ(inPage, inHelp);
  EXPECT_EQ(inHelp.size(), ExitStatuses().size());
  EXPECT_NE(inHelp["1"].find("another run was working in the folder"), std::string::npos) << inHelp["1"];
}

}  // namespace
}  // namespace zormin::cli
