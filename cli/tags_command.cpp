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
#include "cli/command_table.h"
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
StreamOutcome CopyText(int in, int out, std::string_view head) {
  if (const std::error_code error = WriteAll(out, head.data(), head.size())) return {StreamStatus::WriteFailed, error};
  char block[64 * 1024];
  for (;;) {
    const ReadCount n = ReadAll(in, block, sizeof block);
    if (n.error) return {StreamStatus::ReadFailed, n.error};
    if (n.count == 0) return {};
    if (const std::error_code error = WriteAll(out, block, n.count)) return {StreamStatus::WriteFailed, error};
  }
}

// The words of tags, checked together; false after a usage message.
// `filter`: standard input is converted to standard output.
bool CheckWords(const CommandArgs& args, bool& filter) {
  if (!args.mode) {
    UsageError(FillIn(_("%s needs --upper or --lower"), {"tags"}));
    return false;
  }
  const std::vector<std::string>& files = args.files;
  filter = files.empty() || (files.size() == 1 && files.front() == "-" && !args.optionsEnded);
  if (!filter) return true;
  if (args.subFolder) {
    UsageError(_("--subfolder needs FILE arguments"));
    return false;
  }
  if (args.preview.check || args.preview.diff || args.preview.stats) {
    UsageError(_("--check, --diff and --stats need FILE arguments"));
    return false;
  }
  // Typed text is seldom what was meant: say so rather than wait in silence.
  if (files.empty() && ::isatty(STDIN_FILENO) != 0) {
    UsageError(_("tags converts standard input, which is a terminal here: name the FILEs, or give - to "
                 "type the text"));
    return false;
  }
  return true;
}

// The filter's end: what became of standard input, told as a message.
// `left`: an XHTML text passed on as it was.
int ReportStream(StreamStatus status, bool left, ConsoleSink& sink) {
  switch (status) {
    case StreamStatus::Ok:
      if (!left) return kExitOk;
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

// tags as a filter: standard input converted to standard output.
int ConvertStandardInput(const CommandArgs& args) {
  TextConvertOptions options;
  options.encoding = args.encoding;
  options.lineEnds = args.lineEnds;
  ConsoleSink sink;
  sink.BeginFile("-");
  // The start of the text tells whether it is XHTML, which upper-case
  // names would spoil: such a text is passed on as it is, unless --force.
  std::string head(kXhtmlProbeSize, '\0');
  const ReadCount got = ReadAll(STDIN_FILENO, head.data(), head.size());
  head.resize(got.error ? 0 : got.count);
  const bool leave = !got.error && *args.mode == CaseMode::Upper && !args.force && LooksXhtml(head);
  options.head = head;
  const StreamOutcome outcome = got.error ? StreamOutcome{StreamStatus::ReadFailed, got.error}
                                : leave   ? CopyText(STDIN_FILENO, STDOUT_FILENO, head)
                                          : ConvertText(STDIN_FILENO, STDOUT_FILENO, *args.mode, options);
  if (outcome.error) sink.NoteCause(outcome.error, {});
  return ReportStream(outcome.status, leave, sink);
}

// A folder that FILEs are in, opened once and held for the whole command,
// with its lock while the command writes.
struct Held {
  OpenFolder folder;
  FolderLock lock;
};

// Each FILE as a name in its folder.
struct Place {
  std::size_t folder = 0;  // index into TagsInputs::folders
  std::string name;
  bool refused = false;    // reported already
};

// What the FILEs name: their folders, each opened once before any file is
// touched, and each FILE's place in one of them.
class TagsInputs {
 public:
  std::vector<Held> folders;
  std::vector<Place> places;

  // The index of the folder at `path` (empty: the working folder), opened
  // now unless it is one opened already. A folder named as before is that
  // folder; one named otherwise is looked up by its device and inode.
  std::size_t FolderOf(const std::filesystem::path& path) {
    const std::filesystem::path named = path.empty() ? std::filesystem::path(".") : path;
    if (const auto found = m_byName.find(named.native()); found != m_byName.end()) return found->second;
    OpenFolder opened = OpenFolder::Open(named);
    struct stat st {};
    const bool known = opened.IsOpen() && opened.Stat(st);
    if (known) {
      if (const auto found = m_byInode.find({st.st_dev, st.st_ino}); found != m_byInode.end()) {
        m_byName.emplace(named.native(), found->second);
        return found->second;
      }
    }
    folders.push_back(Held{std::move(opened), {}});
    const std::size_t index = folders.size() - 1;
    if (known) {
      m_byInode.emplace(std::make_pair(st.st_dev, st.st_ino), index);
      m_byName.emplace(named.native(), index);
    }
    return index;
  }

  const OpenFolder& FolderOfFile(std::size_t file) const { return folders[places[file].folder].folder; }

 private:
  std::map<std::string, std::size_t> m_byName;
  std::map<std::pair<dev_t, ino_t>, std::size_t> m_byInode;
};

// --follow-symlinks: the file a link leads to is converted in its own
// folder, link by link, each one only where it may be followed. A link that
// may not be is said, and the FILE refused.
void FollowLinks(TagsInputs& inputs, std::size_t index, const std::string& file, ConsoleSink& sink) {
  Place& place = inputs.places[index];
  for (int hops = 0; hops < 40; ++hops) {
    const OpenFolder& folder = inputs.folders[place.folder].folder;
    struct stat st {};
    if (!folder.IsOpen() || ::fstatat(folder.fd(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode)) {
      return;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(folder.fd(), place.name.c_str(), target.data(), target.size());
    if (!MayFollowLink(st) || n <= 0) {
      sink.BeginFile(file);
      sink.NoteCause(std::error_code(n < 0 ? errno : EPERM, std::generic_category()), {});
      sink.ShowMessage({MessageId::SymbolicLink, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
      place.refused = true;
      return;
    }
    target.resize(static_cast<std::size_t>(n));
    const std::filesystem::path next = folder.path() / target;  // an absolute target stands alone
    place.folder = inputs.FolderOf(next.parent_path());
    place.name = next.filename().string();
  }
}

// The folders and places of the FILEs. `status`: kExitFailed when a FILE
// was refused (said already).
TagsInputs ChooseInputs(const CommandArgs& args, ConsoleSink& sink, int& status) {
  TagsInputs inputs;
  inputs.places.resize(args.files.size());
  for (std::size_t index = 0; index < args.files.size(); ++index) {
    const std::string& file = args.files[index];
    const std::filesystem::path path(file);
    Place& place = inputs.places[index];
    place.folder = inputs.FolderOf(path.parent_path());
    place.name = path.filename().string();
    if (!args.followLinks || file.empty()) continue;
    FollowLinks(inputs, index, file, sink);
    if (inputs.places[index].refused) status = kExitFailed;
  }
  return inputs;
}

// Takes every folder for the command, before any file is written: false
// (said) when another run holds one.
bool LockFolders(TagsInputs& inputs, ConsoleSink& sink) {
  for (Held& held : inputs.folders) {
    if (!held.folder.IsOpen()) continue;
    held.lock = TakeFolder(held.folder, sink);
    if (!held.lock) {
      sink.EndRun();
      return false;
    }
  }
  return true;
}

// The folders that have no `subFolder` yet: one made there and left empty
// goes again, so that a command that writes no copy there leaves nothing made.
std::vector<std::size_t> AbsentSubFolders(const TagsInputs& inputs, const std::string& subFolder) {
  std::vector<std::size_t> absent;
  for (std::size_t index = 0; index < inputs.folders.size(); ++index) {
    struct stat st {};
    const OpenFolder& folder = inputs.folders[index].folder;
    if (folder.IsOpen() && ::fstatat(folder.fd(), subFolder.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT) {
      absent.push_back(index);
    }
  }
  return absent;
}

// A file refused, or named by nothing, is neither converted nor looked at.
bool Skipped(const CommandArgs& args, const TagsInputs& inputs, std::size_t index) {
  return inputs.places[index].refused || args.files[index].empty();
}

// The work comes to FILE number `index`: the progress line moves on, and the
// file's messages name it. false when there is no file to work on: refused
// already, or an empty FILE, which is said (`status`).
bool ComeTo(const CommandArgs& args, const TagsInputs& inputs, std::size_t index, ConsoleSink& sink, int& status) {
  const std::string& file = args.files[index];
  if (args.files.size() > 1) sink.ContinueRun(index, args.files.size(), file);
  if (inputs.places[index].refused) return false;
  if (file.empty()) {  // names no file: not the folder it would be taken for
    sink.BeginFile("''");
    sink.NoteCause(std::make_error_code(std::errc::no_such_file_or_directory), {});
    sink.ShowMessage({MessageId::InputNotOpened, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
    status = kExitFailed;
    return false;
  }
  sink.BeginFile(file);
  return true;
}

// --check, --diff: every FILE converted in memory, side by side, and what
// would change printed in the FILEs' order. Writes nothing, and so takes no
// folder either.
int LookAtFiles(const CommandArgs& args, const TagsInputs& inputs, ConsoleSink& sink, int status) {
  std::vector<ListPreview::File> looked(args.files.size());
  for (std::size_t index = 0; index < args.files.size(); ++index) {
    if (!Skipped(args, inputs, index)) looked[index] = {&inputs.FolderOfFile(index), inputs.places[index].name};
  }
  ListPreview previews(std::move(looked), *args.mode, FileOptions(args), args.preview.diff, args.jobs);
  PreviewPrinter printer(args.preview, sink);
  for (std::size_t index = 0; index < args.files.size(); ++index) {
    if (!ComeTo(args, inputs, index, sink, status)) continue;
    FilePreview found;
    if (previews.Take(index, sink, found) == ConvertResult::Converted) {
      printer.File(args.files[index], found);
    } else {
      printer.Failed();
    }
  }
  sink.EndRun();
  const int shown = printer.Status();
  if (args.preview.PrintsStats(args.quiet)) PrintStats(StatsKind::WouldConvert, printer.counts(), sink);
  return status != kExitOk ? status : shown;
}

// Every FILE converted, side by side, each taking its new content in the
// FILEs' order, in place or as a copy in the subfolder beside it.
int ConvertFiles(const CommandArgs& args, TagsInputs& inputs, ConsoleSink& sink, int status) {
  if (!LockFolders(inputs, sink)) return kExitFailed;
  const std::vector<std::size_t> absentSubFolders =
      args.subFolder ? AbsentSubFolders(inputs, *args.subFolder) : std::vector<std::size_t>();
  // Subfolders that could not be made: said once each (by the index of the
  // folder they were to be made in), their files not tried.
  std::set<std::size_t> notMade;
  // The new contents are made durable together, before the folders close.
  ConvertSession session(args.sync);
  // Copies go into a subfolder of each file's folder, which the conversion
  // makes ready before the first file; where it cannot be made, that is
  // said as the folder's first file comes, as one file after the other says it.
  std::vector<ListConversion::File> listed(args.files.size());
  for (std::size_t index = 0; index < args.files.size(); ++index) {
    listed[index] = {&inputs.FolderOfFile(index), inputs.places[index].name, Skipped(args, inputs, index)};
  }
  ListConversion conversion(std::move(listed), *args.mode, FileOptions(args), session, args.jobs);
  for (std::size_t index = 0; index < args.files.size(); ++index) {
    if (!ComeTo(args, inputs, index, sink, status)) continue;
    const std::size_t folder = inputs.places[index].folder;
    const OpenFolder& held = inputs.folders[folder].folder;
    if (args.subFolder && held.IsOpen()) {
      bool made = false;
      if (notMade.contains(folder) || !MakeSubFolder(held, *args.subFolder, made, sink)) {
        notMade.insert(folder);
        status = kExitFailed;
        continue;
      }
    }
    session.shownName = args.files[index];
    if (conversion.Take(index, sink) != ConvertResult::Converted) status = kExitFailed;
  }
  conversion.Stop();
  if (!session.Finish(sink)) status = kExitFailed;
  for (const std::size_t index : absentSubFolders) {
    // Fails while it holds a copy.
    ::unlinkat(inputs.folders[index].folder.fd(), args.subFolder->c_str(), AT_REMOVEDIR);
  }
  sink.EndRun();
  // Every FILE counts as looked at, those refused or named by nothing too.
  if (args.preview.stats) PrintStats(StatsKind::Converted, RunCounts{args.files.size(), session.changedFiles}, sink);
  return status;
}

}  // namespace

int RunTags(const CommandArgs& args) {
  bool filter = false;
  if (!CheckWords(args, filter)) return kExitUsage;
  if (filter) return ConvertStandardInput(args);
  ConsoleSink sink(std::nullopt, args.quiet);
  int status = kExitOk;
  TagsInputs inputs = ChooseInputs(args, sink, status);
  if (args.preview.WritesNothing()) return LookAtFiles(args, inputs, sink, status);
  return ConvertFiles(args, inputs, sink, status);
}

}  // namespace zormin::cli
