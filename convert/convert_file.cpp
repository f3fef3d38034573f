#include "convert/convert_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/binary_check.h"
#include "convert/text_convert.h"
#include "core/file_io.h"

namespace zormin {

namespace fs = std::filesystem;

namespace {

std::error_code Errno(int error) { return {error, std::generic_category()}; }

ConvertResult Fail(MessageSink& sink, ConvertResult result, std::error_code cause = {}, const std::string& inTheWay = {}) {
  std::string_view message;
  switch (result) {
    case ConvertResult::InputNotOpened: message = text::kInputNotOpened; break;
    case ConvertResult::OutputNotOpened: message = text::kOutputNotOpened; break;
    case ConvertResult::OutputNotWritten: message = text::kOutputNotWritten; break;
    case ConvertResult::InputNotRead: message = text::kInputNotRead; break;
    case ConvertResult::ReadOnly: message = text::kReadOnly; break;
    case ConvertResult::NotText: message = text::kNotText; break;
    case ConvertResult::SymbolicLink: message = text::kSymbolicLink; break;
    case ConvertResult::Converted: return result;
  }
  if (cause || !inTheWay.empty()) sink.NoteCause(cause, inTheWay);
  sink.ShowMessage(message, MessageButtons::Ok, MessageIcon::Exclamation);
  return result;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens `name` in `folder` for reading and checks that it may be converted:
// Converted when it may, or the failure, shown.
ConvertResult OpenInput(const OpenFolder& folder, const std::string& name, const ConvertOptions& options,
                        MessageSink& sink, UniqueFd& in, struct stat& inputStat) {
  if (!IsBareName(name)) return Fail(sink, ConvertResult::InputNotOpened, MakeError(FolderError::NotAName));
  if (!folder.IsOpen()) return Fail(sink, ConvertResult::InputNotOpened, folder.error());

  // The file itself, never what a link leads to. A FIFO would block an
  // ordinary open: open without waiting, then insist on a regular file
  // (which reads the same with O_NONBLOCK).
  in = UniqueFd(::openat(folder.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!in) {
    const int error = errno;
    struct stat st {};
    if (error == ELOOP && ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return Fail(sink, ConvertResult::SymbolicLink);
    }
    return Fail(sink, ConvertResult::InputNotOpened, Errno(error));
  }
  if (::fstat(in.get(), &inputStat) != 0) return Fail(sink, ConvertResult::InputNotOpened, Errno(errno));
  if (S_ISDIR(inputStat.st_mode)) return Fail(sink, ConvertResult::InputNotOpened, Errno(EISDIR));
  if (!S_ISREG(inputStat.st_mode)) return Fail(sink, ConvertResult::InputNotOpened, MakeError(FolderError::NotRegularFile));
  // A file that bears the temporary name itself is never written through it.
  if (options.overwrite && name == kTempFileName) return Fail(sink, ConvertResult::OutputNotOpened);
  if (options.skipBinary) {
    std::string head(kBinaryProbeSize, '\0');
    const long got = ReadFull(in.get(), head.data(), head.size());
    if (got < 0 || ::lseek(in.get(), 0, SEEK_SET) != 0) return Fail(sink, ConvertResult::InputNotRead, Errno(errno));
    head.resize(static_cast<std::size_t>(got));
    if (LooksBinary(head)) return Fail(sink, ConvertResult::NotText);
  }
  return ConvertResult::Converted;
}

}  // namespace

ConvertResult ConvertFile(const OpenFolder& folder, const std::string& name, CaseMode mode,
                          const ConvertOptions& options, MessageSink& sink, ConvertSession* session) {
  if (session == nullptr) {
    ConvertSession own(options.sync);
    own.m_sameFile = true;
    const ConvertResult result = ConvertFile(folder, name, mode, options, sink, &own);
    return own.Finish() ? result : ConvertResult::OutputNotWritten;
  }
  UniqueFd in;
  struct stat inputStat {};
  if (const ConvertResult opened = OpenInput(folder, name, options, sink, in, inputStat); opened != ConvertResult::Converted) {
    return opened;
  }
  if (options.overwrite && !IsWritableFile(in.get(), inputStat)) return Fail(sink, ConvertResult::ReadOnly);

  // The file the output replaces: the input itself, or the copy in the
  // subfolder, which is made only now that there is something to put there.
  ReplaceTarget target;
  target.name = name;
  std::string shownFolder = folder.path().native();
  if (options.overwrite) {
    target.folderFd = folder.fd();
    target.exists = true;
    target.st = inputStat;
  } else {
    if (options.subFolder.empty()) return Fail(sink, ConvertResult::OutputNotOpened);
    OpenFolder& sub = session->m_subFolders[folder.fd()];
    if (!sub.IsOpen()) sub = folder.OpenSub(options.subFolder, true);
    if (!sub.IsOpen()) return Fail(sink, ConvertResult::OutputNotOpened, sub.error());
    shownFolder = sub.path().native();
    target.folderFd = sub.fd();
    if (::fstatat(sub.fd(), name.c_str(), &target.st, AT_SYMLINK_NOFOLLOW) == 0) {
      target.exists = true;
    } else if (errno != ENOENT) {
      return Fail(sink, ConvertResult::OutputNotOpened, Errno(errno));
    }
    if (target.exists) {
      // A copy never goes through a link, nor over the input itself (a
      // subfolder that leads back to the folder).
      if (S_ISLNK(target.st.st_mode)) return Fail(sink, ConvertResult::OutputNotOpened, MakeError(FolderError::SymbolicLink));
      if (SameFile(target.st, inputStat) || !S_ISREG(target.st.st_mode)) return Fail(sink, ConvertResult::OutputNotOpened);
      UniqueFd old(::openat(sub.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
      struct stat oldStat {};
      if (old && ::fstat(old.get(), &oldStat) == 0 && SameFile(oldStat, target.st) &&
          !IsWritableFile(old.get(), oldStat)) {
        return Fail(sink, ConvertResult::OutputNotOpened, Errno(EACCES));
      }
    }
    if (name == kTempFileName) return Fail(sink, ConvertResult::OutputNotOpened);
  }
  const auto inTheWay = [shownFolder](const ReplacementFile& file) {
    return file.inTheWay().empty() ? std::string() : (fs::path(shownFolder) / file.inTheWay()).native();
  };

  // A copy gets the original's permission bits; a replaced file keeps its own.
  auto out = std::make_unique<ReplacementFile>();
  if (!out->Create(target, kTempFileName, options.overwrite ? nullptr : &inputStat)) {
    return Fail(sink, ConvertResult::OutputNotOpened, out->error(), inTheWay(*out));
  }
  // A replaced file keeps its ACL and other attributes, as `sed -i` keeps
  // them; a copy gets what cp gives, none.
  if (options.overwrite && !out->CopyAttributes(in.get())) {
    return Fail(sink, ConvertResult::OutputNotWritten, out->error());
  }

  TextConvertOptions textOptions;
  textOptions.encoding = options.encoding;
  textOptions.lineEnds = options.lineEnds;
  TextConvertReport report;
  const StreamStatus status = ConvertText(in.get(), out->fd(), mode, textOptions, &report);
  const int error = errno;
  switch (status) {
    case StreamStatus::Ok: break;
    case StreamStatus::ReadFailed: return Fail(sink, ConvertResult::InputNotRead, Errno(error));
    case StreamStatus::WriteFailed: return Fail(sink, ConvertResult::OutputNotWritten, Errno(error));
  }
  in.Reset();
  // Nothing to change: the file is not rewritten, so a second run over a
  // converted folder touches nothing.
  if (options.overwrite && !report.changed) {
    out->Abort();
    return ConvertResult::Converted;
  }
  struct stat written {};
  const std::size_t bytes = ::fstat(out->fd(), &written) == 0 ? static_cast<std::size_t>(written.st_size) : 0;
  if (report.changed) ++session->changedFiles;
  session->m_batch.Add(std::move(out), bytes,
                       [&sink, session, inTheWay, changed = report.changed,
                        shown = session->shownName.empty() ? name : session->shownName](const ReplacementFile& file,
                                                                                        bool committed) {
                         if (committed) return;
                         if (changed) --session->changedFiles;
                         session->m_laterFailure = true;
                         if (!session->m_sameFile) sink.BeginFile(shown);
                         Fail(sink, ConvertResult::OutputNotWritten, file.error(), inTheWay(file));
                       });
  return ConvertResult::Converted;
}

ConvertResult PreviewFile(const OpenFolder& folder, const std::string& name, CaseMode mode,
                          const ConvertOptions& options, bool keepText, MessageSink& sink, FilePreview& preview) {
  preview = {};
  UniqueFd in;
  struct stat inputStat {};
  if (const ConvertResult opened = OpenInput(folder, name, options, sink, in, inputStat); opened != ConvertResult::Converted) {
    return opened;
  }
  // The converted text goes to memory that belongs to no folder, or, when
  // only whether it differs is asked, nowhere.
  UniqueFd out(keepText ? ::memfd_create("zormin-preview", MFD_CLOEXEC)
                        : ::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!out) return Fail(sink, ConvertResult::OutputNotOpened, Errno(errno));
  TextConvertOptions textOptions;
  textOptions.encoding = options.encoding;
  textOptions.lineEnds = options.lineEnds;
  TextConvertReport report;
  const StreamStatus status = ConvertText(in.get(), out.get(), mode, textOptions, &report);
  const int error = errno;
  switch (status) {
    case StreamStatus::Ok: break;
    case StreamStatus::ReadFailed: return Fail(sink, ConvertResult::InputNotRead, Errno(error));
    case StreamStatus::WriteFailed: return Fail(sink, ConvertResult::OutputNotWritten, Errno(error));
  }
  preview.changed = report.changed;
  if (!keepText || !report.changed) return ConvertResult::Converted;
  // Both texts, read back from their starts.
  const auto readAll = [](int fd, std::string& text) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    char block[64 * 1024];
    for (;;) {
      const long n = ReadFull(fd, block, sizeof block);
      if (n < 0) return false;
      text.append(block, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof block) return true;
    }
  };
  if (!readAll(in.get(), preview.original)) return Fail(sink, ConvertResult::InputNotRead, Errno(errno));
  if (!readAll(out.get(), preview.converted)) return Fail(sink, ConvertResult::OutputNotWritten, Errno(errno));
  return ConvertResult::Converted;
}

}  // namespace zormin
