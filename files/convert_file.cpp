#include "files/convert_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "files/file_io.h"
#include "files/text_stream.h"
#include "text/binary_check.h"
#include "text/xhtml_check.h"

namespace zormin {

namespace fs = std::filesystem;

namespace {


ConvertResult ReportFailure(MessageSink& sink, ConvertResult result, std::error_code cause = {}, const std::string& inTheWay = {}) {
  MessageId message = MessageId::InputNotOpened;
  switch (result) {
    case ConvertResult::InputNotOpened: message = MessageId::InputNotOpened; break;
    case ConvertResult::OutputNotOpened: message = MessageId::OutputNotOpened; break;
    case ConvertResult::OutputNotWritten: message = MessageId::OutputNotWritten; break;
    case ConvertResult::InputNotRead: message = MessageId::InputNotRead; break;
    case ConvertResult::ReadOnly: message = MessageId::ReadOnly; break;
    case ConvertResult::NotText: message = MessageId::NotText; break;
    case ConvertResult::SymbolicLink: message = MessageId::SymbolicLink; break;
    case ConvertResult::Xhtml: message = MessageId::XhtmlUpper; break;
    case ConvertResult::Converted: return result;
  }
  if (cause || !inTheWay.empty()) sink.NoteCause(cause, inTheWay);
  sink.ShowMessage({message, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
  return result;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether a file whose first bytes are `head` is one to convert: not when
// it does not look like text (where binary files are skipped), nor an XHTML
// page to be given upper-case names (where those are left alone).
ConvertResult Judge(std::string_view head, CaseMode mode, const ConvertOptions& options, MessageSink& sink) {
  if (options.skipBinary && LooksBinary(head.substr(0, kBinaryProbeSize))) return ReportFailure(sink, ConvertResult::NotText);
  if (options.leaveXhtml && mode == CaseMode::Upper && LooksXhtml(head.substr(0, kXhtmlProbeSize))) {
    return ReportFailure(sink, ConvertResult::Xhtml);
  }
  return ConvertResult::Converted;
}

// Opens `name` in `folder` for reading and checks that it may be converted:
// Converted when it may, or the failure, shown.
ConvertResult OpenInput(const OpenFolder& folder, const std::string& name, CaseMode mode,
                        const ConvertOptions& options, MessageSink& sink, UniqueFd& in, struct stat& inputStat,
                        bool writes = false) {
  if (!IsBareName(name)) return ReportFailure(sink, ConvertResult::InputNotOpened, MakeError(FolderError::NotAName));
  if (!folder.IsOpen()) return ReportFailure(sink, ConvertResult::InputNotOpened, folder.error());

  // The file itself, never what a link leads to. A FIFO would block an
  // ordinary open: open without waiting, then insist on a regular file
  // (which reads the same with O_NONBLOCK).
  in = UniqueFd(::openat(folder.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!in) {
    const int error = errno;
    struct stat st {};
    if (error == ELOOP && ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return ReportFailure(sink, ConvertResult::SymbolicLink);
    }
    return ReportFailure(sink, ConvertResult::InputNotOpened, Errno(error));
  }
  // A converted file that still bears our temporary file's mark (a power
  // cut came before the mark could go) loses it now, before it is looked at.
  if (writes && ::fgetxattr(in.get(), kTempFileMark, nullptr, 0) >= 0) (void)::fremovexattr(in.get(), kTempFileMark);
  if (::fstat(in.get(), &inputStat) != 0) return ReportFailure(sink, ConvertResult::InputNotOpened, Errno(errno));
  if (S_ISDIR(inputStat.st_mode)) return ReportFailure(sink, ConvertResult::InputNotOpened, Errno(EISDIR));
  if (!S_ISREG(inputStat.st_mode)) return ReportFailure(sink, ConvertResult::InputNotOpened, MakeError(FolderError::NotRegularFile));
  // A file that bears the temporary name itself is never written through it.
  if (options.overwrite && name == kTempFileName) return ReportFailure(sink, ConvertResult::OutputNotOpened);
  const bool judgeXhtml = options.leaveXhtml && mode == CaseMode::Upper;
  if (options.skipBinary || judgeXhtml) {
    std::string head(std::max(kBinaryProbeSize, kXhtmlProbeSize), '\0');
    const ReadCount got = ReadAll(in.get(), head.data(), head.size());
    if (got.error) return ReportFailure(sink, ConvertResult::InputNotRead, got.error);
    if (::lseek(in.get(), 0, SEEK_SET) != 0) return ReportFailure(sink, ConvertResult::InputNotRead, Errno(errno));
    head.resize(got.count);
    return Judge(head, mode, options, sink);
  }
  return ConvertResult::Converted;
}

}  // namespace

// What the conversion of one file changes in its session, in its own turn.
struct ConvertSessionAccess {
  static OpenFolder& SubFolder(ConvertSession& session, int folderFd) { return session.m_subFolders[folderFd]; }
  static std::error_code ClearWay(ConvertSession& session, int folderFd) { return session.ClearWay(folderFd); }
};

namespace {

// ConvertFile up to the hand-over. `own`: the session may be changed (the
// caller's turn: a subfolder is opened, the temporary name's way cleared);
// null: only `ready` is read, and a folder that is not there leaves the
// file not begun (needsTurn).
ConvertResult Prepare(const OpenFolder& folder, const std::string& name, CaseMode mode, const ConvertOptions& options,
                      MessageSink& sink, const ReadyFolders* ready, ConvertSession* own, PreparedFile& prepared) {
  prepared = {};
  UniqueFd in;
  struct stat inputStat {};
  ConvertOptions openOptions = options;
  openOptions.skipBinary = openOptions.leaveXhtml = false;  // judged from the bytes read below
  if (const ConvertResult opened = OpenInput(folder, name, mode, openOptions, sink, in, inputStat, true);
      opened != ConvertResult::Converted) {
    return opened;
  }
  prepared.opened = true;
  prepared.seen = {inputStat.st_dev, inputStat.st_ino, inputStat.st_size, inputStat.st_mtim, inputStat.st_ctim};
  // The file is read once, up to the size that is converted in memory: the
  // text check and the encoding look at these bytes, and a file that would
  // not change gets no temporary file at all. A longer one is converted as
  // a stream that goes on from these bytes.
  TextConvertOptions textOptions;
  textOptions.encoding = options.encoding;
  textOptions.lineEnds = options.lineEnds;
  const std::size_t limit = options.rewrite ? kRewriteLimit : textOptions.wholeFileLimit;
  const std::size_t expected =
      inputStat.st_size >= 0 ? std::min<std::size_t>(static_cast<std::size_t>(inputStat.st_size), limit) : limit;
  // One byte more than the size the file is said to have shows whether it grew.
  std::size_t capacity = expected + 1;
  auto held = std::make_unique_for_overwrite<char[]>(capacity);
  ReadCount got = ReadAll(in.get(), held.get(), capacity);
  if (!got.error && got.count == capacity && capacity <= limit) {  // grown since: read on up to the limit
    auto more = std::make_unique_for_overwrite<char[]>(limit + 1);
    std::memcpy(more.get(), held.get(), capacity);
    const ReadCount rest = ReadAll(in.get(), more.get() + capacity, limit + 1 - capacity);
    got = {got.count + rest.count, rest.error};
    held = std::move(more);
    capacity = limit + 1;
  }
  if (got.error) return ReportFailure(sink, ConvertResult::InputNotRead, got.error);
  const std::size_t length = got.count;
  const bool whole = length <= limit;
  if (options.rewrite && !whole) return ReportFailure(sink, ConvertResult::InputNotRead, Errno(EFBIG));
  if (const ConvertResult judged = Judge({held.get(), length}, mode, options, sink);
      judged != ConvertResult::Converted) {
    return judged;
  }
  if (options.overwrite && !IsWritableFile(in.get(), inputStat)) return ReportFailure(sink, ConvertResult::ReadOnly);

  // The file the output replaces: the input itself, or the copy in the
  // subfolder, which is made only now that there is something to put there.
  ReplaceTarget target;
  target.name = name;
  std::string shownFolder = folder.path().native();
  // Right before the rename, the file is looked at once more through its
  // descriptor: one changed since it was read is not replaced.
  target.readFd = in.get();
  target.readSt = inputStat;
  if (options.overwrite) {
    target.folderFd = folder.fd();
    target.exists = true;
    target.st = inputStat;
  } else {
    if (options.subFolder.empty()) return ReportFailure(sink, ConvertResult::OutputNotOpened);
    if (own != nullptr) {
      OpenFolder& sub = ConvertSessionAccess::SubFolder(*own, folder.fd());
      if (!sub.IsOpen()) sub = folder.OpenSub(options.subFolder, true);
      if (!sub.IsOpen()) return ReportFailure(sink, ConvertResult::OutputNotOpened, sub.error());
      shownFolder = sub.path().native();
      target.folderFd = sub.fd();
    } else {
      const auto found = ready->find(folder.fd());
      if (found == ready->end()) {
        prepared.needsTurn = true;
        return ConvertResult::Converted;
      }
      shownFolder = found->second.shownOut;
      target.folderFd = found->second.outFd;
    }
    const int subFd = target.folderFd;
    if (::fstatat(subFd, name.c_str(), &target.st, AT_SYMLINK_NOFOLLOW) == 0) {
      target.exists = true;
    } else if (errno != ENOENT) {
      return ReportFailure(sink, ConvertResult::OutputNotOpened, Errno(errno));
    }
    if (target.exists) {
      // A copy never goes through a link, nor over the input itself (a
      // subfolder that leads back to the folder).
      if (S_ISLNK(target.st.st_mode)) return ReportFailure(sink, ConvertResult::OutputNotOpened, MakeError(FolderError::SymbolicLink));
      if (SameFile(target.st, inputStat) || !S_ISREG(target.st.st_mode)) return ReportFailure(sink, ConvertResult::OutputNotOpened);
      UniqueFd old(::openat(subFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
      struct stat oldStat {};
      if (old && ::fstat(old.get(), &oldStat) == 0 && SameFile(oldStat, target.st) &&
          !IsWritableFile(old.get(), oldStat)) {
        return ReportFailure(sink, ConvertResult::OutputNotOpened, Errno(EACCES));
      }
    }
    if (name == kTempFileName) return ReportFailure(sink, ConvertResult::OutputNotOpened);
  }
  // The temporary name: a leftover of an earlier run goes, once a run; a
  // file of someone else there fails every file of the folder.
  if (own != nullptr) {
    if (const std::error_code error = ConvertSessionAccess::ClearWay(*own, target.folderFd)) {
      const std::string inTheWay = error == std::errc::file_exists
                                       ? (fs::path(shownFolder) / std::string(kTempFileName)).native()
                                       : std::string();
      return ReportFailure(sink, ConvertResult::OutputNotOpened, error, inTheWay);
    }
  } else if (options.overwrite && ready->count(folder.fd()) == 0) {
    prepared.needsTurn = true;
    return ConvertResult::Converted;
  }
  const auto inTheWay = [shownFolder](const ReplacementFile& file) {
    return file.inTheWay().empty() ? std::string() : (fs::path(shownFolder) / file.inTheWay()).native();
  };

  TextConvertReport report;
  std::string rewritten;
  if (options.rewrite) {
    rewritten = options.rewrite({held.get(), length});
    report.changed = std::string_view(rewritten) != std::string_view(held.get(), length);
    report.bytesWritten = rewritten.size();
    if (options.overwrite && !report.changed) return ConvertResult::Converted;
  } else if (whole) {
    report = ConvertHeld({held.get(), length}, mode, textOptions);
    // Nothing to change: the file is not rewritten, so a second run over a
    // converted folder touches nothing.
    if (options.overwrite && !report.changed) return ConvertResult::Converted;
  }

  // A copy gets the original's permission bits; a replaced file keeps its own.
  auto out = std::make_unique<ReplacementFile>();
  if (!out->Create(target, kTempFileName, options.overwrite ? nullptr : &inputStat, false, own == nullptr)) {
    if (own == nullptr && ErrnoOf(out->error()) == EOPNOTSUPP) {
      prepared.needsTurn = true;
      return ConvertResult::Converted;
    }
    return ReportFailure(sink, ConvertResult::OutputNotOpened, out->error(), inTheWay(*out));
  }
  // A replaced file keeps its ACL and other attributes, as `sed -i` keeps
  // them; a copy gets what cp gives, none.
  if (options.overwrite && !out->CopyAttributes(in.get())) {
    return ReportFailure(sink, ConvertResult::OutputNotWritten, out->error());
  }

  if (options.rewrite) {
    if (const std::error_code error = WriteAll(out->fd(), rewritten.data(), rewritten.size())) {
      return ReportFailure(sink, ConvertResult::OutputNotWritten, error);
    }
  } else if (whole) {
    if (const std::error_code error = WriteHeld(out->fd(), {held.get(), length}, options.lineEnds, report.bytesWritten)) {
      return ReportFailure(sink, ConvertResult::OutputNotWritten, error);
    }
  } else {
    // Converted on from what was read, with no seek back.
    textOptions.head = {held.get(), length};
    const StreamOutcome outcome = ConvertText(in.get(), out->fd(), mode, textOptions, &report);
    held.reset();
    switch (outcome.status) {
      case StreamStatus::Ok: break;
      case StreamStatus::ReadFailed: return ReportFailure(sink, ConvertResult::InputNotRead, outcome.error);
      case StreamStatus::WriteFailed: return ReportFailure(sink, ConvertResult::OutputNotWritten, outcome.error);
    }
    if (options.overwrite && !report.changed) {
      out->Abort();
      return ConvertResult::Converted;
    }
  }
  // The write-back starts here, where the file was written (on the thread
  // that wrote it), for the sync before the rename to find it done.
  if (options.sync) out->StartWriteBack();
  prepared.bytes = static_cast<std::size_t>(report.bytesWritten);
  prepared.changed = report.changed;
  prepared.hardLinked = options.overwrite && inputStat.st_nlink > 1 && report.changed;
  prepared.shownFolder = std::move(shownFolder);
  prepared.out = std::move(out);
  prepared.input = std::move(in);
  return ConvertResult::Converted;
}

}  // namespace

std::error_code ConvertSession::ClearWay(int folderFd) {
  if (m_clearWays.count(folderFd) != 0) return {};
  if (const std::error_code inTheWay = ClearTempName(folderFd, std::string(kTempFileName))) return inTheWay;
  m_clearWays[folderFd] = true;
  return {};
}

void ConvertSession::Ready(const OpenFolder& folder, const ConvertOptions& options, ReadyFolders& ready) {
  if (!folder.IsOpen()) return;
  if (options.overwrite) {
    if (!ClearWay(folder.fd())) ready[folder.fd()] = {folder.fd(), folder.path().native()};
    return;
  }
  if (options.subFolder.empty()) return;
  OpenFolder& sub = m_subFolders[folder.fd()];
  if (!sub.IsOpen()) sub = folder.OpenSub(options.subFolder, true);
  if (sub.IsOpen() && !ClearWay(sub.fd())) ready[folder.fd()] = {sub.fd(), sub.path().native()};
}

FolderSyncs::FolderSyncs(MessageSink& sink) : m_sink(sink) {
  // A batch holds a descriptor a folder: an eighth of those the process may
  // have, and never so many that a sync waits long for the next batch.
  struct rlimit limit {};
  const rlim_t allowed = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  m_batch = static_cast<std::size_t>(std::clamp<rlim_t>(allowed / 8, 1, 128));
}

FolderSyncs::~FolderSyncs() { SyncHeld(nullptr); }

bool FolderSyncs::Join(int folderFd, const std::string& shownFolder, std::vector<File> files) {
  if (m_held.size() >= m_batch) SyncHeld(&m_sink);
  UniqueFd own(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  if (!own) return false;
  for (File& file : files) file.shown = m_prefix + file.shown;
  m_held.push_back({std::move(own), shownFolder, std::move(files)});
  return true;
}

bool FolderSyncs::Sync() {
  SyncHeld(&m_sink);
  return !std::exchange(m_failed, false);
}

void FolderSyncs::SyncHeld(MessageSink* sink) {
  for (Folder& folder : m_held) {
    if (::fsync(folder.fd.get()) == 0) continue;
    // As ConvertSession::SyncFolders: none of the files renamed in the
    // folder is said to be converted.
    const std::error_code error(errno, std::generic_category());
    m_failed = true;
    for (const File& file : folder.files) {
      if (file.changed) ++m_lostChanges;
      if (sink == nullptr) continue;
      sink->BeginFile(file.shown);
      ReportFailure(*sink, ConvertResult::OutputNotWritten, error, folder.shownFolder);
    }
  }
  m_held.clear();
}

void ConvertSession::SyncFolders(MessageSink* sink) {
  for (Touched& touched : m_touched) {
    if (!m_sync) continue;
    if (m_folderSyncs != nullptr && sink != nullptr && !m_sameFile) {
      std::vector<FolderSyncs::File> files;
      for (const Renamed& file : touched.files) files.push_back({file.shown, file.changed});
      if (m_folderSyncs->Join(touched.folderFd, touched.shownFolder, std::move(files))) continue;
    }
    if (::fsync(touched.folderFd) == 0) continue;
    // The files were renamed, but whether the renames are on the disk is not
    // known: none of them is said to be converted.
    const std::error_code error(errno, std::generic_category());
    m_laterFailure = true;
    for (const Renamed& file : touched.files) {
      if (file.changed) --changedFiles;
      if (sink == nullptr) continue;
      if (!m_sameFile) sink->BeginFile(file.shown);
      ReportFailure(*sink, ConvertResult::OutputNotWritten, error, touched.shownFolder);
    }
  }
  m_touched.clear();
}

namespace {

// Whether a failure came from a want of descriptors or of disk space, which
// the files converted ahead may be what holds.
bool ShortOf(std::error_code error) {
  const int e = ErrnoOf(error);
  return e == ENOSPC || e == EDQUOT || e == EMFILE || e == ENFILE;
}

// Passes messages on to `sink`, but for a failure whose cause is a want of
// descriptors or disk space, which it keeps back and remembers.
class ShortageSink : public MessageSink {
 public:
  explicit ShortageSink(MessageSink& sink) : m_sink(sink) {}
  MessageAnswer ShowMessage(const Message& message, MessageButtons buttons, MessageIcon icon) override {
    if (m_heldBack) return MessageAnswer::Ok;
    return m_sink.ShowMessage(message, buttons, icon);
  }
  void BeginFile(std::string_view name) override { m_sink.BeginFile(name); }
  void NoteCause(std::error_code error, std::string_view path) override {
    if (ShortOf(error)) {
      m_heldBack = true;
      return;
    }
    m_sink.NoteCause(error, path);
  }
  bool heldBack() const { return m_heldBack; }

 private:
  MessageSink& m_sink;
  bool m_heldBack = false;
};

}  // namespace

ConvertResult PrepareFile(const OpenFolder& folder, const std::string& name, CaseMode mode,
                          const ConvertOptions& options, MessageSink& sink, const ReadyFolders& ready,
                          PreparedFile& prepared) {
  // What fails for want of descriptors or disk space is left to its turn,
  // when the files converted ahead no longer hold either.
  ShortageSink shortage(sink);
  const ConvertResult result = Prepare(folder, name, mode, options, shortage, &ready, nullptr, prepared);
  if (!shortage.heldBack()) return result;
  prepared = {};
  prepared.needsTurn = true;
  return ConvertResult::Converted;
}

ConvertResult FlushPrepared(PreparedFile& prepared, MessageSink& sink) {
  if (!prepared.out || prepared.out->FlushData()) return ConvertResult::Converted;
  const std::error_code error = prepared.out->error();
  prepared.out.reset();
  prepared.input.Reset();
  if (ShortOf(error)) {
    prepared = {};
    prepared.needsTurn = true;
    return ConvertResult::Converted;
  }
  return ReportFailure(sink, ConvertResult::OutputNotWritten, error);
}

bool StillAsRead(const OpenFolder& folder, const std::string& name, const PreparedFile& prepared) {
  struct stat now {};
  if (!prepared.opened || !folder.IsOpen() || ::fstatat(folder.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  const PreparedFile::Seen& then = prepared.seen;
  return now.st_dev == then.device && now.st_ino == then.inode && now.st_size == then.size &&
         same(now.st_mtim, then.modified) && same(now.st_ctim, then.changed);
}

HandOverResult HandOver(ConvertSession& session, const std::string& name, PreparedFile&& prepared, MessageSink& sink) {
  if (!prepared.out) return HandOverResult::Replaced;
  const ReplacementFile& file = *prepared.out;
  const int folder = file.target().folderFd;
  const bool committed =
      prepared.out->Commit(session.durable() ? ReplacementFile::Sync::FlushData : ReplacementFile::Sync::None);
  prepared.input.Reset();
  if (!committed) {
    if (file.error() == MakeError(FolderError::Edited)) return HandOverResult::Edited;
    const std::string inTheWay =
        file.inTheWay().empty() ? std::string() : (fs::path(prepared.shownFolder) / file.inTheWay()).native();
    ReportFailure(sink, ConvertResult::OutputNotWritten, file.error(), inTheWay);
    return HandOverResult::Failed;
  }
  if (prepared.changed) ++session.changedFiles;
  if (prepared.hardLinked) sink.Notice({MessageId::HardLinksKeepOldText, {}});
  // The folder is synced once for all the files renamed in it.
  auto touched = std::find_if(session.m_touched.begin(), session.m_touched.end(),
                              [folder](const ConvertSession::Touched& t) { return t.folderFd == folder; });
  if (touched == session.m_touched.end()) {
    session.m_touched.push_back({folder, prepared.shownFolder, {}});
    touched = session.m_touched.end() - 1;
  }
  touched->files.push_back({session.shownName.empty() ? name : session.shownName, prepared.changed});
  return HandOverResult::Replaced;
}

ConvertResult ConvertFile(const OpenFolder& folder, const std::string& name, CaseMode mode,
                          const ConvertOptions& options, MessageSink& sink, ConvertSession* session) {
  if (session == nullptr) {
    ConvertSession own(options.sync);
    own.m_sameFile = true;
    const ConvertResult result = ConvertFile(folder, name, mode, options, sink, &own);
    return own.Finish(sink) ? result : ConvertResult::OutputNotWritten;
  }
  // A file changed between its reading and its replacement is read again;
  // one that changes every time is left as it is.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    PreparedFile prepared;
    const ConvertResult result = Prepare(folder, name, mode, options, sink, nullptr, session, prepared);
    if (result != ConvertResult::Converted) return result;
    switch (HandOver(*session, name, std::move(prepared), sink)) {
      case HandOverResult::Replaced: return ConvertResult::Converted;
      case HandOverResult::Failed: return ConvertResult::OutputNotWritten;
      case HandOverResult::Edited:
        if (attempt < kAttempts) continue;
        return ReportFailure(sink, ConvertResult::OutputNotWritten, MakeError(FolderError::Edited));
    }
  }
}

ConvertResult FailUnexpectedly(MessageSink& sink, const std::exception_ptr& thrown) {
  std::error_code error = Errno(EIO);
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    error = Errno(ENOMEM);
  } catch (const std::system_error& e) {
    error = e.code();
  } catch (...) {
  }
  return ReportFailure(sink, ConvertResult::InputNotRead, error);
}

ConvertResult PreviewFile(const OpenFolder& folder, const std::string& name, CaseMode mode,
                          const ConvertOptions& options, bool keepText, MessageSink& sink, FilePreview& preview) {
  preview = {};
  UniqueFd in;
  struct stat inputStat {};
  if (const ConvertResult opened = OpenInput(folder, name, mode, options, sink, in, inputStat);
      opened != ConvertResult::Converted) {
    return opened;
  }
  // The converted text goes to memory that belongs to no folder, or, when
  // only whether it differs is asked, nowhere.
  UniqueFd out(keepText ? ::memfd_create("zormin-preview", MFD_CLOEXEC)
                        : ::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!out) return ReportFailure(sink, ConvertResult::OutputNotOpened, Errno(errno));
  TextConvertOptions textOptions;
  textOptions.encoding = options.encoding;
  textOptions.lineEnds = options.lineEnds;
  TextConvertReport report;
  const StreamOutcome outcome = ConvertText(in.get(), out.get(), mode, textOptions, &report);
  switch (outcome.status) {
    case StreamStatus::Ok: break;
    case StreamStatus::ReadFailed: return ReportFailure(sink, ConvertResult::InputNotRead, outcome.error);
    case StreamStatus::WriteFailed: return ReportFailure(sink, ConvertResult::OutputNotWritten, outcome.error);
  }
  preview.changed = report.changed;
  if (!keepText || !report.changed) return ConvertResult::Converted;
  // Both texts, read back from their starts.
  const auto readAll = [](int fd, std::string& text) -> std::error_code {
    if (::lseek(fd, 0, SEEK_SET) != 0) return Errno(errno);
    char block[64 * 1024];
    for (;;) {
      const ReadCount n = ReadAll(fd, block, sizeof block);
      if (n.error) return n.error;
      text.append(block, n.count);
      if (n.count < sizeof block) return {};
    }
  };
  if (const std::error_code error = readAll(in.get(), preview.original)) {
    return ReportFailure(sink, ConvertResult::InputNotRead, error);
  }
  if (const std::error_code error = readAll(out.get(), preview.converted)) {
    return ReportFailure(sink, ConvertResult::OutputNotWritten, error);
  }
  return ConvertResult::Converted;
}

}  // namespace zormin
