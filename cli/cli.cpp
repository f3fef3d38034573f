#include "cli/cli.h"
#include "cli/command_table.h"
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
#include "files/open_folder.h"
#include "messages/message_texts.h"
#include "text/text_bytes.h"

namespace zormin::cli {

namespace {

// The words all commands share.
constexpr const char* kAbout = N_(
    "  zormin-cli --help | --version | COMMAND --help\n"
    "\n"
    "Tags are changed to upper or lower case: element and attribute names, not\n"
    "text, quoted values, comments or script blocks. Each line end is written as\n"
    "it was read unless --line-ends crlf; a file is replaced only once its new\n"
    "content is whole, and not at all when the conversion changes nothing.\n"
    "'zormin-cli COMMAND --help' lists the options of COMMAND.\n");

constexpr const char* kMessages = N_(
    "Messages go to standard error as \"zormin-cli: NAME: what (reason)\", in\n"
    "English, or in Japanese under a Japanese locale (LANG=ja_JP.UTF-8).\n"
    "In the list and in messages a line feed in a name is shown as \\n, a\n"
    "backslash as \\\\, and any other control character as \\xNN.\n");

constexpr ExitStatus kExitStatuses[] = {
    {kExitOk, N_("All went well.")},
    {kExitFailed,
     N_("Some file failed or was skipped, a folder could not be read whole,\n"
        "another run was working in the folder, or for run and names nothing\n"
        "was done (no file listed or selected, a question answered No). With\n"
        "--check, also when some file would change: 1 then means that a file\n"
        "would change or that something failed, and the messages tell which.")},
    {kExitUsage, N_("A usage error: the message says what to add or change.")},
};

// "Exit status:" and each status with its meaning, the meaning's lines
// indented under its first.
std::string ExitStatusHelp() {
  std::string text = _("Exit status:\n");
  for (const ExitStatus& status : kExitStatuses) {
    text.append("  ").append(std::to_string(status.code)).append("  ");
    AppendIndented(text, _(status.meaning), "     ");
  }
  return text;
}

}  // namespace

void AppendIndented(std::string& text, std::string_view lines, std::string_view indent) {
  for (std::size_t end; (end = lines.find('\n')) != std::string_view::npos; lines.remove_prefix(end + 1)) {
    text.append(lines.substr(0, end)).append("\n").append(indent);
  }
  text.append(lines).append("\n");
}

std::span<const ExitStatus> ExitStatuses() { return kExitStatuses; }

int PrintUsage(std::string_view command) {
  std::string usage = _("Usage:\n");
  for (const Command& each : Commands()) {
    if (command.empty() || each.name == command) usage.append(_(each.usage));
  }
  if (command.empty()) usage.append(_(kAbout));
  usage.append("\n");
  if (const Command* one = FindCommand(command)) usage.append(OptionsHelp(*one)).append("\n");
  usage.append(_(kMessages)).append("\n").append(ExitStatusHelp());
  return PrintOut(usage);
}

int PrintOut(std::string_view text) {
  const std::error_code error = WriteAll(STDOUT_FILENO, text.data(), text.size());
  if (!error) return kExitOk;
  Say({}, _("cannot write to standard output"), error.message());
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
  std::cerr << MessageLine({}, question) << " [y/N] " << std::flush;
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
  Say(m_subject, OneLine(LocalText(message, ShowName)));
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
  if (!what.empty()) Say(name, what, m_cause);
  m_cause.clear();
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (m_onYes) return *m_onYes;  // --yes has answered already
  if (::isatty(STDIN_FILENO) != 0) return AskTheTerminal(question);
  // No one to ask: the answer is No. That stops a run over every file of
  // type "*.*", which is then said; after a failed rename the work goes on.
  if (id == MessageId::ConfirmAllFiles) {
    Say({},
        m_listed ? FillIn(_("%s: type \"%s\" converts every file: give --yes if they are all HTML files"),
                          {m_listed->folder, m_listed->fileType})
                 : std::string(_("give --yes if they are all HTML files")),
        _("no terminal to ask"));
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
  const std::string text = MessageLine({}, message) + '\n' + _("Try 'zormin-cli --help'.") + '\n';
  (void)WriteAll(STDERR_FILENO, text.data(), text.size());
  return kExitUsage;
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
  Say(ShowName((folder.path() / name).native()), _("cannot make the folder"), error.message());
  return false;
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
  const Command* known = FindCommand(command);
  if (known && AsksForHelp(rest)) return PrintUsage(command);
  if (command == "--version") {
    return PrintOut("zormin-cli " ZORMIN_VERSION "\n");
  }
  if (known) {
    Args args(std::move(rest));
    CommandArgs parsed;
    if (!ReadWords(*known, args, parsed)) return kExitUsage;
    return known->run(parsed);
  }
  return UsageError(FillIn(_("unknown command '%s'"), {command}));
}

}  // namespace zormin::cli
