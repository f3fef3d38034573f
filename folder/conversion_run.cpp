#include "folder/conversion_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/convert_file.h"

namespace zormin {

namespace {

void Tell(MessageSink& sink, std::string_view message) {
  sink.BeginFile({});
  sink.ShowMessage(message, MessageButtons::Ok, MessageIcon::Exclamation);
}

bool Convert(const OpenFolder& folder, const ConversionOptions& options, const std::string& name,
             ConvertSession& session, MessageSink& sink) {
  ConvertOptions convertOptions;
  convertOptions.overwrite = options.overwrite;
  convertOptions.subFolder = options.subFolder;
  convertOptions.encoding = options.encoding;
  convertOptions.lineEnds = options.lineEnds;
  convertOptions.skipBinary = options.skipBinary;
  convertOptions.sync = options.sync;
  sink.BeginFile(name);
  return ConvertFile(folder, name, options.mode, convertOptions, sink, &session) == ConvertResult::Converted;
}

// The subfolder the copies go into, made (or found) before the first file:
// one that cannot be made is one message, not one a file. `made`: it was not
// there before, so that a run that writes nothing into it takes it away again.
bool PrepareSubFolder(const OpenFolder& folder, const ConversionOptions& options, bool& made, MessageSink& sink) {
  made = false;
  if (options.overwrite || !folder.IsOpen()) return true;
  struct stat st {};
  const bool absent = ::fstatat(folder.fd(), options.subFolder.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
  const OpenFolder sub = folder.OpenSub(options.subFolder, true);
  if (sub.IsOpen()) {
    made = absent;
    return true;
  }
  sink.BeginFile({});
  sink.NoteCause(sub.error(), sub.path().native());
  sink.ShowMessage(text::kOutputNotOpened, MessageButtons::Ok, MessageIcon::Exclamation);
  return false;
}

// Takes away a subfolder made for this run that nothing went into.
void DropUnusedSubFolder(const OpenFolder& folder, const ConversionOptions& options, bool made) {
  if (made) ::unlinkat(folder.fd(), options.subFolder.c_str(), AT_REMOVEDIR);  // fails while it holds a copy
}

}  // namespace

FolderLock TakeFolder(const OpenFolder& folder, MessageSink& sink) {
  if (!folder.IsOpen()) return {};
  FolderLock lock = folder.Lock();
  if (!lock) {
    sink.BeginFile({});
    if (lock.error() != MakeError(FolderError::Busy)) sink.NoteCause(lock.error(), folder.path().native());
    sink.ShowMessage(text::kFolderBusy, MessageButtons::Ok, MessageIcon::Error);
  }
  return lock;
}

ConversionOutcome StartConversion(const OpenFolder& folder, const ConversionOptions& options, FileList& list,
                                  MessageSink& sink, RunCounts* counts) {
  const bool lower = options.mode == CaseMode::Lower;
  sink.BeginFile({});
  if (folder.empty()) {
    sink.ShowMessage(text::kNoFolder, MessageButtons::Ok, MessageIcon::Error);
    return ConversionOutcome::NoFolder;
  }
  const FolderLock lock = TakeFolder(folder, sink);
  if (folder.IsOpen() && !lock) return ConversionOutcome::Busy;
  // The subfolder, opened (and made) for the first copy, then kept; the
  // replacements, made durable together.
  ConvertSession session(options.sync);
  RunCounts ownCounts;
  // Adds the figures of this run once it is over, however it ends.
  struct AddCounts {
    RunCounts* to;
    RunCounts& from;
    ConvertSession& session;
    ~AddCounts() {
      if (to == nullptr) return;
      to->lookedAt += from.lookedAt;
      to->changed += session.changedFiles;
    }
  } addCounts{counts, ownCounts, session};

  if (options.allFiles) {
    if (options.fileType == "*.*" &&
        sink.ShowMessage(text::kConfirmAllFiles, MessageButtons::YesNo, MessageIcon::Question) != MessageAnswer::Yes) {
      return ConversionOutcome::Declined;
    }
    bool failed = false;
    bool made = false;
    if (list.Count() > 0 && !PrepareSubFolder(folder, options, made, sink)) return ConversionOutcome::Failed;
    // The count is read on every pass: the list is the window's.
    for (std::size_t index = 0; index < list.Count(); ++index) {
      const std::string name = list.Text(index);
      if (!sink.ContinueRun(index, list.Count(), name)) {
        session.Finish();
        DropUnusedSubFolder(folder, options, made);
        return ConversionOutcome::Cancelled;
      }
      ++ownCounts.lookedAt;
      if (!Convert(folder, options, name, session, sink)) failed = true;
    }
    if (!session.Finish()) failed = true;
    DropUnusedSubFolder(folder, options, made);
    if (list.Count() == 0) {
      Tell(sink, text::kNoFiles);
      return ConversionOutcome::NoFiles;
    }
    if (failed) return ConversionOutcome::Failed;
    Tell(sink, lower ? text::kAllConvertedLower : text::kAllConvertedUpper);
    return ConversionOutcome::Converted;
  }

  const long selected = list.Selected();
  const std::string name = selected >= 0 ? list.Text(static_cast<std::size_t>(selected)) : std::string();
  if (name.empty()) {
    Tell(sink, text::kNothingSelected);
    return ConversionOutcome::NothingSelected;
  }
  bool made = false;
  if (!PrepareSubFolder(folder, options, made, sink)) return ConversionOutcome::Failed;
  ++ownCounts.lookedAt;
  const bool converted = Convert(folder, options, name, session, sink) && session.Finish();
  DropUnusedSubFolder(folder, options, made);
  if (!converted) return ConversionOutcome::Failed;
  Tell(sink, lower ? text::kSelectedConvertedLower : text::kSelectedConvertedUpper);
  return ConversionOutcome::Converted;
}

}  // namespace zormin
