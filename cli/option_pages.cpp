#include "cli/option_pages.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "cli/cli.h"
#include "cli/command_table.h"

namespace zormin::cli {

namespace {

// ---- The completion ----

// The script's own part: where the command is found among the words, where
// "--" ended the options, and how an option's value and the names after
// the options are offered. @NAME@ stands for what the tables give.
constexpr std::string_view kCompletion = R"sh(# bash completion for zormin-cli                           -*- shell-script -*-
# Made from zormin-cli's tables of commands and options when it is built.

_zormin_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--encoding=u": bash splits the word at "=", so the option is two
    # words back and what follows the "=" is the word being completed.
    if [[ $cur == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    COMPREPLY=()

    local command= i ended=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            @COMMAND_CASE@)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W '@COMMANDS@ --help --version' -- "$cur"))
        return
    fi
    # After "--" every word is a name, even one that starts with "-".
    for ((i++; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && ended=1
    done

    [[ -n $ended ]] || case $prev in
@VALUES@
    esac

    local options
    case $command in
@OPTIONS@
    esac
    if [[ $cur == -* && -z $ended ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # Names come one a line and are not expanded again: a file named "*"
    # or "a b" is offered as it is.
    compopt -o filenames 2>/dev/null
    case $command in
@OPERANDS@
    esac
} &&
    complete -F _zormin_cli zormin-cli

# ex: filetype=sh
)sh";

// What the shell offers for a value of each kind: the lines of a case arm.
std::string_view ValueArm(ValueCompletion kind) {
  switch (kind) {
    case ValueCompletion::Nothing:
      return "            return  # a word of the user's own\n";
    case ValueCompletion::Number:
      return "            return  # a number\n";
    case ValueCompletion::Encoding:
      return "            COMPREPLY=($(compgen -W 'auto shift_jis sjis cp932 euc-jp eucjp\n"
             "                iso-2022-jp jis utf-8 utf8' -- \"$cur\"))\n"
             "            return\n";
    case ValueCompletion::LineEnds:
      return "            COMPREPLY=($(compgen -W 'crlf keep' -- \"$cur\"))\n"
             "            return\n";
    case ValueCompletion::Color:
      return "            # Only as --color=WHEN: a bare --color means always.\n"
             "            if [[ ${COMP_WORDS[COMP_CWORD]} == = || ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then\n"
             "                COMPREPLY=($(compgen -W 'auto always never' -- \"$cur\"))\n"
             "                return\n"
             "            fi\n";
    case ValueCompletion::FileType:
      return "            # Offered quoted, so that the shell passes the pattern on as it is.\n"
             "            local pattern\n"
             "            for pattern in '*.htm' '*.html' '*.cgi' '*.pl' '*.*'; do\n"
             "                if [[ \"'$pattern'\" == \"$cur\"* || $pattern == \"$cur\"* ]]; then\n"
             "                    COMPREPLY+=(\"'$pattern'\")\n"
             "                fi\n"
             "            done\n"
             "            return\n";
    case ValueCompletion::Folder:
      return "            compopt -o filenames 2>/dev/null\n"
             "            mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
             "            return\n";
    case ValueCompletion::File:
      return "            compopt -o filenames 2>/dev/null\n"
             "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
             "            return\n";
  }
  return {};
}

// Every option of every command that takes a value, once, in the order the
// tables first name them.
std::vector<const Option*> OptionsWithValues() {
  std::vector<const Option*> found;
  std::set<std::string_view> seen;
  for (const Command& command : Commands()) {
    for (const Option& option : command.options) {
      if (option.value != OptionValue::None && seen.insert(option.name).second) found.push_back(&option);
    }
  }
  return found;
}

std::string Join(const std::vector<std::string>& words, std::string_view between) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined.append(between);
    joined.append(word);
  }
  return joined;
}

// Words on lines of at most 80 columns, each line after the first indented.
std::string Wrapped(const std::vector<std::string>& words, std::size_t column, const std::string& indent) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) {
      if (column + 1 + word.size() > 80) {
        text.append("\n").append(indent);
        column = indent.size();
      } else {
        text.push_back(' ');
        ++column;
      }
    }
    text.append(word);
    column += word.size();
  }
  return text;
}

void Replace(std::string& text, std::string_view name, std::string_view by) {
  const std::size_t at = text.find(name);
  if (at != std::string::npos) text.replace(at, name.size(), by);
}

// ---- The manual page ----

const Option* FindOption(std::string_view name) {
  for (const Command& command : Commands()) {
    for (const Option& option : command.options) {
      if (option.name == name) return &option;
    }
  }
  return nullptr;
}

bool Takes(const Command& command, std::string_view name) {
  return std::ranges::any_of(command.options, [&](const Option& option) { return option.name == name; });
}

// Text in the page's source: a hyphen is a minus sign, as options are typed.
std::string Roff(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '-') escaped.append("\\-");
    else if (c == '\\') escaped.append("\\e");
    else escaped.push_back(c);
  }
  return escaped;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A choice of words for a value ("keep|crlf") as arguments of .BR: each
// word bold, the bars between them not.
std::string Choices(std::string_view value) {
  std::string words;
  for (std::size_t start = 0;;) {
    const std::size_t bar = value.find('|', start);
    words.append(" ").append(Roff(value.substr(start, bar - start)));
    if (bar == std::string_view::npos) return words;
    words.append(" |");
    start = bar + 1;
  }
}

// The word each option's value goes by in the page, as its entry names it.
using ValueWords = std::map<std::string, std::string, std::less<>>;

std::string ValueWord(const ValueWords& words, std::string_view option, std::string_view shown) {
  const auto found = words.find(option);
  return found != words.end() ? found->second : Lower(shown);
}

// One way of calling a command, from its usage line(s) in the help:
// "tags --upper|--lower [--encoding E] [-] FILE...".
std::string SynopsisOf(std::string_view form, const ValueWords& words) {
  std::string out = ".SY zormin-cli\n";
  bool first = true;
  std::string_view previousOption;  // the option word before this one
  for (std::size_t at = 0; at < form.size();) {
    if (form[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = form[at] == '[' ? form.find(']', at) + 1 : std::min(form.find(' ', at), form.size());
    const std::string_view word = form.substr(at, end - at);
    at = end;
    // A bare word right after an option is that option's value.
    const std::string_view valueOf = previousOption;
    previousOption = {};
    if (first) {
      out.append(".B ").append(word).append("\n");
      first = false;
    } else if (word.starts_with('[')) {
      const std::string_view inner = word.substr(1, word.size() - 2);
      const std::size_t split = inner.find_first_of(" =");
      const std::string_view name = inner.substr(0, split);
      if (split == std::string_view::npos) {
        out.append(".RB [ ").append(Roff(name)).append(" ]\n");
      } else if (inner[split] == '=') {
        out.append(".RB [ \"").append(Roff(name)).append("=\\fI")
            .append(Roff(ValueWord(words, name, inner.substr(split + 1)))).append("\\fP\" ]\n");
      } else {
        // The option and its value on one line of the page: a choice of
        // words in bold, else a word that stands for the value, in italics.
        const std::string value = ValueWord(words, name, inner.substr(split + 1));
        const std::size_t bar = value.find('|');
        out.append(".RB [ \"").append(Roff(name)).append("\\ ");
        if (bar == std::string::npos) {
          out.append("\\fI").append(Roff(value)).append("\\fP\"");
        } else {
          out.append(Roff(value.substr(0, bar))).append("\"").append(Choices(value.substr(bar + 1)).insert(0, " |"));
        }
        out.append(" ]\n");
      }
    } else if (word.starts_with('-')) {
      // One option, or a choice of them: "--upper|--lower".
      const bool choice = word.find('|') != std::string_view::npos;
      out.append(choice ? ".BR" + Choices(word) : ".B " + Roff(word)).append("\n");
      previousOption = word.substr(word.rfind('|') + 1);
    } else if (word.ends_with("...")) {
      out.append(".IR ").append(Lower(word.substr(0, word.size() - 3))).append(" ...\n");
    } else {
      out.append(".I ").append(Roff(ValueWord(words, valueOf, word))).append("\n");
    }
  }
  return out.append(".YS\n");
}

// Every way of calling every command. A usage line starts with
// "  zormin-cli "; the lines that go on with it are indented further than
// the lines that say what it does.
std::string Synopsis(const ValueWords& words) {
  std::string out;
  for (const Command& command : Commands()) {
    std::istringstream lines{std::string(command.usage)};
    std::string form;
    const auto flush = [&] {
      if (!form.empty()) out.append(SynopsisOf(form, words));
      form.clear();
    };
    for (std::string line; std::getline(lines, line);) {
      constexpr std::string_view kStart = "  zormin-cli ";
      const std::size_t indent = line.find_first_not_of(' ');
      if (line.starts_with(kStart)) {
        flush();
        form = line.substr(kStart.size());
      } else if (!form.empty() && indent != std::string::npos && indent > 6) {
        form.append(" ").append(line.substr(indent));
      } else {
        flush();
      }
    }
    flush();
  }
  return out;
}

// The start of an option's entry: ".TP", its spellings and value, and the
// commands that take it where not all do.
bool OptionHeading(std::string_view marker, std::string& out, std::set<std::string, std::less<>>& told,
                   std::string& error) {
  std::vector<std::string> names;
  std::string value;
  std::istringstream words{std::string(marker)};
  for (std::string word; words >> word;) {
    if (word.starts_with("--")) {
      names.push_back(word);
    } else {
      value = word;
    }
  }
  std::vector<std::string> spellings;
  const Option* valued = nullptr;
  for (const std::string& name : names) {
    const Option* option = FindOption(name);
    if (option == nullptr) {
      error = "the page tells of " + name + ", which no command takes";
      return false;
    }
    if (!told.insert(name).second) {
      error = "the page tells of " + name + " twice";
      return false;
    }
    if ((option->value != OptionValue::None) != !value.empty()) {
      error = "the page gives " + name +
              (value.empty() ? " no value, but it takes one" : " a value, but it takes none");
      return false;
    }
    if (option->shortName != '\0') spellings.push_back(std::string("-") + option->shortName);
    spellings.push_back(name);
    if (option->value != OptionValue::None) valued = option;
  }
  if (names.empty()) {
    error = "an @OPTION line names no option";
    return false;
  }
  out.append(".TP\n");
  if (valued != nullptr && valued->value == OptionValue::Optional) {
    out.append(".BI ").append(Roff(names.front())).append("= ").append(Roff(value)).append("\n");
  } else if (valued != nullptr && value.find('|') != std::string::npos) {
    out.append(".BR ").append(Roff(names.front())).append(" \" \"").append(Choices(value)).append("\n");
  } else if (valued != nullptr) {
    out.append(".BI ").append(Roff(names.front())).append(" \" ").append(Roff(value)).append("\"\n");
  } else if (spellings.size() == 1) {
    out.append(".B ").append(Roff(spellings.front())).append("\n");
  } else {
    out.append(".BR");
    for (std::size_t i = 0; i < spellings.size(); ++i) {
      if (i > 0) out.append(" \", \"");
      out.append(" ").append(Roff(spellings[i]));
    }
    out.append("\n");
  }
  std::vector<std::string_view> takers;
  for (const Command& command : Commands()) {
    if (Takes(command, names.front())) takers.push_back(command.name);
  }
  if (takers.size() < Commands().size()) {
    for (std::size_t i = 0; i < takers.size(); ++i) {
      out.append(i == 0 ? ".RB ( " : ".BR ").append(takers[i]).append(i + 1 < takers.size() ? " ,\n" : " )\n");
    }
  }
  return true;
}

// The entries of EXIT STATUS, from the table the help tells them from: each
// status in bold, its meaning a paragraph under it, where the options it
// names are in bold as everywhere in the page.
std::string ExitStatusEntries() {
  std::string out;
  for (const ExitStatus& status : ExitStatuses()) {
    out.append(".TP\n.B ").append(std::to_string(status.code)).append("\n");
    std::string text;
    std::istringstream words{std::string(status.meaning)};
    for (std::string word; words >> word;) {
      const std::size_t end = word.find_last_not_of(",.;:") + 1;
      const std::string_view bare = std::string_view(word).substr(0, end);
      if (!text.empty()) text.push_back(' ');
      if (bare.starts_with("--")) {
        text.append("\\fB").append(Roff(bare)).append("\\fR").append(word.substr(end));
      } else {
        text.append(Roff(word));
      }
    }
    out.append(text).append("\n");
  }
  return out;
}

}  // namespace

std::string CompletionScript() {
  std::vector<std::string> commands;
  for (const Command& command : Commands()) commands.emplace_back(command.name);

  // The value of each option that takes one, its options grouped by kind.
  std::string values;
  std::vector<ValueCompletion> kinds;
  const std::vector<const Option*> valued = OptionsWithValues();
  for (const Option* option : valued) {
    if (std::ranges::find(kinds, option->completes) == kinds.end()) kinds.push_back(option->completes);
  }
  for (const ValueCompletion kind : kinds) {
    std::vector<std::string> names;
    for (const Option* option : valued) {
      if (option->completes == kind) names.emplace_back(option->name);
    }
    values.append("        ").append(Join(names, " | ")).append(")\n");
    values.append(ValueArm(kind)).append("            ;;\n");
  }

  // Each command's options, long names only; a value that is given only
  // after "=" is offered with it.
  std::string options;
  for (const Command& command : Commands()) {
    std::vector<std::string> names;
    for (const Option& option : command.options) {
      names.push_back(std::string(option.name) + (option.value == OptionValue::Optional ? "=" : ""));
    }
    names.insert(names.end(), {"--help", "--"});
    const std::string head = "        " + std::string(command.name) + ") options='";
    options.append(head).append(Wrapped(names, head.size(), std::string(head.size(), ' ')))
        .append("' ;;\n");
  }

  // What the words after the options name: files, or a folder.
  std::string operands;
  for (const std::string_view operand : {std::string_view("FILE"), std::string_view("FOLDER")}) {
    std::vector<std::string> names;
    for (const Command& command : Commands()) {
      if (command.operand == operand) names.emplace_back(command.name);
    }
    if (names.empty()) continue;
    operands.append("        ").append(Join(names, " | ")).append(")\n");
    operands.append("            mapfile -t COMPREPLY < <(compgen ").append(operand == "FILE" ? "-f" : "-d")
        .append(" -- \"$cur\")\n            ;;\n");
  }

  std::string script(kCompletion);
  Replace(script, "@COMMAND_CASE@", Join(commands, " | "));
  Replace(script, "@COMMANDS@", Join(commands, " "));
  Replace(script, "@VALUES@\n", values);
  Replace(script, "@OPTIONS@\n", options);
  Replace(script, "@OPERANDS@\n", operands);
  return script;
}

bool FillManPage(std::string_view pageTemplate, std::string& page, std::string& error) {
  constexpr std::string_view kOption = "@OPTION ";
  // The words the entries give the values, which the synopsis uses too.
  ValueWords valueWords;
  std::vector<std::string> lines;
  {
    std::istringstream in{std::string(pageTemplate)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  for (const std::string& line : lines) {
    if (!line.starts_with(kOption) || !line.ends_with('@')) continue;
    std::istringstream words(line.substr(kOption.size(), line.size() - kOption.size() - 1));
    std::string name, word;
    while (words >> word) {
      if (word.starts_with("--")) {
        name = word;
      } else if (!name.empty()) {
        valueWords[name] = word;
      }
    }
  }
  page.clear();
  std::set<std::string, std::less<>> told;
  bool synopsis = false, exitStatus = false;
  for (const std::string& line : lines) {
    if (line == "@SYNOPSIS@") {
      page.append(Synopsis(valueWords));
      synopsis = true;
    } else if (line == "@EXIT_STATUS@") {
      page.append(ExitStatusEntries());
      exitStatus = true;
    } else if (line.starts_with(kOption) && line.ends_with('@')) {
      if (!OptionHeading(std::string_view(line).substr(kOption.size(), line.size() - kOption.size() - 1), page, told,
                         error)) {
        return false;
      }
    } else {
      page.append(line).append("\n");
    }
  }
  for (const auto& [made, marker] : {std::pair{synopsis, "@SYNOPSIS@"}, std::pair{exitStatus, "@EXIT_STATUS@"}}) {
    if (!made) {
      error = std::string("the page has no ") + marker + " line";
      return false;
    }
  }
  std::vector<std::string> untold;
  for (const Command& command : Commands()) {
    for (const Option& option : command.options) {
      if (!told.contains(option.name) &&
          std::ranges::find(untold, option.name) == untold.end()) {
        untold.emplace_back(option.name);
      }
    }
  }
  if (!untold.empty()) {
    error = "the page does not tell of " + Join(untold, ", ");
    return false;
  }
  return true;
}

}  // namespace zormin::cli
