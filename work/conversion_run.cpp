#include "work/conversion_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

#include "files/convert_file.h"

namespace zormin {

namespace {

void Tell(MessageSink& sink, MessageId message) {
  sink.BeginFile({});
  sink.ShowMessage({message, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
}

bool Convert(const OpenFolder& folder, const ConversionOptions& options, const std::string& name,
             ConvertSession& session, MessageSink& sink) {
  sink.BeginFile(name);
  return ConvertFile(folder, name, options.mode, options.file, sink, &session) == ConvertResult::Converted;
}

// The subfolder the copies go into, made (or found) before the first file:
// one that cannot be made is one message, not one a file. `made`: it was not
// there before, so that a run that writes nothing into it takes it away again.
bool PrepareSubFolder(const OpenFolder& folder, const ConversionOptions& options, bool& made, MessageSink& sink) {
  made = false;
  if (options.file.overwrite || !folder.IsOpen()) return true;
  struct stat st {};
  const bool absent = ::fstatat(folder.fd(), options.file.subFolder.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
  const OpenFolder sub = folder.OpenSub(options.file.subFolder, true);
  if (sub.IsOpen()) {
    made = absent;
    return true;
  }
  sink.BeginFile({});
  sink.NoteCause(sub.error(), sub.path().native());
  sink.ShowMessage({MessageId::OutputNotOpened, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
  return false;
}

// Takes away a subfolder made for this run that nothing went into.
void DropUnusedSubFolder(const OpenFolder& folder, const ConversionOptions& options, bool made) {
  if (made) ::unlinkat(folder.fd(), options.file.subFolder.c_str(), AT_REMOVEDIR);  // fails while it holds a copy
}

// Threads that sync the data of the files converted ahead, besides those
// that convert them: a sync waits for the disk, not the processor, and the
// syncs under way together are committed together by the file system (on
// ext4, 3,000 small files took 1.7 s with 6 such threads, 1.3 s with 30).
constexpr unsigned kFlushThreads = 30;

// How many files are looked at ahead of the one whose answer is told.
constexpr std::size_t kPreviewAhead = 64;

}  // namespace

unsigned ConversionJobs(unsigned jobs) { return jobs == 0 ? OrderedWork::DefaultJobs() : jobs; }

ListConversion::ListConversion(std::vector<File> files, CaseMode mode, const ConvertOptions& options,
                               ConvertSession& session, unsigned jobs,
                               std::function<void(std::size_t)> convertedAhead)
    : m_files(std::move(files)),
      m_mode(mode),
      m_options(options),
      m_session(session),
      m_converting(ConversionJobs(jobs)) {
  std::set<std::pair<int, std::string>> seen;
  std::set<int> ready;
  const bool apart = ConversionJobs(jobs) > 1 && m_files.size() > 1;
  for (File& file : m_files) {
    if (file.folder == nullptr || !file.folder->IsOpen()) {
      file.inTurn = true;
      continue;
    }
    if (!seen.emplace(file.folder->fd(), file.name).second) file.inTurn = file.again = true;
    if (apart && ready.insert(file.folder->fd()).second) session.Ready(*file.folder, options, m_ready);
  }
  // `jobs` files are converted at a time; the threads beyond those wait for
  // the syncs. The files converted ahead of the one handed over are few: each
  // holds two descriptors and its new content on the disk, and the later it
  // is handed over, the likelier its file has been changed meanwhile.
  const unsigned threads = apart ? ConversionJobs(jobs) + (options.sync ? kFlushThreads : 0) : 1;
  const std::size_t ahead = 2 * std::size_t{threads};
  m_slots.resize(std::min(m_files.size(), ahead + 1));
  m_work = std::make_unique<OrderedWork>(
      m_files.size(), threads, ahead,
      [this, convertedAhead = std::move(convertedAhead)](std::size_t index) {
        const File& file = m_files[index];
        Slot& slot = m_slots[index % m_slots.size()];
        struct Told {  // however the work ends
          const std::function<void(std::size_t)>& tell;
          std::size_t index;
          ~Told() {
            if (tell) tell(index);
          }
        } told{convertedAhead, index};
        {
          struct Converting {
            HolderLimit& limit;
            explicit Converting(HolderLimit& l) : limit(l) { limit.Enter(); }
            ~Converting() { limit.Leave(); }
          } converting(m_converting);
          slot.result = PrepareFile(*file.folder, file.name, m_mode, m_options, slot.messages, m_ready, slot.prepared);
        }
        if (slot.result == ConvertResult::Converted && m_options.sync) {
          slot.result = FlushPrepared(slot.prepared, slot.messages);
        }
      },
      [this](std::size_t index) { return m_files[index].inTurn; });
}

ConvertResult ListConversion::Take(std::size_t index, MessageSink& sink) {
  // What the work on a file throws (memory that ran out) fails that file,
  // and the run goes on.
  try {
    return TakeOrThrow(index, sink);
  } catch (...) {
    if (!m_slots.empty()) m_slots[index % m_slots.size()] = Slot{};
    return FailUnexpectedly(sink, std::current_exception());
  }
}

ConvertResult ListConversion::TakeOrThrow(std::size_t index, MessageSink& sink) {
  const File& file = m_files[index];
  // The slots go round: the threads work a few files past this one.
  Slot* const slot = !file.inTurn && !m_alone && m_work->Threaded() ? &m_slots[index % m_slots.size()] : nullptr;
  if (slot != nullptr) m_work->Await(index);
  // A file converted ahead that has changed or gone since it was read (or
  // could not be read then) is done again now, so that it fares as it would
  // have one file after the other: an edit made meanwhile is converted, not
  // overwritten, and a failure names what its turn finds.
  if (slot != nullptr && !slot->prepared.needsTurn && StillAsRead(*file.folder, file.name, slot->prepared)) {
    slot->messages.PassOn(sink);
    ConvertResult result = slot->result;
    HandOverResult handed = HandOverResult::Replaced;
    if (result == ConvertResult::Converted) handed = HandOver(m_session, file.name, std::move(slot->prepared), sink);
    *slot = Slot{};
    if (handed == HandOverResult::Failed) result = ConvertResult::OutputNotWritten;
    if (handed != HandOverResult::Edited) return result;
  } else if (slot != nullptr) {
    *slot = Slot{};
  }
  return ConvertInTurn(file, sink);
}

ConvertResult ListConversion::ConvertInTurn(const File& file, MessageSink& sink) {
  static const OpenFolder none;
  const OpenFolder& folder = file.folder != nullptr ? *file.folder : none;
  if (m_alone || !m_work->Threaded()) return ConvertFile(folder, file.name, m_mode, m_options, sink, &m_session);
  // The files converted ahead hold descriptors and disk space: a failure for
  // want of either is tried again without them, and the rest of the list is
  // converted one file after the other, as it would have been all along.
  DeferredSink first;
  const ConvertResult result = ConvertFile(folder, file.name, m_mode, m_options, first, &m_session);
  if (!first.ShortOfResources()) {
    first.PassOn(sink);
    return result;
  }
  Stop();
  m_alone = true;
  return ConvertFile(folder, file.name, m_mode, m_options, sink, &m_session);
}

void ListConversion::Stop() {
  if (m_work) m_work->Stop();
  m_slots.clear();
}

ListPreview::ListPreview(std::vector<File> files, CaseMode mode, const ConvertOptions& options, bool keepText,
                         unsigned jobs)
    : m_files(std::move(files)), m_mode(mode), m_options(options), m_keepText(keepText) {
  const unsigned threads = m_files.size() > 1 ? ConversionJobs(jobs) : 1;
  // Texts kept for a diff wait in memory, both versions: few of them ahead.
  const std::size_t ahead = keepText ? 2 * std::size_t{threads} : kPreviewAhead;
  m_slots.resize(std::min(m_files.size(), ahead + 1));
  m_work = std::make_unique<OrderedWork>(
      m_files.size(), threads, ahead,
      [this](std::size_t index) {
        const File& file = m_files[index];
        Slot& slot = m_slots[index % m_slots.size()];
        slot.result =
            PreviewFile(*file.folder, file.name, m_mode, m_options, m_keepText, slot.messages, slot.preview);
      },
      [this](std::size_t index) { return m_files[index].folder == nullptr; });
}

ConvertResult ListPreview::Take(std::size_t index, MessageSink& sink, FilePreview& preview) {
  if (m_files[index].folder == nullptr) return ConvertResult::InputNotOpened;
  Slot& slot = m_slots[index % m_slots.size()];
  try {
    m_work->Await(index);
  } catch (...) {
    slot = Slot{};
    return FailUnexpectedly(sink, std::current_exception());
  }
  slot.messages.PassOn(sink);
  preview = std::move(slot.preview);
  const ConvertResult result = slot.result;
  slot = Slot{};
  return result;
}

FolderLock TakeFolder(const OpenFolder& folder, MessageSink& sink) {
  if (!folder.IsOpen()) return {};
  FolderLock lock = folder.Lock();
  if (!lock) {
    sink.BeginFile({});
    if (lock.error() != MakeError(FolderError::Busy)) sink.NoteCause(lock.error(), folder.path().native());
    sink.ShowMessage({MessageId::FolderBusy, {}}, MessageButtons::Ok, MessageIcon::Error);
  }
  return lock;
}

ConversionOutcome StartConversion(const OpenFolder& folder, const ConversionOptions& options, FileList& list,
                                  MessageSink& sink, RunCounts* counts) {
  const bool lower = options.mode == CaseMode::Lower;
  sink.BeginFile({});
  if (folder.empty()) {
    sink.ShowMessage({MessageId::NoFolder, {}}, MessageButtons::Ok, MessageIcon::Error);
    return ConversionOutcome::NoFolder;
  }
  const FolderLock lock = TakeFolder(folder, sink);
  if (folder.IsOpen() && !lock) return ConversionOutcome::Busy;
  // The subfolder, opened (and made) for the first copy, then kept; the
  // replacements, made durable together.
  ConvertSession session(options.file.sync);
  session.LeaveFolderSyncsTo(options.folderSyncs);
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
        sink.ShowMessage({MessageId::ConfirmAllFiles, {}}, MessageButtons::YesNo, MessageIcon::Question) != MessageAnswer::Yes) {
      return ConversionOutcome::Declined;
    }
    bool failed = false;
    bool made = false;
    if (list.Count() > 0 && !PrepareSubFolder(folder, options, made, sink)) return ConversionOutcome::Failed;
    // The names as listed when the run starts; the list cannot change while
    // the run holds the window.
    const std::size_t total = list.Count();
    std::vector<ListConversion::File> files(total);
    for (std::size_t index = 0; index < total; ++index) files[index] = {&folder, list.Text(index), false};
    ListConversion conversion(std::move(files), options.mode, options.file, session, options.jobs,
                              options.convertedAhead);
    for (std::size_t index = 0; index < total; ++index) {
      const std::string name = list.Text(index);
      if (!sink.ContinueRun(index, total, name)) {
        conversion.Stop();
        session.Finish(sink);
        DropUnusedSubFolder(folder, options, made);
        return ConversionOutcome::Cancelled;
      }
      ++ownCounts.lookedAt;
      sink.BeginFile(name);
      if (conversion.Take(index, sink) != ConvertResult::Converted) failed = true;
    }
    conversion.Stop();
    if (!session.Finish(sink)) failed = true;
    DropUnusedSubFolder(folder, options, made);
    if (list.Count() == 0) {
      Tell(sink, MessageId::NoFiles);
      return ConversionOutcome::NoFiles;
    }
    if (failed) return ConversionOutcome::Failed;
    Tell(sink, lower ? MessageId::AllConvertedLower : MessageId::AllConvertedUpper);
    return ConversionOutcome::Converted;
  }

  const long selected = list.Selected();
  const std::string name = selected >= 0 ? list.Text(static_cast<std::size_t>(selected)) : std::string();
  if (name.empty()) {
    Tell(sink, MessageId::NothingSelected);
    return ConversionOutcome::NothingSelected;
  }
  bool made = false;
  if (!PrepareSubFolder(folder, options, made, sink)) return ConversionOutcome::Failed;
  ++ownCounts.lookedAt;
  const bool converted = Convert(folder, options, name, session, sink) && session.Finish(sink);
  DropUnusedSubFolder(folder, options, made);
  if (!converted) return ConversionOutcome::Failed;
  Tell(sink, lower ? MessageId::SelectedConvertedLower : MessageId::SelectedConvertedUpper);
  return ConversionOutcome::Converted;
}

void ConvertFolders(std::vector<RunFolder>& folders, const ConversionOptions& options, MessageSink& sink,
                    const std::function<void(std::size_t index)>& enter, RunCounts* counts) {
  const bool lower = options.mode == CaseMode::Lower;
  // What each folder's run says before its first file (another run holds
  // it, its subfolder cannot be made) is kept for its turn.
  struct Held {
    DeferredSink before;
    FolderLock lock;
    bool made = false;  // the subfolder was made for this run
    std::size_t first = 0;  // its first file among all
  };
  std::vector<Held> held(folders.size());
  std::vector<ListConversion::File> files;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    RunFolder& one = folders[i];
    Held& own = held[i];
    own.before.BeginFile({});
    own.lock = TakeFolder(*one.folder, own.before);
    own.first = files.size();
    if (!own.lock) {
      one.outcome = ConversionOutcome::Busy;
      continue;
    }
    if (one.list->Count() > 0 && !PrepareSubFolder(*one.folder, options, own.made, own.before)) {
      one.outcome = ConversionOutcome::Failed;
      continue;
    }
    for (std::size_t index = 0; index < one.list->Count(); ++index) {
      files.push_back({one.folder, one.list->Text(index), false});
    }
  }
  ConvertSession session(options.file.sync);
  session.LeaveFolderSyncsTo(options.folderSyncs);
  RunCounts ownCounts;
  ListConversion conversion(std::move(files), options.mode, options.file, session, options.jobs,
                            options.convertedAhead);
  bool cancelled = false;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    RunFolder& one = folders[i];
    Held& own = held[i];
    if (cancelled) {
      one.outcome = ConversionOutcome::Cancelled;
      DropUnusedSubFolder(*one.folder, options, own.made);
      continue;
    }
    enter(i);
    own.before.PassOn(sink);
    if (one.outcome != ConversionOutcome::Converted) continue;
    bool failed = false;
    const std::size_t total = one.list->Count();
    for (std::size_t index = 0; index < total; ++index) {
      const std::string name = one.list->Text(index);
      if (!sink.ContinueRun(index, total, name)) {
        cancelled = true;
        break;
      }
      ++ownCounts.lookedAt;
      sink.BeginFile(name);
      if (conversion.Take(own.first + index, sink) != ConvertResult::Converted) failed = true;
    }
    if (cancelled) conversion.Stop();
    if (!session.Finish(sink)) failed = true;
    DropUnusedSubFolder(*one.folder, options, own.made);
    if (cancelled) {
      one.outcome = ConversionOutcome::Cancelled;
    } else if (total == 0) {
      Tell(sink, MessageId::NoFiles);
      one.outcome = ConversionOutcome::NoFiles;
    } else if (failed) {
      one.outcome = ConversionOutcome::Failed;
    } else {
      Tell(sink, lower ? MessageId::AllConvertedLower : MessageId::AllConvertedUpper);
    }
  }
  conversion.Stop();
  if (counts != nullptr) {
    counts->lookedAt += ownCounts.lookedAt;
    counts->changed += session.changedFiles;
  }
}

}  // namespace zormin
