#pragma once
// How the core talks to the user: a message with buttons and an icon, and the
// button that was pressed. The window shows a message box; the command line
// prints to standard error; the tests record and answer.

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace zormin {

// The errno value an error of the system stands for (generic category), or
// 0 for an error of another kind. The category is told by its identity.
inline int ErrnoOf(const std::error_code& error) {
  return &error.category() == &std::generic_category() ? error.value() : 0;
}

enum class MessageButtons { Ok, YesNo };

// Exclamation is also the look of a message that has no icon of its own.
enum class MessageIcon { Exclamation, Error, Question };

enum class MessageAnswer { Ok, Yes, No };

// What the core has to say, each with its texts in message_texts.cpp.
enum class MessageId {
  // The conversion of one file.
  InputNotOpened,
  OutputNotOpened,
  OutputNotWritten,
  InputNotRead,
  ReadOnly,
  NotText,               // a file that is not text, left alone where binary files are skipped
  XhtmlUpper,            // XHTML, left alone by a conversion to upper case
  HardLinksKeepOldText,  // a file replaced in place whose other names keep the old text
  SymbolicLink,          // a symbolic link in the folder: nothing is written through it
  // Shared by the conversion run and the file-name case change.
  NoFolder,
  NoFiles,
  NothingSelected,
  FolderBusy,  // another run holds the folder: nothing is done
  // The conversion run.
  ConfirmAllFiles,
  AllConvertedLower,
  AllConvertedUpper,
  SelectedConvertedLower,
  SelectedConvertedUpper,
  // The file list: the folder could not be read to its end.
  FolderNotReadCompletely,
  // The file-name case change; the first and the last name the file.
  RenameFailed,
  RenameLeftover,  // a file left under the temporary name that cannot get its own back
  RenameFailedStop,
  RenameBreaksLinks,  // asked before a renaming: its name is the count of links
};

// A message of the core: what it says, and the file name its text holds,
// for the texts that hold one (a message that counts holds the number,
// written in decimal).
struct Message {
  MessageId id;
  std::string name;
  bool operator==(const Message&) const = default;
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual MessageAnswer ShowMessage(const Message& message, MessageButtons buttons, MessageIcon icon) = 0;
  // The file that the messages up to the next call are about. A message box
  // does not need it; the command line puts the name in front of each message.
  virtual void BeginFile(std::string_view /*name*/) {}
  // What lies behind the failure the next message reports: the system's
  // error, and the path of a file in the way (empty when none is). A message
  // box shows the program's text alone; the command line adds the reason.
  virtual void NoteCause(std::error_code /*error*/, std::string_view /*path*/) {}
  // A remark about the file named last that asks nothing and fails nothing
  // (its other hard links keep the old text). The command line prints it as
  // a line of its own; a message box would only stop the run.
  virtual void Notice(const Message& /*message*/) {}
  // A run over every listed file is about to start on file `index` (from 0)
  // of `total`, named `name`. Returning false stops the run before that file:
  // a file is never left half done. The window shows a progress dialog, the
  // command line a progress line.
  virtual bool ContinueRun(std::size_t /*index*/, std::size_t /*total*/, std::string_view /*name*/) { return true; }
};

}  // namespace zormin
