// zormin-cli tags: files named on the command line, or a filter.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "cli/cli.h"
#include "cli/preview.h"
#include "files/convert_file.h"
#include "files/file_io.h"
#include "files/open_folder.h"
#include "files/text_stream.h"
#include "text/xhtml_check.h"
#include "work/conversion_run.h"

namespace zormin::cli {

namespace {

// Writes `head` and the rest of `in` to `out` as they are.
StreamStatus CopyText(int in, int out, std::string_view head) {
  if (!WriteFull(out, head.data(), head.size())) return StreamStatus::WriteFailed;
  char block[64 * 1024];
  for (;;) {
    const long n = ReadFull(in, block, sizeof block);
    if (n < 0) return StreamStatus::ReadFailed;
    if (n == 0) return StreamStatus::Ok;
    if (!WriteFull(out, block, static_cast<std::size_t>(n))) return StreamStatus::WriteFailed;
  }
}

}  // namespace

int RunTags(Args args) {
  std::optional<CaseMode> mode;
  std::optional<std::string> subFolder;
  Encoding encoding = Encoding::Auto;
  LineEnds lineEnds = LineEnds::Keep;
  bool force = false;
  bool quiet = false;
  bool followLinks = false;
  bool sync = true;
  unsigned jobs = 0;  // 0: one a processor
  std::vector<std::string> files;
  bool optionsEnded = false;
  PreviewChoice preview;
  while (!args.Done()) {
    const std::string word = args.Take();
    bool taken = false;
    if (optionsEnded || word == "-" || !word.starts_with("-")) {
      files.push_back(word);
    } else if (!TakePreviewOption(word, true, false, preview, taken)) {
      return kExitUsage;
    } else if (taken) {
      continue;
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--upper" || word == "--lower") {
      const CaseMode wanted = word == "--upper" ? CaseMode::Upper : CaseMode::Lower;
      if (mode && *mode != wanted) return UsageError(_("--upper and --lower exclude each other"));
      mode = wanted;
    } else if (IsOption(word, "--subfolder")) {
      std::string value;
      if (!TakeSubFolder(args, word, value)) return kExitUsage;
      subFolder = value;
    } else if (word == "--force") {
      force = true;
    } else if (word == "--quiet" || word == "-q") {
      quiet = true;
    } else if (word == "--follow-symlinks") {
      followLinks = true;
    } else if (word == "--no-sync") {
      sync = false;
    } else if (IsOption(word, "--jobs")) {
      if (!TakeJobs(args, word, jobs)) return kExitUsage;
    } else if (IsOption(word, "--line-ends")) {
      if (!TakeLineEnds(args, word, lineEnds)) return kExitUsage;
    } else if (IsOption(word, "--encoding")) {
      if (!TakeEncoding(args, word, encoding)) return kExitUsage;
    } else {
      return UsageError(FillIn(_("unknown option '%s' for %s"), {word, "tags"}));
    }
  }
  if (!mode) return UsageError(FillIn(_("%s needs --upper or --lower"), {"tags"}));

  const bool filter = files.empty() || (files.size() == 1 && files.front() == "-" && !optionsEnded);
  if (filter) {
    if (subFolder) return UsageError(_("--subfolder needs FILE arguments"));
    if (preview.check || preview.diff || preview.stats) {
      return UsageError(_("--check, --diff and --stats need FILE arguments"));
    }
    // Typed text is seldom what was meant: say so rather than wait in silence.
    if (files.empty() && ::isatty(STDIN_FILENO) != 0) {
      return UsageError(_("tags converts standard input, which is a terminal here: name the FILEs, or give - to "
                          "type the text"));
    }
    TextConvertOptions options;
    options.encoding = encoding;
    options.lineEnds = lineEnds;
    ConsoleSink sink;
    sink.BeginFile("-");
    errno = 0;
    // The start of the text tells whether it is XHTML, which upper-case
    // names would spoil: such a text is passed on as it is, unless --force.
    std::string head(kXhtmlProbeSize, '\0');
    const long got = ReadFull(STDIN_FILENO, head.data(), head.size());
    head.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    const bool leave = got >= 0 && *mode == CaseMode::Upper && !force && LooksXhtml(head);
    options.head = head;
    const StreamStatus status = got < 0 ? StreamStatus::ReadFailed
                                : leave ? CopyText(STDIN_FILENO, STDOUT_FILENO, head)
                                        : ConvertText(STDIN_FILENO, STDOUT_FILENO, *mode, options);
    // The call that failed left its reason in errno.
    if (status != StreamStatus::Ok && errno != 0) sink.NoteCause(std::error_code(errno, std::generic_category()), {});
    switch (status) {
      case StreamStatus::Ok:
        if (!leave) return kExitOk;
        sink.ShowMessage({MessageId::XhtmlUpper, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
        return kExitFailed;
      case StreamStatus::ReadFailed:
        sink.ShowMessage({MessageId::InputNotRead, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
        return kExitFailed;
      case StreamStatus::WriteFailed:
        sink.ShowMessage({MessageId::OutputNotWritten, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
        return kExitFailed;
    }
    return kExitFailed;
  }

  ConvertOptions options;
  options.overwrite = !subFolder.has_value();
  if (subFolder) options.subFolder = *subFolder;
  options.encoding = encoding;
  options.lineEnds = lineEnds;
  options.skipBinary = options.leaveXhtml = !force;
  options.sync = sync;
  ConsoleSink sink(std::nullopt, quiet);
  int status = kExitOk;
  // Subfolders that could not be made: said once each (by the index of the
  // folder they were to be made in), their files not tried.
  std::set<std::size_t> notMade;

  // Each FILE is a name in its folder; every folder is opened once and held
  // for the whole command, before any file is touched.
  struct Place {
    std::size_t folder = 0;  // index into `folders`
    std::string name;
    bool refused = false;    // reported already
  };
  struct Held {
    OpenFolder folder;
    FolderLock lock;
  };
  std::vector<Held> folders;
  std::vector<Place> places(files.size());
  // A folder named as before is that folder; one named otherwise is looked
  // up by its device and inode among those opened.
  std::map<std::string, std::size_t> byName;
  std::map<std::pair<dev_t, ino_t>, std::size_t> byInode;
  const auto folderOf = [&](const std::filesystem::path& path) {
    const std::filesystem::path named = path.empty() ? std::filesystem::path(".") : path;
    if (const auto found = byName.find(named.native()); found != byName.end()) return found->second;
    OpenFolder opened = OpenFolder::Open(named);
    struct stat st {};
    const bool known = opened.IsOpen() && opened.Stat(st);
    if (known) {
      if (const auto found = byInode.find({st.st_dev, st.st_ino}); found != byInode.end()) {
        byName.emplace(named.native(), found->second);
        return found->second;
      }
    }
    folders.push_back(Held{std::move(opened), {}});
    const std::size_t index = folders.size() - 1;
    if (known) {
      byInode.emplace(std::make_pair(st.st_dev, st.st_ino), index);
      byName.emplace(named.native(), index);
    }
    return index;
  };
  for (std::size_t index = 0; index < files.size(); ++index) {
    std::filesystem::path path(files[index]);
    Place& place = places[index];
    place.folder = folderOf(path.parent_path());
    place.name = path.filename().string();
    if (!followLinks || files[index].empty()) continue;
    // --follow-symlinks: the file a link leads to is converted in its own
    // folder, link by link, each one only where it may be followed.
    for (int hops = 0; hops < 40; ++hops) {
      const OpenFolder& folder = folders[place.folder].folder;
      struct stat st {};
      if (!folder.IsOpen() || ::fstatat(folder.fd(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISLNK(st.st_mode)) {
        break;
      }
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(folder.fd(), place.name.c_str(), target.data(), target.size());
      if (!MayFollowLink(st) || n <= 0) {
        sink.BeginFile(files[index]);
        sink.NoteCause(std::error_code(n < 0 ? errno : EPERM, std::generic_category()), {});
        sink.ShowMessage({MessageId::SymbolicLink, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
        place.refused = true;
        status = kExitFailed;
        break;
      }
      target.resize(static_cast<std::size_t>(n));
      const std::filesystem::path next = folder.path() / target;  // an absolute target stands alone
      place.folder = folderOf(next.parent_path());
      place.name = next.filename().string();
    }
  }
  // A look at the work writes nothing, so it takes no folder either.
  for (Held& held : folders) {
    if (!held.folder.IsOpen() || preview.WritesNothing()) continue;
    held.lock = TakeFolder(held.folder, sink);
    if (!held.lock) {
      sink.EndRun();
      return kExitFailed;
    }
  }

  // Subfolders not there before the command: one that ends up empty goes
  // again, so that a command that writes no copy there leaves nothing made.
  std::vector<std::size_t> absentSubFolders;
  if (subFolder && !preview.WritesNothing()) {
    for (std::size_t index = 0; index < folders.size(); ++index) {
      struct stat st {};
      const OpenFolder& folder = folders[index].folder;
      if (folder.IsOpen() && ::fstatat(folder.fd(), subFolder->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
          errno == ENOENT) {
        absentSubFolders.push_back(index);
      }
    }
  }

  // The new contents are made durable together, before the folders close.
  ConvertSession session(sync);
  PreviewPrinter printer(preview, sink);
  std::size_t lookedAt = 0;
  // Files are converted, or looked at, side by side. Copies go into a
  // subfolder of each file's folder, which the conversion makes ready before
  // the first file; where it cannot be made, that is said as the folder's
  // first file comes, as one file after the other says it. A file refused or
  // named by nothing is neither converted nor looked at.
  std::optional<ListPreview> previews;
  std::optional<ListConversion> conversion;
  const auto skipped = [&](std::size_t index) { return places[index].refused || files[index].empty(); };
  if (preview.WritesNothing()) {
    std::vector<ListPreview::File> looked(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
      if (!skipped(index)) looked[index] = {&folders[places[index].folder].folder, places[index].name};
    }
    previews.emplace(std::move(looked), *mode, options, preview.diff, jobs);
  } else {
    std::vector<ListConversion::File> listed(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
      listed[index] = {&folders[places[index].folder].folder, places[index].name, skipped(index)};
    }
    conversion.emplace(std::move(listed), *mode, options, session, jobs);
  }
  for (std::size_t index = 0; index < files.size(); ++index) {
    const std::string& file = files[index];
    if (files.size() > 1) sink.ContinueRun(index, files.size(), file);
    ++lookedAt;
    if (places[index].refused) continue;
    if (file.empty()) {  // names no file: not the folder it would be taken for
      sink.BeginFile("''");
      sink.NoteCause(std::make_error_code(std::errc::no_such_file_or_directory), {});
      sink.ShowMessage({MessageId::InputNotOpened, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
      status = kExitFailed;
      continue;
    }
    sink.BeginFile(file);
    const Held& held = folders[places[index].folder];
    if (previews) {
      FilePreview found;
      if (previews->Take(index, sink, found) == ConvertResult::Converted) {
        printer.File(file, found);
      } else {
        printer.Failed();
      }
      continue;
    }
    if (subFolder && held.folder.IsOpen()) {
      bool made = false;
      if (notMade.contains(places[index].folder) || !MakeSubFolder(held.folder, *subFolder, made, sink)) {
        notMade.insert(places[index].folder);
        status = kExitFailed;
        continue;
      }
    }
    session.shownName = file;
    if (conversion->Take(index, sink) != ConvertResult::Converted) status = kExitFailed;
  }
  if (conversion) conversion->Stop();
  if (!session.Finish(sink)) status = kExitFailed;
  for (const std::size_t index : absentSubFolders) {
    ::unlinkat(folders[index].folder.fd(), subFolder->c_str(), AT_REMOVEDIR);  // fails while it holds a copy
  }
  sink.EndRun();
  if (preview.WritesNothing()) {
    const int shown = printer.Status();
    if (preview.PrintsStats(quiet)) PrintStats(StatsKind::WouldConvert, printer.counts(), sink);
    return status != kExitOk ? status : shown;
  }
  if (preview.stats) PrintStats(StatsKind::Converted, RunCounts{lookedAt, session.changedFiles}, sink);
  return status;
}

}  // namespace zormin::cli
