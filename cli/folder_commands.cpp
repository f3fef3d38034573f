// zormin-cli list, run and names: the window's commands on a folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>

#include <cerrno>
#include <set>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/preview.h"
#include "files/file_io.h"
#include "files/folder_name.h"
#include "files/folder_tree.h"
#include "files/open_folder.h"
#include "messages/message_texts.h"
#include "work/conversion_run.h"
#include "work/file_list.h"
#include "work/name_case.h"

namespace zormin::cli {

namespace {

// What the three commands share: FOLDER, the file type and the target, as
// their option tables read them (cli/command_table.cpp).
using FolderArgs = CommandArgs;

// What the words of a command ask for together; false after a usage message.
// `target`: the command works on --all or --file (run, names).
bool CheckWords(const FolderArgs& out, std::string_view command, bool target) {
  // An empty word (an unset variable in "$dir") names no folder either.
  if (!out.folder || out.folder->empty()) {
    UsageError(FillIn(_("%s needs a FOLDER"), {command}));
    return false;
  }
  if (target) {
    if (!out.mode) {
      UsageError(FillIn(_("%s needs --upper or --lower"), {command}));
      return false;
    }
    if (out.all && out.file) {
      UsageError(_("--all and --file exclude each other"));
      return false;
    }
    if (!out.all && !out.file) {
      UsageError(FillIn(_("%s needs --all or --file NAME"), {command}));
      return false;
    }
    if (out.recursive && out.file) {
      UsageError(_("--recursive and --file exclude each other: use --all"));
      return false;
    }
  }
  return CheckPreviewChoice(out.preview);
}

// "zormin-cli: FOLDER: WHAT (REASON)", or "zormin-cli: FOLDER: REASON"
void ReportFolder(const std::string& folder, std::string_view what, const std::error_code& error) {
  if (what.empty()) {
    Say(ShowName(folder), error.message());
  } else {
    Say(ShowName(folder), what, error.message());
  }
}

// The list as the window would show it, with the entry named by --file
// selected. false, after saying why, when there is nothing to work on: a
// folder that cannot be read, or a --file that is not in the list.
bool MakeList(const FolderArgs& args, const OpenFolder& folder, VectorFileList& list, FileListResult& read) {
  read = RefreshFileList(list, folder, args.fileType);
  if (read.status == ListStatus::NotOpened) {
    ReportFolder(*args.folder, "", read.error);
    return false;
  }
  if (!args.file) return true;
  const auto& names = list.names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *args.file) {
      list.Select(static_cast<long>(i));
      return true;
    }
  }
  if (read.status == ListStatus::CutShort) {
    ReportFolder(*args.folder, LocalText(MessageId::FolderNotReadCompletely), read.error);
    return false;
  }
  const std::filesystem::path path = std::filesystem::path(*args.folder) / *args.file;
  struct stat st {};
  if (!IsBareName(*args.file) || ::fstatat(folder.fd(), args.file->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    const std::error_code error(IsBareName(*args.file) ? errno : ENOENT, std::generic_category());
    Say(ShowName(path.native()), error.message());
  } else {
    Say(ShowName(path.native()), FillIn(_("not a listed file (type \"%s\")"), {args.fileType}));
  }
  return false;
}

// After the work: a folder read in part is a failure, whatever was done.
int FinalStatus(const FolderArgs& args, const FileListResult& read, bool done) {
  if (read.status == ListStatus::CutShort) {
    ReportFolder(*args.folder, LocalText(MessageId::FolderNotReadCompletely), read.error);
    return kExitFailed;
  }
  return done ? kExitOk : kExitFailed;
}

// One folder of the work with its list: the folder named, or each folder of
// its tree (--recursive).
struct FolderWork {
  std::string relative;  // from the folder named: "" for itself, else "a/b/"
  OpenFolder folder;
  VectorFileList list;
  FileListResult read;
};

// The folder a message about `relative` names: the folder as given for the
// top, else its path from there.
std::string Shown(const FolderArgs& args, const std::string& relative) {
  return relative.empty() ? *args.folder : relative;
}

// Lets a deep tree hold a descriptor for each of its folders.
void RaiseDescriptorLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// The folders to work in, each with its list. false (after saying why) when
// there is nothing to work on; `failed`: some folder of the tree could not be
// opened or read (said already), and the others are there.
bool GatherWork(const FolderArgs& args, const std::string& skip, std::vector<FolderWork>& work, bool& failed) {
  OpenFolder top = OpenFolder::Open(*args.folder);
  if (!args.recursive) {
    FolderWork one;
    one.folder = std::move(top);
    if (!MakeList(args, one.folder, one.list, one.read)) return false;
    work.push_back(std::move(one));
    return true;
  }
  if (!top.IsOpen()) {
    ReportFolder(*args.folder, "", top.error());
    return false;
  }
  RaiseDescriptorLimit();
  FolderTree tree = WalkFolderTree(std::move(top), skip);
  std::set<std::string> unread;  // said once: by the list, or by the walk
  for (TreeFolder& found : tree.folders) {
    FolderWork one;
    one.relative = found.relative;
    one.folder = std::move(found.folder);
    one.read = RefreshFileList(one.list, one.folder, args.fileType);
    if (one.read.status == ListStatus::NotOpened) {
      ReportFolder(Shown(args, one.relative), "", one.read.error);
      unread.insert(one.relative);
      failed = true;
      continue;
    }
    if (one.read.status == ListStatus::CutShort) unread.insert(one.relative);
    work.push_back(std::move(one));
  }
  for (const TreeFailure& failure : tree.failures) {
    if (unread.contains(failure.relative)) continue;
    ReportFolder(Shown(args, failure.relative), "", failure.error);
    failed = true;
  }
  return true;
}

// Says which folders were read in part: true when some was.
bool ReportCutShort(const FolderArgs& args, const std::vector<FolderWork>& work) {
  bool some = false;
  for (const FolderWork& one : work) {
    if (one.read.status != ListStatus::CutShort) continue;
    ReportFolder(Shown(args, one.relative), LocalText(MessageId::FolderNotReadCompletely), one.read.error);
    some = true;
  }
  return some;
}

bool AnyCutShort(const std::vector<FolderWork>& work) {
  for (const FolderWork& one : work) {
    if (one.read.status == ListStatus::CutShort) return true;
  }
  return false;
}

// The names of a folder's list the command works on: all, or the selected one.
std::vector<std::string> Targets(const FolderArgs& args, const FolderWork& one) {
  if (args.all) return one.list.names();
  const long selected = one.list.Selected();
  if (selected < 0) return {};
  return {one.list.Text(static_cast<std::size_t>(selected))};
}

std::size_t CountTargets(const FolderArgs& args, const std::vector<FolderWork>& work) {
  std::size_t total = 0;
  for (const FolderWork& one : work) total += Targets(args, one).size();
  return total;
}

// "no files" for a whole tree (or a folder) that listed none.
void TellNoFiles(ConsoleSink& sink) {
  sink.BeginFile({});
  sink.ShowMessage({MessageId::NoFiles, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
}

// --check, --diff or --dry-run of run: every file converted in memory.
int PreviewRun(const FolderArgs& args, std::vector<FolderWork>& work, ConsoleSink& sink, bool failed) {
  ConvertOptions options;
  options.overwrite = !args.subFolder.has_value();
  if (args.subFolder) options.subFolder = *args.subFolder;
  options.encoding = args.encoding;
  options.lineEnds = args.lineEnds;
  options.skipBinary = options.leaveXhtml = !args.force;
  PreviewPrinter printer(args.preview, sink);
  const std::size_t total = CountTargets(args, work);
  TreeSink tree(sink, total);
  // Every file of the tree, looked at side by side, told of in order.
  std::vector<std::vector<std::string>> targets;
  std::vector<ListPreview::File> files;
  for (FolderWork& one : work) {
    targets.push_back(Targets(args, one));
    for (const std::string& name : targets.back()) files.push_back({&one.folder, name});
  }
  ListPreview previews(std::move(files), *args.mode, options, args.preview.diff, args.jobs);
  std::size_t next = 0;
  for (std::size_t folder = 0; folder < work.size(); ++folder) {
    FolderWork& one = work[folder];
    const std::vector<std::string>& names = targets[folder];
    tree.Enter(one.relative, names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (args.all) tree.ContinueRun(i, names.size(), names[i]);
      tree.BeginFile(names[i]);
      FilePreview found;
      if (previews.Take(next++, tree, found) != ConvertResult::Converted) {
        printer.Failed();
        continue;
      }
      const std::string copy = args.subFolder ? one.relative + *args.subFolder + "/" + names[i] : std::string();
      printer.File(one.relative + names[i], found, copy);
    }
  }
  sink.EndRun();
  if (total == 0) {
    TellNoFiles(sink);
    failed = true;
  }
  if (ReportCutShort(args, work)) failed = true;
  if (args.preview.PrintsStats(args.quiet)) PrintStats(StatsKind::WouldConvert, printer.counts(), sink);
  return failed ? kExitFailed : printer.Status();
}

// --dry-run of names: the new name of each file.
int PreviewNames(const FolderArgs& args, std::vector<FolderWork>& work, ConsoleSink& sink, bool failed) {
  PreviewPrinter printer(args.preview, sink);
  std::size_t total = 0;
  for (FolderWork& one : work) {
    for (const std::string& name : Targets(args, one)) {
      ++total;
      printer.Rename(one.relative + name, one.relative + MapNameCase(name, *args.mode));
    }
  }
  if (total == 0) {
    TellNoFiles(sink);
    failed = true;
  }
  if (ReportCutShort(args, work)) failed = true;
  if (args.preview.PrintsStats(args.quiet)) PrintStats(StatsKind::WouldRename, printer.counts(), sink);
  return failed || printer.failed() ? kExitFailed : kExitOk;
}

// The closing line of a renaming that went well, as a run has one (not with --quiet).
void TellRenamed(const FolderArgs& args) {
  if (args.quiet) return;
  const bool lower = *args.mode == CaseMode::Lower;
  const char* what = args.all ? (lower ? _("all file names are now lower case") : _("all file names are now upper case"))
                              : (lower ? _("the file name is now lower case") : _("the file name is now upper case"));
  Say({}, what);
}

}  // namespace

int RunList(const CommandArgs& parsed) {
  if (!CheckWords(parsed, "list", false)) return kExitUsage;
  std::vector<FolderWork> work;
  bool failed = false;
  if (!GatherWork(parsed, {}, work, failed)) return kExitFailed;
  // With --null each name goes out as it is, ended by a NUL, which no name holds.
  std::string out;
  for (const FolderWork& one : work) {
    for (const std::string& name : one.list.names()) {
      const std::string path = one.relative + name;
      out.append(parsed.null ? path : ShowListedName(path));
      out.push_back(parsed.null ? '\0' : '\n');
    }
  }
  if (!WriteFull(STDOUT_FILENO, out.data(), out.size())) {
    Say({}, _("cannot write the list"), std::error_code(errno, std::generic_category()).message());
    return kExitFailed;
  }
  if (ReportCutShort(parsed, work)) failed = true;
  // An empty list is no failure, but on a terminal silence would hide a
  // wrong --type; a script reading the list hears nothing more.
  if (out.empty() && !failed && ::isatty(STDERR_FILENO) != 0) {
    std::string shown = ShowName(*parsed.folder);
    if (!shown.ends_with('/')) shown.push_back('/');
    Say({}, FillIn(_("no %s files in %s (use --type)"), {parsed.fileType, shown}));
  }
  return failed ? kExitFailed : kExitOk;
}

int RunRun(const CommandArgs& parsed) {
  if (!CheckWords(parsed, "run", true)) return kExitUsage;
  std::vector<FolderWork> work;
  bool failed = false;
  // The copies' folder of each level is no folder of the user's to convert.
  if (!GatherWork(parsed, parsed.subFolder.value_or(std::string()), work, failed)) return kExitFailed;
  ConversionOptions options;
  options.fileType = parsed.fileType;
  options.mode = *parsed.mode;
  options.allFiles = parsed.all;
  options.overwrite = !parsed.subFolder.has_value();
  if (parsed.subFolder) options.subFolder = *parsed.subFolder;
  options.encoding = parsed.encoding;
  options.lineEnds = parsed.lineEnds;
  options.skipBinary = options.leaveXhtml = !parsed.force;
  options.sync = parsed.sync;
  options.jobs = parsed.jobs;
  // --yes confirms a run over every file of type "*.*".
  ConsoleSink sink(parsed.yes ? std::optional(MessageAnswer::Yes) : std::nullopt, parsed.quiet);
  sink.NameTheList(parsed.fileType, *parsed.folder);
  // A look at the work asks nothing, takes no lock and makes no subfolder.
  if (parsed.preview.WritesNothing()) return PreviewRun(parsed, work, sink, failed);
  if (AnyCutShort(work)) sink.DropClosingMessage();
  RunCounts counts;

  if (!parsed.recursive) {
    FolderWork& one = work.front();
    // A subfolder that cannot be made is said once, before any file is tried;
    // one made here for a run that then does nothing goes again.
    bool madeSubFolder = false;
    if (parsed.subFolder) {
      sink.NameTheSubFolder(ShowName((std::filesystem::path(*parsed.folder) / options.subFolder).native()));
      if (!one.list.names().empty() && !MakeSubFolder(one.folder, options.subFolder, madeSubFolder, sink)) {
        return kExitFailed;
      }
    }
    const bool converted = StartConversion(one.folder, options, one.list, sink, &counts) == ConversionOutcome::Converted;
    if (madeSubFolder) ::unlinkat(one.folder.fd(), options.subFolder.c_str(), AT_REMOVEDIR);  // only if nothing went into it
    sink.EndRun();
    const int status = FinalStatus(parsed, one.read, converted);
    if (parsed.preview.stats) PrintStats(StatsKind::Converted, counts, sink);
    return status;
  }

  // Every folder of the tree as the top one: its own lock, its own temporary
  // file, its own subfolder for the copies.
  if (parsed.subFolder) {
    sink.NameTheSubFolder(ShowName((std::filesystem::path(*parsed.folder) / "**" / options.subFolder).native()));
  }
  const std::size_t total = CountTargets(parsed, work);
  TreeSink tree(sink, total);
  for (FolderWork& one : work) {
    if (tree.stopped()) break;
    tree.Enter(one.relative, one.list.Count());
    switch (StartConversion(one.folder, options, one.list, tree, &counts)) {
      case ConversionOutcome::Converted:
      case ConversionOutcome::NoFiles: break;
      default: failed = true; break;
    }
  }
  sink.EndRun();
  if (total == 0 && !tree.stopped()) {
    TellNoFiles(sink);
    failed = true;
  }
  if (!failed && total > 0) {
    sink.BeginFile({});
    const bool lower = options.mode == CaseMode::Lower;
    sink.ShowMessage({lower ? MessageId::AllConvertedLower : MessageId::AllConvertedUpper, {}}, MessageButtons::Ok,
                     MessageIcon::Exclamation);
  }
  if (ReportCutShort(parsed, work)) failed = true;
  if (parsed.preview.stats) PrintStats(StatsKind::Converted, counts, sink);
  return failed ? kExitFailed : kExitOk;
}

int RunNames(const CommandArgs& parsed) {
  if (!CheckWords(parsed, "names", true)) return kExitUsage;
  std::vector<FolderWork> work;
  bool failed = false;
  if (!GatherWork(parsed, {}, work, failed)) return kExitFailed;
  NameCaseOptions options;
  options.fileType = parsed.fileType;
  options.allFiles = parsed.all;
  // The only question asks whether to stop after a failed rename: --yes goes on.
  ConsoleSink sink(parsed.yes ? std::optional(MessageAnswer::No) : std::nullopt, parsed.quiet);
  sink.NameTheList(parsed.fileType, *parsed.folder);
  if (parsed.preview.dryRun) return PreviewNames(parsed, work, sink, failed);
  RunCounts counts;
  if (!parsed.recursive) {
    FolderWork& one = work.front();
    const bool renamed =
        ChangeNameCase(*parsed.mode, one.folder, options, one.list, sink, &counts) == NameCaseOutcome::Renamed;
    sink.EndRun();
    const int status = FinalStatus(parsed, one.read, renamed);
    if (status == kExitOk) TellRenamed(parsed);
    if (parsed.preview.stats) PrintStats(StatsKind::Renamed, counts, sink);
    return status;
  }
  const std::size_t total = CountTargets(parsed, work);
  TreeSink tree(sink, total);
  for (FolderWork& one : work) {
    if (tree.stopped()) break;
    tree.Enter(one.relative, one.list.Count());  // counted before the renaming lists the folder again
    switch (ChangeNameCase(*parsed.mode, one.folder, options, one.list, tree, &counts)) {
      case NameCaseOutcome::Renamed:
      case NameCaseOutcome::NoFiles: break;
      default: failed = true; break;
    }
  }
  sink.EndRun();
  if (total == 0) {
    TellNoFiles(sink);
    failed = true;
  }
  if (ReportCutShort(parsed, work)) failed = true;
  if (!failed) TellRenamed(parsed);
  if (parsed.preview.stats) PrintStats(StatsKind::Renamed, counts, sink);
  return failed ? kExitFailed : kExitOk;
}

}  // namespace zormin::cli
