#include "cli/cli.h"
#include "cli/progress_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <string>

#include "files/file_io.h"
#include "files/folder_name.h"
#include "files/folder_name.h"
#include "files/open_folder.h"
#include "messages/message_texts.h"
#include "text/text_bytes.h"

namespace zormin::cli {

namespace {

// The usage of each command, and the words all share.
constexpr const char* kTagsUsage = N_(
    "  zormin-cli tags --upper|--lower [--encoding E] [--line-ends L] [-]\n"
    "      Converts standard input to standard output.\n"
    "  zormin-cli tags --upper|--lower [--subfolder NAME] [--encoding E]\n"
    "                  [--line-ends L] [--force] [--follow-symlinks]\n"
    "                  [--no-sync] [--jobs N] [--check] [--diff] [--color=WHEN]\n"
    "                  [--stats] [--quiet] FILE...\n"
    "      Converts each FILE in place, or into NAME/ beside it.\n");
constexpr const char* kListUsage = N_(
    "  zormin-cli list [--type PATTERN] [--null] [--recursive] FOLDER\n"
    "      Lists the files of FOLDER that match PATTERN (default \"*.htm\").\n");
constexpr const char* kRunUsage = N_(
    "  zormin-cli run --upper|--lower --all|--file NAME [--type PATTERN]\n"
    "                 [--subfolder NAME] [--encoding E] [--line-ends L] [--force]\n"
    "                 [--no-sync] [--jobs N] [--check] [--diff] [--color=WHEN]\n"
    "                 [--dry-run] [--stats] [--recursive] [--yes] [--quiet] FOLDER\n"
    "      Converts the tags of the listed file NAME, or of every listed file.\n");
constexpr const char* kNamesUsage = N_(
    "  zormin-cli names --upper|--lower --all|--file NAME [--type PATTERN]\n"
    "                   [--dry-run] [--stats] [--recursive] [--yes] [--quiet] FOLDER\n"
    "      Renames the listed file NAME, or every listed file, to an upper- or\n"
    "      lower-case name.\n");
constexpr const char* kAbout = N_(
    "  zormin-cli --help | --version | COMMAND --help\n"
    "\n"
    "Tags are changed to upper or lower case: element and attribute names, not\n"
    "text, quoted values, comments or script blocks. Each line end is written as\n"
    "it was read unless --line-ends crlf; a file is replaced only once its new\n"
    "content is whole, and not at all when the conversion changes nothing.\n"
    "'zormin-cli COMMAND --help' lists the options of COMMAND.\n");

// The options of each command, in words about that command.
constexpr const char* kTagsOptions = N_(
    "Options:\n"
    "  --upper, --lower  The case the tags are given.\n"
    "  --subfolder NAME  Write each converted FILE into NAME/ in the FILE's own\n"
    "                 folder (made if missing) and leave FILE as it is. NAME is one\n"
    "                 folder: not \".\", \"..\", or a name with \"/\".\n"
    "  --encoding E   The encoding of the text or of every FILE: auto (default,\n"
    "                 decided per file), shift_jis (sjis, cp932), euc-jp (eucjp),\n"
    "                 iso-2022-jp (jis) or utf-8 (utf8). The bytes of Japanese\n"
    "                 characters are never changed.\n"
    "  --line-ends L  keep (default) writes each line end as it was read (LF stays\n"
    "                 LF, CR LF stays CR LF); crlf writes every one as CR LF.\n"
    "  --force        Convert a FILE that does not look like text too, and give\n"
    "                 an XHTML page upper-case names. Without it a FILE with a NUL\n"
    "                 byte or another control byte that text does not use in its\n"
    "                 first 32 KiB (an image, say) is skipped, and so is XHTML\n"
    "                 with --upper (standard input is then passed on as it is).\n"
    "  --follow-symlinks  Convert the file a symbolic link FILE leads to; without\n"
    "                 it a link is refused. Another user's link is never followed.\n"
    "  --no-sync      Do not flush the new files to the disk: faster, but after a\n"
    "                 power cut a file may be empty. For scratch copies.\n"
    "  --jobs N       Convert N files side by side (default: one a processor);\n"
    "                 1 converts one file after the other. Messages come in the\n"
    "                 order of the files either way.\n"
    "  --check        Write nothing; print the name of each FILE that would\n"
    "                 change. Exit status 0 when none would, 1 when some would\n"
    "                 or a FILE could not be looked at.\n"
    "  --diff         Write nothing; print the change of each FILE that would\n"
    "                 change as a unified diff (diff -u), for patch -p1.\n"
    "  --color=WHEN   Colour the diff: auto (default, on a terminal), always,\n"
    "                 never.\n"
    "  --stats        End with the files looked at and the files changed.\n"
    "  --quiet, -q    No progress line over several FILEs; failures are still\n"
    "                 reported. The progress line is shown on a terminal only.\n");
constexpr const char* kListOptions = N_(
    "Options:\n"
    "  --type PATTERN Which files of FOLDER are listed (default \"*.htm\"), as\n"
    "                 \"*.html\"; quote it, so that the shell does not put file\n"
    "                 names in its place.\n"
    "  --null, -0     End each name with a NUL byte, not a line feed, and print it\n"
    "                 as it is.\n"
    "  --recursive, -r  List the files of every folder below FOLDER too, as\n"
    "                 sub/NAME; links to folders are not followed.\n");
constexpr const char* kRunOptions = N_(
    "Options:\n"
    "  --upper, --lower  The case the tags are given.\n"
    "  --all          Convert every listed file.\n"
    "  --file NAME    Convert the listed file NAME only.\n"
    "  --type PATTERN Which files of FOLDER are listed (default \"*.htm\"), as\n"
    "                 \"*.html\"; quote it, so that the shell does not put file\n"
    "                 names in its place.\n"
    "  --subfolder NAME  Write the converted files into NAME/ in FOLDER (made if\n"
    "                 missing) and leave the files as they are. NAME is one\n"
    "                 folder: not \".\", \"..\", or a name with \"/\".\n"
    "  --encoding E   The encoding of the files: auto (default, decided per\n"
    "                 file), shift_jis (sjis, cp932), euc-jp (eucjp), iso-2022-jp\n"
    "                 (jis) or utf-8 (utf8). The bytes of Japanese characters are\n"
    "                 never changed.\n"
    "  --line-ends L  keep (default) writes each line end as it was read (LF stays\n"
    "                 LF, CR LF stays CR LF); crlf writes every one as CR LF.\n"
    "  --force        Convert files that do not look like text too, and give XHTML\n"
    "                 pages upper-case names. Without it a file with a NUL byte or\n"
    "                 another control byte that text does not use in its first\n"
    "                 32 KiB (an image, say) is skipped, and so is XHTML that\n"
    "                 would be given upper-case names.\n"
    "  --no-sync      Do not flush the new files to the disk: faster, but after a\n"
    "                 power cut a file may be empty. For scratch copies.\n"
    "  --jobs N       Convert N files side by side (default: one a processor);\n"
    "                 1 converts one file after the other. Messages come in the\n"
    "                 order of the files either way.\n"
    "  --check        Write nothing; print the name of each file that would\n"
    "                 change. Exit status 0 when none would, 1 when some would\n"
    "                 or a file could not be looked at.\n"
    "  --diff         Write nothing; print the change of each file that would\n"
    "                 change as a unified diff (diff -u), for patch -p1 in FOLDER.\n"
    "  --color=WHEN   Colour the diff: auto (default, on a terminal), always,\n"
    "                 never.\n"
    "  --dry-run, -n  Write nothing; print each file that would be rewritten, or\n"
    "                 each copy as NAME -> SUBFOLDER/NAME. Asks no question.\n"
    "  --stats        End with the files looked at and the files changed.\n"
    "  --recursive, -r  Do the same in every folder below FOLDER, each with its\n"
    "                 own lock and subfolder; links are not followed, and no\n"
    "                 folder named as the --subfolder is gone into.\n"
    "  --yes          Convert with type \"*.*\" without asking whether every file\n"
    "                 is an HTML file.\n"
    "  --quiet, -q    No progress line and no closing message; failures are still\n"
    "                 reported. The progress line is shown on a terminal only.\n");
constexpr const char* kNamesOptions = N_(
    "Options:\n"
    "  --upper, --lower  The case the file names are given.\n"
    "  --all          Rename every listed file.\n"
    "  --file NAME    Rename the listed file NAME only.\n"
    "  --type PATTERN Which files of FOLDER are listed (default \"*.htm\"), as\n"
    "                 \"*.html\"; quote it, so that the shell does not put file\n"
    "                 names in its place.\n"
    "  --dry-run, -n  Rename nothing; print OLD -> NEW for each file whose name\n"
    "                 would change. Asks no question.\n"
    "  --stats        End with the files looked at and the names rewritten.\n"
    "  --recursive, -r  Do the same in every folder below FOLDER; links are not\n"
    "                 followed.\n"
    "  --yes          Go on after a rename that failed, without asking.\n"
    "  --quiet, -q    No progress line and no closing message; failures are still\n"
    "                 reported. The progress line is shown on a terminal only.\n");
constexpr const char* kMessagesAndStatus = N_(
    "Messages go to standard error as \"zormin-cli: NAME: what (reason)\", in\n"
    "English, or in Japanese under a Japanese locale (LANG=ja_JP.UTF-8).\n"
    "In the list and in messages a line feed in a name is shown as \\n, a\n"
    "backslash as \\\\, and any other control character as \\xNN.\n"
    "\n"
    "Exit status: 0 when all went well; 1 when some file failed or was skipped,\n"
    "the folder could not be read whole, or for run and names when nothing was\n"
    "done (no file listed or selected, a question answered No), and with --check\n"
    "when some file would change; 2 for a usage error.\n");

}  // namespace

int PrintUsage(std::string_view command) {
  std::string usage = _("Usage:\n");
  if (command == "tags" || command.empty()) usage.append(_(kTagsUsage));
  if (command == "list" || command.empty()) usage.append(_(kListUsage));
  if (command == "run" || command.empty()) usage.append(_(kRunUsage));
  if (command == "names" || command.empty()) usage.append(_(kNamesUsage));
  if (command.empty()) usage.append(_(kAbout));
  usage.append("\n");
  if (command == "tags") usage.append(_(kTagsOptions)).append("\n");
  if (command == "list") usage.append(_(kListOptions)).append("\n");
  if (command == "run") usage.append(_(kRunOptions)).append("\n");
  if (command == "names") usage.append(_(kNamesOptions)).append("\n");
  usage.append(_(kMessagesAndStatus));
  return PrintOut(usage);
}

int PrintOut(std::string_view text) {
  if (WriteFull(STDOUT_FILENO, text.data(), text.size())) return kExitOk;
  const std::error_code error(errno, std::generic_category());
  std::cerr << "zormin-cli: " << _("cannot write to standard output") << " (" << error.message() << ")\n";
  return kExitFailed;
}

std::string EscapeName(std::string_view name, bool terminal) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto escape = [](std::string& shown, unsigned char c) {
    shown.append("\\x").push_back(kHex[c >> 4]);
    shown.push_back(kHex[c & 0xF]);
  };
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '\n') {
      shown.append("\\n");
    } else if (c == '\\') {
      shown.append("\\\\");
    } else if (c < 0x20 || c == 0x7F) {
      escape(shown, c);
    } else if (c == 0xC2 && i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xE0) == 0x80) {
      // A C1 control in UTF-8 (U+0080 to U+009F): a terminal may obey it.
      escape(shown, c);
      escape(shown, static_cast<unsigned char>(name[++i]));
    } else if (c >= 0x80 && terminal) {
      // A terminal reads bytes that make no UTF-8 character (a Shift_JIS
      // name, say) as it likes, 0x9B as the start of a command among them.
      const std::size_t length = Utf8CharLength(name, i);
      if (length == 0) {
        escape(shown, c);
      } else {
        shown.append(name.substr(i, length));
        i += length - 1;
      }
    } else {
      shown.push_back(static_cast<char>(c));
    }
  }
  return shown;
}

namespace {

// Whether `fd` is a terminal, leaving errno as it was: names are shown
// while a failure's errno waits to be told.
bool IsTerminal(int fd) {
  const int saved = errno;
  const bool terminal = ::isatty(fd) != 0;
  errno = saved;
  return terminal;
}

}  // namespace

std::string ShowName(std::string_view name) {
  static const bool terminal = IsTerminal(STDERR_FILENO);
  return EscapeName(name, terminal);
}

std::string ShowListedName(std::string_view name) {
  static const bool terminal = IsTerminal(STDOUT_FILENO);
  return EscapeName(name, terminal);
}

void ConsoleSink::BeginFile(std::string_view name) {
  m_subject = ShowName(name);
  m_cause.clear();
}

void ConsoleSink::NoteCause(std::error_code error, std::string_view path) {
  // The program's own reasons are in the catalog; the system's come from the C library.
  if (error && error.category() == FolderErrorCategory()) {
    m_cause = _(error.message().c_str());
  } else {
    m_cause = error ? error.message() : std::string(_("in the way"));
  }
  if (!path.empty()) m_cause.append(": ").append(ShowName(path));
}

bool ConsoleSink::ContinueRun(std::size_t index, std::size_t total, std::string_view name) {
  m_progress.Show(index, total, ShowName(name));
  return true;
}

bool IsClosingMessage(MessageId id) {
  return id == MessageId::AllConvertedLower || id == MessageId::AllConvertedUpper ||
         id == MessageId::SelectedConvertedLower || id == MessageId::SelectedConvertedUpper;
}

namespace {

// What the closing message says of a run that wrote copies into a subfolder,
// the subfolder being its NAME.
std::string ClosingForCopies(MessageId id) {
  if (id == MessageId::AllConvertedLower) return _("all files copied here with lower-case tags");
  if (id == MessageId::AllConvertedUpper) return _("all files copied here with upper-case tags");
  if (id == MessageId::SelectedConvertedLower) return _("the file copied here with lower-case tags");
  return _("the file copied here with upper-case tags");
}

// A message of several lines on one line.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

// Reads y or n from the terminal: No unless a yes.
MessageAnswer AskTheTerminal(const std::string& question) {
  std::cerr << "zormin-cli: " << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return MessageAnswer::No;
  return (answer == "y" || answer == "Y" || answer == "yes" || answer == "YES") ? MessageAnswer::Yes
                                                                                : MessageAnswer::No;
}
}  // namespace

// Every message is one line, "zormin-cli: NAME: what (reason)", NAME being
// the file or folder it is about where there is one. A question follows on a
// line of its own, and only where it can be answered: on a terminal.
void ConsoleSink::Notice(const Message& message) {
  if (m_quiet) return;
  m_progress.Clear();
  std::cerr << "zormin-cli: " << (m_subject.empty() ? std::string() : m_subject + ": ")
            << OneLine(LocalText(message, ShowName))
            << '\n'
            << std::flush;
}

MessageAnswer ConsoleSink::ShowMessage(const Message& message, MessageButtons buttons, MessageIcon /*icon*/) {
  m_progress.Clear();
  const MessageId id = message.id;
  if ((m_quiet || m_dropClosing) && buttons == MessageButtons::Ok && IsClosingMessage(id)) return MessageAnswer::Ok;
  std::string name = m_subject;
  std::string what;
  std::string question;  // for Yes/No
  if (m_listed && id == MessageId::NoFiles) {
    what = FillIn(_("no %s files in %s (use --type)"), {m_listed->fileType, m_listed->folder});
  } else if (id == MessageId::RenameFailed || id == MessageId::RenameFailedStop) {
    what = _("cannot rename");  // the name is NAME
    if (buttons == MessageButtons::YesNo) question = _("Stop here?");
  } else if (buttons == MessageButtons::YesNo) {
    question = OneLine(LocalText(message, ShowName));
  } else if (m_subFolder && IsClosingMessage(id)) {
    name = *m_subFolder;
    what = ClosingForCopies(id);
  } else {
    what = OneLine(LocalText(message, ShowName));
  }
  if (!what.empty()) {
    std::string line = "zormin-cli: ";
    if (!name.empty()) line.append(name).append(": ");
    line.append(what);
    if (!m_cause.empty()) line.append(" (").append(m_cause).append(")");
    std::cerr << line << '\n' << std::flush;
  }
  m_cause.clear();
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (m_onYes) return *m_onYes;  // --yes has answered already
  if (::isatty(STDIN_FILENO) != 0) return AskTheTerminal(question);
  // No one to ask: the answer is No. That stops a run over every file of
  // type "*.*", which is then said; after a failed rename the work goes on.
  if (id == MessageId::ConfirmAllFiles) {
    std::cerr << "zormin-cli: "
              << (m_listed ? FillIn(_("%s: type \"%s\" converts every file: give --yes if they are all HTML files"),
                                    {m_listed->folder, m_listed->fileType})
                           : std::string(_("give --yes if they are all HTML files")))
              << " (" << _("no terminal to ask") << ")\n"
              << std::flush;
  }
  return MessageAnswer::No;
}

void ConsoleSink::NameTheSubFolder(std::string_view shown) {
  m_subFolder = std::string(shown);
  if (!m_subFolder->ends_with('/')) m_subFolder->push_back('/');
}

void ConsoleSink::NameTheList(std::string_view fileType, std::string_view folder) {
  std::string shown = ShowName(folder);
  if (!shown.ends_with('/')) shown.push_back('/');
  m_listed = Listed{std::string(fileType), shown};
}

int UsageError(std::string_view message) {
  std::cerr << "zormin-cli: " << message << '\n' << _("Try 'zormin-cli --help'.") << '\n';
  return kExitUsage;
}

bool IsOption(const std::string& word, std::string_view option) {
  return word == option || (word.size() > option.size() && word.starts_with(option) && word[option.size()] == '=');
}

bool TakeValue(Args& args, const std::string& word, std::string_view option, std::string& value) {
  if (word.size() > option.size()) {  // --option=value
    value = word.substr(option.size() + 1);
    return true;
  }
  if (args.Done()) {
    UsageError(FillIn(_("%s needs a value"), {option}));
    return false;
  }
  value = args.Take();
  return true;
}

bool TakeSubFolder(Args& args, const std::string& word, std::string& value) {
  if (!TakeValue(args, word, "--subfolder", value)) return false;
  if (IsOneFolderName(value)) return true;
  UsageError(FillIn(_("--subfolder '%s' is not one folder: a name without '/', and not '.' or '..'"),
                    {ShowName(value)}));
  return false;
}

bool MakeSubFolder(const OpenFolder& folder, const std::string& name, bool& made, ConsoleSink& sink) {
  made = ::mkdirat(folder.fd(), name.c_str(), 0777) == 0;
  if (made) return true;
  if (errno == EEXIST) {
    // There already: a folder takes the copies; anything else, a symbolic
    // link included, is in the way of all of them.
    struct stat st {};
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
  }
  const std::error_code error(errno, std::generic_category());
  sink.EndRun();  // no progress line under the message
  std::cerr << "zormin-cli: " << ShowName((folder.path() / name).native()) << ": " << _("cannot make the folder")
            << " (" << error.message() << ")\n";
  return false;
}

bool TakeEncoding(Args& args, const std::string& word, Encoding& encoding) {
  std::string value;
  if (!TakeValue(args, word, "--encoding", value)) return false;
  const std::optional<Encoding> parsed = ParseEncodingName(value);
  if (!parsed) {
    UsageError(FillIn(_("unknown encoding '%s' (auto, shift_jis, euc-jp, iso-2022-jp, utf-8)"), {value}));
    return false;
  }
  encoding = *parsed;
  return true;
}

bool TakeLineEnds(Args& args, const std::string& word, LineEnds& lineEnds) {
  std::string value;
  if (!TakeValue(args, word, "--line-ends", value)) return false;
  if (value == "crlf" || value == "keep") {
    lineEnds = value == "crlf" ? LineEnds::CrLf : LineEnds::Keep;
    return true;
  }
  UsageError(FillIn(_("unknown line ends '%s' (crlf, keep)"), {value}));
  return false;
}

bool TakeJobs(Args& args, const std::string& word, unsigned& jobs) {
  std::string value;
  if (!TakeValue(args, word, "--jobs", value)) return false;
  unsigned long n = 0;
  const bool digits = !value.empty() && value.size() <= 4 && value.find_first_not_of("0123456789") == std::string::npos;
  if (digits) n = std::stoul(value);
  if (!digits || n < 1 || n > 1024) {
    UsageError(FillIn(_("--jobs takes a number from 1 to 1024, not '%s'"), {value}));
    return false;
  }
  jobs = static_cast<unsigned>(n);
  return true;
}

namespace {
// Interrupted (Ctrl-C, Ctrl-\, a terminal closed, kill): the file being converted
// stays as it was; its temporary file goes, and so does the progress line.
void OnSignal(int signal) {
  RemovePendingTempFile();
  ClearProgressLineOnSignal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Whether the words of a command ask for its usage (before any "--").
bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

}  // namespace

int Main(int argc, char** argv) {
  SetUpMessages();
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, OnSignal);
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) return UsageError(_("no command given"));
  const std::string command = words.front();
  std::vector<std::string> rest(words.begin() + 1, words.end());
  if (command == "--help" || command == "-h" || command == "help") return PrintUsage({});
  const bool known = command == "tags" || command == "list" || command == "run" || command == "names";
  if (known && AsksForHelp(rest)) return PrintUsage(command);
  Args args(std::move(rest));
  if (command == "--version") {
    return PrintOut("zormin-cli " ZORMIN_VERSION "\n");
  }
  if (command == "tags") return RunTags(std::move(args));
  if (command == "list") return RunList(std::move(args));
  if (command == "run") return RunRun(std::move(args));
  if (command == "names") return RunNames(std::move(args));
  return UsageError(FillIn(_("unknown command '%s'"), {command}));
}

}  // namespace zormin::cli
