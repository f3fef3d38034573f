/*
 * Holds each command's options as constant tables and reads a command's words through them. Each
 * row pairs an option's spelling, value kind and help text with a setter function; most setters
 * are template instances over a member pointer into CommandArgs. ReadWords passes each word either
 * to Recognize, which finds the row and splits off an "=VALUE", followed by that row's setter, or
 * to TakeOperand. OptionsHelp prints the same rows as the help, and FileOptions turns the finished
 * CommandArgs into the ConvertOptions each file is converted with.
 */
#include "cli/command_table.h"

#include <sys/stat.h>

#include <string>

#include "files/folder_name.h"
#include "messages/message_texts.h"
#include "text/charset.h"

namespace zormin::cli {

namespace {

using Value = std::optional<std::string>;

// The fields that an option sets, each as its row names it.

template <bool CommandArgs::*field, bool to = true>
bool Set(CommandArgs& args, const Value& /*value*/) {
  // The value is ignored because every row that uses Set takes no value; `to` is what the flag
  // becomes, so --no-sync is the instance with false that clears `sync`.
  args.*field = to;
  return true;
}

template <bool PreviewChoice::*field>
bool SetPreview(CommandArgs& args, const Value& /*value*/) {
  // Each preview flag is set on its own, so --check, --diff and --dry-run can all be set at once;
  // what they mean together is left to the command's own checks.
  args.preview.*field = true;
  return true;
}

template <CaseMode wanted>
bool SetMode(CommandArgs& args, const Value& /*value*/) {
  // Repeating the same case is accepted ("--upper --upper"), but "--upper --lower" is refused on
  // the second word, whichever order they come in.
  if (args.mode && *args.mode != wanted) {
    UsageError(_("--upper and --lower exclude each other"));
    return false;
  }
  args.mode = wanted;
  return true;
}

bool SetFile(CommandArgs& args, const Value& value) {
  // `value` is always present here because the --file rows need a value and ReadWords fails before
  // calling a setter without one; a later --file replaces an earlier one.
  args.file = *value;
  return true;
}

// A pattern without a wildcard that names a file here was most likely
// written unquoted, and the shell put the names it matched in its place.
bool LooksExpandedByTheShell(const std::string& pattern) {
  // lstat does not follow a symbolic link, so any entry by that name in the working folder counts,
  // whether it is a dangling link, a folder or a file.
  struct stat st {};
  // Example: unquoted `--type *.htm` in a folder holding a.htm and b.htm reaches the program as
  // "--type a.htm b.htm"; "a.htm" has no wildcard and exists, so it is refused. A "*.htm" that
  // matched nothing is left by the shell as it is and passes.
  return pattern.find_first_of("*?") == std::string::npos && ::lstat(pattern.c_str(), &st) == 0;
}

// --type and --pages: a file type. One that names an existing file and holds
// no wildcard is what the shell made of an unquoted pattern.
constexpr char kTypeOption[] = "--type";
// The option names are named constexpr arrays rather than literals because a string literal cannot
// be a template argument, while the address of such an array can.
constexpr char kPagesOption[] = "--pages";
template <std::string CommandArgs::*field, const char* option>
bool SetPattern(CommandArgs& args, const Value& value) {
  // The field is assigned before the check, so a refused pattern stays in `args`; ReadWords then
  // returns false and the caller does not go on.
  args.*field = *value;
  if (!LooksExpandedByTheShell(args.*field)) return true;
  UsageError(FillIn(_("%s '%s' is a file: the shell put names in place of the pattern; quote it, as in %s '*.htm'"),
                    {option, ShowName(args.*field), option}));
  return false;
}
// Each alias is a plain function pointer to one instance, which is the form the rows' `set` member
// takes.
constexpr auto SetFileType = SetPattern<&CommandArgs::fileType, kTypeOption>;
constexpr auto SetPagesType = SetPattern<&CommandArgs::pagesType, kPagesOption>;

// --subfolder names one folder inside the files' folder (IsOneFolderName).
bool SetSubFolder(CommandArgs& args, const Value& value) {
  // A refused name never reaches `args.subFolder`, so an earlier valid --subfolder is kept.
  if (IsOneFolderName(*value)) {
    args.subFolder = *value;
    return true;
  }
  UsageError(FillIn(_("--subfolder '%s' is not one folder: a name without '/', and not '.' or '..'"),
                    {ShowName(*value)}));
  return false;
}

bool SetEncoding(CommandArgs& args, const Value& value) {
  const std::optional<Encoding> parsed = ParseEncodingName(*value);
  // ParseEncodingName decides which spellings are accepted; the list in the message only shows the
  // main names.
  if (!parsed) {
    UsageError(FillIn(_("unknown encoding '%s' (auto, shift_jis, euc-jp, iso-2022-jp, utf-8)"), {*value}));
    return false;
  }
  args.encoding = *parsed;
  return true;
}

bool SetLineEnds(CommandArgs& args, const Value& value) {
  // The match is exact and case-sensitive, so "CRLF" or "Keep" is an unknown value.
  if (*value == "crlf" || *value == "keep") {
    args.lineEnds = *value == "crlf" ? LineEnds::CrLf : LineEnds::Keep;
    return true;
  }
  UsageError(FillIn(_("unknown line ends '%s' (crlf, keep)"), {*value}));
  return false;
}

// --jobs N: how many files are converted side by side, 1 to 1024.
bool SetJobs(CommandArgs& args, const Value& value) {
  const std::string& text = *value;
  unsigned long n = 0;
  // At most four digits, and nothing but digits, so std::stoul can neither throw for bad input nor
  // overflow; signs, spaces and an empty value are refused here. Leading zeros pass ("0008" is 8),
  // while "0" and "9999" fall to the range test.
  const bool digits = !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
  if (digits) n = std::stoul(text);
  if (!digits || n < 1 || n > 1024) {
    UsageError(FillIn(_("--jobs takes a number from 1 to 1024, not '%s'"), {text}));
    return false;
  }
  // The narrowing is safe in range because n is at most 1024 by now; the default 0 in CommandArgs
  // (one a processor) cannot be asked for on the command line.
  args.jobs = static_cast<unsigned>(n);
  return true;
}

// A bare --color is --color=always, as git takes it.
bool SetColor(CommandArgs& args, const Value& value) {
  // A bare --color comes with no value, because Recognize resets it and ReadWords never takes the
  // next word for an Optional option. "--color=" gives an empty string, which is refused as
  // unknown.
  const std::string when = value.value_or("always");
  if (when == "auto") {
    args.preview.color = ColorWhen::Auto;
  } else if (when == "always") {
    args.preview.color = ColorWhen::Always;
  } else if (when == "never") {
    args.preview.color = ColorWhen::Never;
  } else {
    UsageError(FillIn(_("unknown --color '%s' (auto, always, never)"), {when}));
    return false;
  }
  return true;
}

// Rows that read the same in every command that takes them.

constexpr Option kLower{"--lower", '\0', OptionValue::None, {}, nullptr, SetMode<CaseMode::Lower>};
// Rows written once here are reused in several command tables below, so any change to their text
// or setter applies to every command that lists them.
constexpr Option kType{"--type", '\0', OptionValue::Required, "PATTERN",
                       N_("Which files of FOLDER are listed (default \"*.htm\"), as\n"
                          "\"*.html\"; quote it, so that the shell does not put file\n"
                          "names in its place."),
                       SetFileType, ValueCompletion::FileType};
constexpr Option kLineEnds{"--line-ends", '\0', OptionValue::Required, "L",
                           N_("keep (default) writes each line end as it was read (LF stays\n"
                              "LF, CR LF stays CR LF); crlf writes every one as CR LF."),
                           SetLineEnds, ValueCompletion::LineEnds};
// Uses the `to = false` instance of Set: the default `sync = true` is cleared.
constexpr Option kNoSync{"--no-sync", '\0', OptionValue::None, {},
                         N_("Do not flush the new files to the disk: faster, but after a\n"
                            "power cut a file may be empty. For scratch copies."),
                         Set<&CommandArgs::sync, false>};
constexpr Option kJobs{"--jobs", '\0', OptionValue::Required, "N",
                       N_("Convert N files side by side (default: one a processor);\n"
                          "1 converts one file after the other. Messages come in the\n"
                          "order of the files either way."),
                       SetJobs, ValueCompletion::Number};
constexpr Option kColor{"--color", '\0', OptionValue::Optional, "WHEN",
                        N_("Colour the diff: auto (default, on a terminal), always,\n"
                           "never."),
                        SetColor, ValueCompletion::Color};
constexpr Option kStatsOfConversion{"--stats", '\0', OptionValue::None, {},
                                    N_("End with the files looked at and the files changed."),
                                    SetPreview<&PreviewChoice::stats>};
// The tags table has its own --quiet row with different help but the same setter and short name.
constexpr Option kQuietOfFolder{"--quiet", 'q', OptionValue::None, {},
                                N_("No progress line and no closing message; failures are still\n"
                                   "reported. The progress line is shown on a terminal only."),
                                Set<&CommandArgs::quiet>};

// Row order is the help's order. kLower has no help text, so it must come right after an --upper
// row: OptionsHelp then prints it on that row's line as "--upper, --lower".
constexpr Option kTagsOptions[] = {
    {"--upper", '\0', OptionValue::None, {}, N_("The case the tags are given."), SetMode<CaseMode::Upper>},
    kLower,
    {"--subfolder", '\0', OptionValue::Required, "NAME",
     N_("Write each converted FILE into NAME/ in the FILE's own\n"
        "folder (made if missing) and leave FILE as it is. NAME is one\n"
        "folder: not \".\", \"..\", or a name with \"/\"."),
     SetSubFolder, ValueCompletion::Folder},
    {"--encoding", '\0', OptionValue::Required, "E",
     N_("The encoding of the text or of every FILE: auto (default,\n"
        "decided per file), shift_jis (sjis, cp932), euc-jp (eucjp),\n"
        "iso-2022-jp (jis) or utf-8 (utf8). The bytes of Japanese\n"
        "characters are never changed."),
     SetEncoding, ValueCompletion::Encoding},
    kLineEnds,
    {"--force", '\0', OptionValue::None, {},
     N_("Convert a FILE that does not look like text too, and give\n"
        "an XHTML page upper-case names. Without it a FILE with a NUL\n"
        "byte or another control byte that text does not use in its\n"
        "first 32 KiB (an image, say) is skipped, and so is XHTML\n"
        "with --upper (standard input is then passed on as it is)."),
     Set<&CommandArgs::force>},
    {"--follow-symlinks", '\0', OptionValue::None, {},
     N_("Convert the file a symbolic link FILE leads to; without\n"
        "it a link is refused. Another user's link is never followed."),
     Set<&CommandArgs::followLinks>},
    kNoSync,
    kJobs,
    {"--check", '\0', OptionValue::None, {},
     N_("Write nothing; print the name of each FILE that would\n"
        "change. Exit status 0 when none would, 1 when some would\n"
        "or a FILE could not be looked at."),
     SetPreview<&PreviewChoice::check>},
    {"--diff", '\0', OptionValue::None, {},
     N_("Write nothing; print the change of each FILE that would\n"
        "change as a unified diff (diff -u), for patch -p1."),
     SetPreview<&PreviewChoice::diff>},
    kColor,
    kStatsOfConversion,
    {"--quiet", 'q', OptionValue::None, {},
     N_("No progress line over several FILEs; failures are still\n"
        "reported. The progress line is shown on a terminal only."),
     Set<&CommandArgs::quiet>},
};

// The short forms -0 and -r are recognized only as exactly two characters; "-0r" is an unknown
// option.
constexpr Option kListOptions[] = {
    kType,
    {"--null", '0', OptionValue::None, {},
     N_("End each name with a NUL byte, not a line feed, and print it\n"
        "as it is."),
     Set<&CommandArgs::null>},
    {"--recursive", 'r', OptionValue::None, {},
     N_("List the files of every folder below FOLDER too, as\n"
        "sub/NAME; links to folders are not followed."),
     Set<&CommandArgs::recursive>},
};

// --file and --all are both accepted while reading; whether they may be given together is checked
// later by the command, not by the table.
constexpr Option kRunOptions[] = {
    {"--upper", '\0', OptionValue::None, {}, N_("The case the tags are given."), SetMode<CaseMode::Upper>},
    kLower,
    {"--all", '\0', OptionValue::None, {}, N_("Convert every listed file."), Set<&CommandArgs::all>},
    {"--file", '\0', OptionValue::Required, "NAME", N_("Convert the listed file NAME only."), SetFile,
     ValueCompletion::File},
    kType,
    {"--subfolder", '\0', OptionValue::Required, "NAME",
     N_("Write the converted files into NAME/ in FOLDER (made if\n"
        "missing) and leave the files as they are. NAME is one\n"
        "folder: not \".\", \"..\", or a name with \"/\"."),
     SetSubFolder, ValueCompletion::Folder},
    {"--encoding", '\0', OptionValue::Required, "E",
     N_("The encoding of the files: auto (default, decided per\n"
        "file), shift_jis (sjis, cp932), euc-jp (eucjp), iso-2022-jp\n"
        "(jis) or utf-8 (utf8). The bytes of Japanese characters are\n"
        "never changed."),
     SetEncoding, ValueCompletion::Encoding},
    kLineEnds,
    {"--force", '\0', OptionValue::None, {},
     N_("Convert files that do not look like text too, and give XHTML\n"
        "pages upper-case names. Without it a file with a NUL byte or\n"
        "another control byte that text does not use in its first\n"
        "32 KiB (an image, say) is skipped, and so is XHTML that\n"
        "would be given upper-case names."),
     Set<&CommandArgs::force>},
    kNoSync,
    kJobs,
    {"--check", '\0', OptionValue::None, {},
     N_("Write nothing; print the name of each file that would\n"
        "change. Exit status 0 when none would, 1 when some would\n"
        "or a file could not be looked at."),
     SetPreview<&PreviewChoice::check>},
    {"--diff", '\0', OptionValue::None, {},
     N_("Write nothing; print the change of each file that would\n"
        "change as a unified diff (diff -u), for patch -p1 in FOLDER."),
     SetPreview<&PreviewChoice::diff>},
    kColor,
    {"--dry-run", 'n', OptionValue::None, {},
     N_("Write nothing; print each file that would be rewritten, or\n"
        "each copy as NAME -> SUBFOLDER/NAME. Asks no question."),
     SetPreview<&PreviewChoice::dryRun>},
    kStatsOfConversion,
    {"--recursive", 'r', OptionValue::None, {},
     N_("Do the same in every folder below FOLDER, each with its\n"
        "own lock and subfolder; links are not followed, and no\n"
        "folder named as the --subfolder is gone into."),
     Set<&CommandArgs::recursive>},
    {"--yes", '\0', OptionValue::None, {},
     N_("Convert with type \"*.*\" without asking whether every file\n"
        "is an HTML file."),
     Set<&CommandArgs::yes>},
    kQuietOfFolder,
};

// "names" shares kLower and kType with "run", but its --upper, --all and --file rows carry their
// own help text about renaming.
constexpr Option kNamesOptions[] = {
    {"--upper", '\0', OptionValue::None, {}, N_("The case the file names are given."), SetMode<CaseMode::Upper>},
    kLower,
    {"--all", '\0', OptionValue::None, {}, N_("Rename every listed file."), Set<&CommandArgs::all>},
    {"--file", '\0', OptionValue::Required, "NAME", N_("Rename the listed file NAME only."), SetFile,
     ValueCompletion::File},
    kType,
    {"--dry-run", 'n', OptionValue::None, {},
     N_("Rename nothing; print OLD -> NEW for each file whose name\n"
        "would change. Asks no question."),
     SetPreview<&PreviewChoice::dryRun>},
    {"--diff", '\0', OptionValue::None, {},
     N_("Rename nothing; print each renaming as git diff prints one\n"
        "(rename from, rename to) and, with --update-links, the\n"
        "change of each page, for git apply in FOLDER."),
     SetPreview<&PreviewChoice::diff>},
    kColor,
    {"--stats", '\0', OptionValue::None, {}, N_("End with the files looked at and the names rewritten."),
     SetPreview<&PreviewChoice::stats>},
    {"--recursive", 'r', OptionValue::None, {},
     N_("Do the same in every folder below FOLDER; links are not\n"
        "followed."),
     Set<&CommandArgs::recursive>},
    {"--yes", '\0', OptionValue::None, {}, N_("Go on after a rename that failed, without asking."),
     Set<&CommandArgs::yes>},
    {"--update-links", '\0', OptionValue::None, {},
     N_("Rewrite the links of the pages to the renamed files, so\n"
        "that they still find them: only the letters of each link's\n"
        "file name change case. Without it the links that would stop\n"
        "finding their files are counted and said."),
     Set<&CommandArgs::updateLinks>},
    {"--pages", '\0', OptionValue::Required, "PATTERN",
     N_("Which files hold the links (default \"*.htm\"): the pages\n"
        "of FOLDER (and below it, with --recursive)."),
     SetPagesType, ValueCompletion::FileType},
    kQuietOfFolder,
};

// "links" declares its own --type row, which uses the same setter as kType, so an unquoted pattern
// is caught here too.
constexpr Option kLinksOptions[] = {
    {"--type", '\0', OptionValue::Required, "PATTERN",
     N_("Which files of FOLDER are pages whose links are looked at\n"
        "(default \"*.htm\"); quote it."),
     SetFileType, ValueCompletion::FileType},
    {"--encoding", '\0', OptionValue::Required, "E",
     N_("The encoding of the pages: auto (default, decided per page),\n"
        "shift_jis, euc-jp, iso-2022-jp or utf-8."),
     SetEncoding, ValueCompletion::Encoding},
    {"--recursive", 'r', OptionValue::None, {},
     N_("Look at the pages of every folder below FOLDER too; a link\n"
        "may lead anywhere in the tree. Links are not followed."),
     Set<&CommandArgs::recursive>},
    {"--check", '\0', OptionValue::None, {},
     N_("Exit status 1 when some link names no file with exactly\n"
        "its name."),
     SetPreview<&PreviewChoice::check>},
    {"--fix", '\0', OptionValue::None, {},
     N_("Rewrite each link that names a file only in other letter\n"
        "case to the file's own name; nothing else of a page changes."),
     Set<&CommandArgs::fix>},
    {"--dry-run", 'n', OptionValue::None, {},
     N_("With --fix: write nothing; print PAGE:LINE: \"OLD\" -> \"NEW\"\n"
        "for each link that would be rewritten."),
     SetPreview<&PreviewChoice::dryRun>},
    {"--diff", '\0', OptionValue::None, {},
     N_("With --fix: write nothing; print the change of each page as\n"
        "a unified diff."),
     SetPreview<&PreviewChoice::diff>},
    kColor,
    kNoSync,
    kJobs,
    kQuietOfFolder,
};

// Only "tags" has "FILE" as its operand and so gathers any number of words; the others take one
// FOLDER, and `run` is the function called with the words once read.
constexpr Command kCommands[] = {
    {"tags",
     N_("  zormin-cli tags --upper|--lower [--encoding E] [--line-ends L] [-]\n"
        "      Converts standard input to standard output.\n"
        "  zormin-cli tags --upper|--lower [--subfolder NAME] [--encoding E]\n"
        "                  [--line-ends L] [--force] [--follow-symlinks]\n"
        "                  [--no-sync] [--jobs N] [--check] [--diff] [--color=WHEN]\n"
        "                  [--stats] [--quiet] FILE...\n"
        "      Converts each FILE in place, or into NAME/ beside it.\n"),
     kTagsOptions, "FILE", RunTags},
    {"list",
     N_("  zormin-cli list [--type PATTERN] [--null] [--recursive] FOLDER\n"
        "      Lists the files of FOLDER that match PATTERN (default \"*.htm\").\n"),
     kListOptions, "FOLDER", RunList},
    {"run",
     N_("  zormin-cli run --upper|--lower --all|--file NAME [--type PATTERN]\n"
        "                 [--subfolder NAME] [--encoding E] [--line-ends L] [--force]\n"
        "                 [--no-sync] [--jobs N] [--check] [--diff] [--color=WHEN]\n"
        "                 [--dry-run] [--stats] [--recursive] [--yes] [--quiet] FOLDER\n"
        "      Converts the tags of the listed file NAME, or of every listed file.\n"),
     kRunOptions, "FOLDER", RunRun},
    {"names",
     N_("  zormin-cli names --upper|--lower --all|--file NAME [--type PATTERN]\n"
        "                   [--dry-run] [--diff] [--color=WHEN] [--stats] [--recursive]\n"
        "                   [--yes] [--update-links] [--pages PATTERN] [--quiet] FOLDER\n"
        "      Renames the listed file NAME, or every listed file, to an upper- or\n"
        "      lower-case name.\n"),
     kNamesOptions, "FOLDER", RunNames},
    {"links",
     N_("  zormin-cli links [--type PATTERN] [--encoding E] [--recursive] [--check]\n"
        "                   [--fix] [--dry-run] [--diff] [--color=WHEN] [--no-sync]\n"
        "                   [--jobs N] [--quiet] FOLDER\n"
        "      Lists the links of the pages to files of FOLDER that name no file with\n"
        "      exactly their name, and the file that differs only in case.\n"),
     kLinksOptions, "FOLDER", RunLinks},
};

// The option `word` is, and its value: "--name", "--name VALUE",
// "--name=VALUE" or "-x". nullptr when the command takes no such option.
const Option* Recognize(const Command& command, const std::string& word, Value& value) {
  // Rows are tried in table order and the first match wins; abbreviations such as "--rec" are
  // never matched.
  for (const Option& option : command.options) {
    // word[0] is already known to be '-' (ReadWords sends only such words here), so "-q" matches
    // the short name 'q'; "--" never gets here.
    if (word == option.name || (option.shortName != '\0' && word.size() == 2 && word[1] == option.shortName)) {
      value.reset();
      return &option;
    }
    // Only options that take a value accept "=VALUE", so "--force=1" is unknown. The '=' must
    // follow the whole name, so "--typeX" does not match "--type".
    if (option.value != OptionValue::None && word.size() > option.name.size() && word.starts_with(option.name) &&
        word[option.name.size()] == '=') {
      // The value may be empty: "--type=" sets the pattern to "".
      value = word.substr(option.name.size() + 1);
      return &option;
    }
  }
  return nullptr;
}

bool TakeOperand(const Command& command, const std::string& word, CommandArgs& out) {
  if (command.operand == "FILE") {
    out.files.push_back(word);
    return true;
  }
  // A second FOLDER is refused at once; a missing one is not noticed here.
  if (out.folder) {
    UsageError(FillIn(_("%s takes one FOLDER"), {command.name}));
    return false;
  }
  out.folder = word;
  return true;
}

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(std::string_view name) {
  // A linear scan of the five rows; an unknown name gives nullptr.
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool ReadWords(const Command& command, Args& args, CommandArgs& out) {
  while (!args.Done()) {
    const std::string word = args.Take();
    // "-" is standard input (tags) or a folder of that name.
    if (out.optionsEnded || word == "-" || !word.starts_with("-")) {
      if (!TakeOperand(command, word, out)) return false;
      continue;
    }
    if (word == "--") {
      out.optionsEnded = true;
      continue;
    }
    Value value;
    const Option* option = Recognize(command, word, value);
    if (option == nullptr) {
      UsageError(FillIn(_("unknown option '%s' for %s"), {word, command.name}));
      return false;
    }
    // A Required option without "=" takes the next word whatever it looks like: "--type --all"
    // sets the pattern to "--all".
    if (option->value == OptionValue::Required && !value) {
      if (args.Done()) {
        UsageError(FillIn(_("%s needs a value"), {option->name}));
        return false;
      }
      value = args.Take();
    }
    // The setter gets nullopt only for options that take no value or for a bare Optional one;
    // every Required option arrives with a value.
    if (!option->set(out, value)) return false;
  }
  return true;
}

std::string OptionLabel(const Option& option) {
  std::string label(option.name);
  // Examples: "--type PATTERN", "--color=WHEN", and "--quiet, -q" once the short name is appended.
  if (option.value == OptionValue::Required) label.append(" ").append(option.valueName);
  if (option.value == OptionValue::Optional) label.append("=").append(option.valueName);
  if (option.shortName != '\0') label.append(", -").push_back(option.shortName);
  return label;
}

std::string OptionsHelp(const Command& command) {
  // Each option's text starts in column 18, after its label, or two spaces
  // after a longer label; its further lines are indented to that column.
  constexpr std::size_t kLabelWidth = 15;
  // Trace: "--jobs N" is 8 characters, so 2 + 8 + 7 spaces put its text in column 18;
  // "--follow-symlinks" (17) gets 2 + 17 + 2, so its text starts in column 22. The indent of 17
  // spaces lines up the text's later lines with column 18.
  const std::string indent(2 + kLabelWidth, ' ');
  std::string text = _("Options:\n");
  const std::span<const Option> options = command.options;
  for (std::size_t i = 0; i < options.size(); ++i) {
    // A row without help was already named on the line of the row before it.
    if (options[i].help == nullptr) continue;
    std::string label = OptionLabel(options[i]);
    // Every following row without help joins this label, so a run of such rows is printed on one
    // line.
    for (std::size_t next = i + 1; next < options.size() && options[next].help == nullptr; ++next) {
      label.append(", ").append(OptionLabel(options[next]));
    }
    text.append("  ").append(label);
    text.append(label.size() < kLabelWidth ? kLabelWidth - label.size() : 2, ' ');
    // _() looks up the N_-marked text in the catalog at this point, so the help appears in the
    // user's language.
    AppendIndented(text, _(options[i].help), indent);
  }
  return text;
}

ConvertOptions FileOptions(const CommandArgs& args) {
  ConvertOptions options;
  // Without --subfolder the file is rewritten in place; with it the original is left and the copy
  // goes into the subfolder.
  options.overwrite = !args.subFolder.has_value();
  if (args.subFolder) options.subFolder = *args.subFolder;
  options.encoding = args.encoding;
  options.lineEnds = args.lineEnds;
  // A single --force turns off two refusals at once: skipping files that look binary and leaving
  // XHTML as it is.
  options.skipBinary = options.leaveXhtml = !args.force;
  options.sync = args.sync;
  return options;
}

}  // namespace zormin::cli
