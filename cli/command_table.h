#pragma once
// The commands of zormin-cli and the options of each, as tables. A row says
// how an option is spelled, whether it takes a value, its lines in the help
// and the field it sets; the words of a command are read by its table and
// its help is printed from it. The shell completion and the manual page's
// synopsis and option headings are made from the same tables when the
// program is built (cli/option_pages.h).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/preview.h"
#include "files/convert_file.h"
#include "files/folder_name.h"
#include "text/case_mode.h"
#include "text/charset.h"
#include "text/text_convert.h"

namespace zormin::cli {

// What the words of a command asked for, once read.
struct CommandArgs {
  std::vector<std::string> files;     // tags: each FILE as given
  std::optional<std::string> folder;  // list, run, names: FOLDER
  bool optionsEnded = false;          // "--" came: every word after it is a FILE or FOLDER
  std::string fileType{kDefaultFileType};
  std::optional<CaseMode> mode;
  bool all = false;
  std::optional<std::string> file;
  std::optional<std::string> subFolder;
  Encoding encoding = Encoding::Auto;
  LineEnds lineEnds = LineEnds::Keep;
  bool yes = false;
  bool force = false;
  bool quiet = false;
  bool null = false;
  bool followLinks = false;
  bool sync = true;
  unsigned jobs = 0;  // 0: one a processor
  bool recursive = false;
  bool fix = false;          // links: rewrite the references that differ only in case
  bool updateLinks = false;  // names: rewrite the references to the renamed files
  std::string pagesType{kDefaultFileType};  // names: the pages whose links are looked at
  PreviewChoice preview;
};

// How each file is converted, as the words ask: in place or as a copy in the
// subfolder, the encoding, the line ends, --force and --no-sync.
ConvertOptions FileOptions(const CommandArgs& args);

enum class OptionValue {
  None,      // --force
  Required,  // --type PATTERN, or --type=PATTERN
  Optional,  // --color, or --color=WHEN; never the next word
};

// What the shell offers for an option's value.
enum class ValueCompletion { Nothing, Number, Encoding, LineEnds, Color, FileType, Folder, File };

struct Option {
  std::string_view name;       // "--type"
  char shortName;              // 'r' for -r; '\0': none
  OptionValue value;
  std::string_view valueName;  // "PATTERN", as the help shows it
  // Its lines in the help, marked for the catalog, the indent of the lines
  // after the first left out. nullptr: the option is told of on the line of
  // the option before it ("--upper, --lower").
  const char* help;
  // Sets the option's field from its value (none for OptionValue::None, nor
  // for a bare OptionValue::Optional); false after a usage message.
  bool (*set)(CommandArgs& args, const std::optional<std::string>& value);
  ValueCompletion completes = ValueCompletion::Nothing;
};

struct Command {
  std::string_view name;
  // Its lines under "Usage:", marked for the catalog: how it is called and
  // what it does.
  const char* usage;
  std::span<const Option> options;
  // What a word that is no option names: "FILE" (any number) or "FOLDER" (one).
  std::string_view operand;
  int (*run)(const CommandArgs& args);
};

// Every command, in the order the help lists them.
std::span<const Command> Commands();
const Command* FindCommand(std::string_view name);

// Reads the words of `command` into `out`, option by option as its table
// says, each other word an operand; "--" ends the options. false after a
// usage message: an option the command does not take, a value missing or
// refused, a second FOLDER.
bool ReadWords(const Command& command, Args& args, CommandArgs& out);

// "--quiet, -q", "--type PATTERN", "--color=WHEN": an option as the help
// names it.
std::string OptionLabel(const Option& option);

// The command's options in the help: "Options:" and the lines of each, in
// the user's language.
std::string OptionsHelp(const Command& command);

// The commands' work, on the words read; each checks first what the words
// ask for together.
int RunTags(const CommandArgs& args);
int RunList(const CommandArgs& args);
int RunRun(const CommandArgs& args);
int RunNames(const CommandArgs& args);
int RunLinks(const CommandArgs& args);

}  // namespace zormin::cli
