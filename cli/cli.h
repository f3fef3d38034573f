#pragma once
// The command-line front end: the same core as the window, for scripts.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/messages.h"
#include "cli/progress_line.h"
#include "files/open_folder.h"
#include "messages/message.h"
#include "text/case_mode.h"

namespace zormin::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// What an exit status means, as the help and the manual page tell it: its
// text marked for the catalog, in the help's lines.
struct ExitStatus {
  int code;
  const char* meaning;
};
// Every exit status the program ends with, in order.
std::span<const ExitStatus> ExitStatuses();

// Messages go to standard error, in the user's language, one line each:
// "zormin-cli: NAME: what (reason)", with the name of the file they are about
// and the system's reason where the core noted one. A Yes/No question is
// answered by --yes (with the answer that lets the work go on), asked on the
// terminal when standard input is one, and otherwise answered No.
// A run over every file shows its progress on a terminal (see ProgressLine).
// --quiet silences the progress and the closing message, not the failures.
class ConsoleSink : public MessageSink {
 public:
  // `onYes`: the answer --yes gives; none without --yes.
  explicit ConsoleSink(std::optional<MessageAnswer> onYes = std::nullopt, bool quiet = false)
      : m_onYes(onYes), m_quiet(quiet), m_progress(!quiet) {}
  MessageAnswer ShowMessage(const Message& message, MessageButtons buttons, MessageIcon icon) override;
  void BeginFile(std::string_view name) override;
  void NoteCause(std::error_code error, std::string_view path) override;
  // A line of its own, after the name; not with --quiet.
  void Notice(const Message& message) override;
  bool ContinueRun(std::size_t index, std::size_t total, std::string_view name) override;
  // Clears the progress line: the run is over.
  void EndRun() { m_progress.Clear(); }
  // The run's closing message would say more than is true (the folder was
  // not read whole): it is not shown.
  void DropClosingMessage() { m_dropClosing = true; }
  // The file type and folder of the list a run or renaming works on: a list
  // with no files is then reported with both named.
  void NameTheList(std::string_view fileType, std::string_view folder);
  // The subfolder (as shown) a run writes its copies into: the closing
  // message names it.
  void NameTheSubFolder(std::string_view shown);

 private:
  struct Listed {
    std::string fileType;
    std::string folder;  // as shown, with a trailing slash
  };
  std::optional<MessageAnswer> m_onYes;
  bool m_quiet;
  bool m_dropClosing = false;
  ProgressLine m_progress;
  std::string m_subject;
  std::string m_cause;
  std::optional<Listed> m_listed;
  std::optional<std::string> m_subFolder;
};

// A name as the command line prints it, one to a line: a line feed is shown
// as \n, a backslash as \\, and any other control character (C0, DEL, and
// C1 in UTF-8) as \xNN, so that every name is one line, can be told from
// every other, and never sends the terminal a command. On a terminal
// (`terminal`) every byte that is no part of a UTF-8 character (C1 as one
// byte, a Shift_JIS name) is shown as \xNN too.
std::string EscapeName(std::string_view name, bool terminal);
// EscapeName for standard error (messages), and for standard output (the
// names that list, --check and --dry-run print).
std::string ShowName(std::string_view name);
std::string ShowListedName(std::string_view name);

// The words of one command after its name, taken one at a time.
class Args {
 public:
  explicit Args(std::vector<std::string> words) : m_words(std::move(words)) {}
  bool Done() const { return m_next >= m_words.size(); }
  std::string Take() { return m_words[m_next++]; }

 private:
  std::vector<std::string> m_words;
  std::size_t m_next = 0;
};

// The message that ends a conversion run that went well.
bool IsClosingMessage(MessageId id);

// Prints "zormin-cli: MESSAGE" and a pointer to --help; returns kExitUsage.
int UsageError(std::string_view message);

// Prints the usage of `command`, or of every command when it is empty, to
// standard output; returns kExitOk, or kExitFailed when it cannot be written.
int PrintUsage(std::string_view command);

// Appends the lines of `lines` and a line feed to `text`, each line after
// the first indented by `indent`: a text of the help under its label.
void AppendIndented(std::string& text, std::string_view lines, std::string_view indent);

// Writes `text` to standard output: kExitOk, or kExitFailed after saying why not.
int PrintOut(std::string_view text);

// Makes the subfolder the copies go into, unless it is there: false after
// one message saying why it cannot be made. `made`: it was made now.
bool MakeSubFolder(const OpenFolder& folder, const std::string& name, bool& made, ConsoleSink& sink);

int Main(int argc, char** argv);

}  // namespace zormin::cli
