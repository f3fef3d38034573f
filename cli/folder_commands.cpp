// zormin-cli list, run and names: the window's commands on a folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/links_command.h"
#include "cli/preview.h"
#include "cli/work_folders.h"
#include "files/file_io.h"
#include "files/folder_name.h"
#include "files/open_folder.h"
#include "messages/message_texts.h"
#include "work/conversion_run.h"
#include "work/file_list.h"
#include "work/name_case.h"
#include "work/tree_work.h"

namespace zormin::cli {

namespace {

// The files of a batch of folders converted side by side (ConvertFolders).
constexpr std::size_t kBatchFiles = 256;

// The folders of such a batch: each holds three descriptors (the folder, its
// lock, its subfolder for copies), and the batch takes a sixteenth of those
// the process may have.
std::size_t BatchFolders() {
  struct rlimit limit {};
  const rlim_t allowed = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  return static_cast<std::size_t>(std::clamp<rlim_t>(allowed / 16, 1, 64));
}

// --check, --diff or --dry-run of run: every file converted in memory.
int PreviewRun(const FolderArgs& args, WorkFolders& folders, ConsoleSink& sink) {
  const ConvertOptions options = FileOptions(args);
  PreviewPrinter printer(args.preview, sink);
  TreeSink tree(sink, folders.Total());
  std::size_t total = 0;
  // The files of a few folders at a time are looked at side by side, and
  // told of in order; each folder is held by a descriptor of its own
  // meanwhile (`own`), or else looked at before the walk moves on.
  struct Waiting {
    std::string relative;
    OpenFolder own;
    const OpenFolder* walked = nullptr;  // the walk's, while `own` is not open
    std::vector<std::string> names;
    const OpenFolder* folder() const { return own.IsOpen() ? &own : walked; }
  };
  std::vector<Waiting> batch;
  std::size_t batchFiles = 0;
  const std::size_t batchFolders = BatchFolders();
  const auto lookAtBatch = [&] {
    std::vector<ListPreview::File> files;
    for (const Waiting& waiting : batch) {
      for (const std::string& name : waiting.names) files.push_back({waiting.folder(), name});
    }
    ListPreview previews(std::move(files), *args.mode, options, args.preview.diff, args.jobs);
    std::size_t next = 0;
    for (const Waiting& waiting : batch) {
      const std::vector<std::string>& names = waiting.names;
      tree.Enter(waiting.relative, names.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (args.all) tree.ContinueRun(i, names.size(), names[i]);
        tree.BeginFile(names[i]);
        FilePreview found;
        if (previews.Take(next++, tree, found) != ConvertResult::Converted) {
          printer.Failed();
          continue;
        }
        const std::string copy = args.subFolder ? waiting.relative + *args.subFolder + "/" + names[i] : std::string();
        printer.File(waiting.relative + names[i], found, copy);
      }
    }
    batch.clear();
    batchFiles = 0;
  };
  folders.ForEach([&](FolderWork& one) {
    Waiting waiting{one.relative, one.folder->Duplicate(), nullptr, Targets(args, one)};
    total += waiting.names.size();
    if (!waiting.own.IsOpen() && !batch.empty()) {
      // The descriptors the batch holds may be what is missing.
      lookAtBatch();
      waiting.own = one.folder->Duplicate();
    }
    waiting.walked = one.folder;
    batchFiles += waiting.names.size();
    batch.push_back(std::move(waiting));
    if (!batch.back().own.IsOpen() || batch.size() >= batchFolders || batchFiles >= kBatchFiles) lookAtBatch();
    return true;
  });
  if (!batch.empty()) lookAtBatch();
  sink.EndRun();
  bool failed = folders.failed();
  if (total == 0) {
    TellNoFiles(sink);
    failed = true;
  }
  if (folders.ReportCutShort()) failed = true;
  if (args.preview.PrintsStats(args.quiet)) PrintStats(StatsKind::WouldConvert, printer.counts(), sink);
  return failed ? kExitFailed : printer.Status();
}

// --dry-run of names: the new name of each file.
int PreviewNames(const FolderArgs& args, WorkFolders& folders, ConsoleSink& sink) {
  PreviewPrinter printer(args.preview, sink);
  std::size_t total = 0;
  folders.ForEach([&](FolderWork& one) {
    for (const std::string& name : Targets(args, one)) {
      ++total;
      printer.Rename(one.relative + name, one.relative + MapNameCase(name, *args.mode));
    }
    return true;
  });
  bool failed = folders.failed();
  if (total == 0) {
    TellNoFiles(sink);
    failed = true;
  }
  if (folders.ReportCutShort()) failed = true;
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
  WorkFolders folders(parsed, {});
  if (!folders.Open()) return kExitFailed;
  // With --null each name goes out as it is, ended by a NUL, which no name
  // holds. The names of a tree go out a few folders at a time.
  constexpr std::size_t kListBuffer = 64 * 1024;
  std::string out;
  bool listed = false;
  bool writeFailed = false;
  const auto write = [&] {
    if (const std::error_code error = WriteAll(STDOUT_FILENO, out.data(), out.size())) {
      Say({}, _("cannot write the list"), error.message());
      writeFailed = true;
    }
    out.clear();
    return !writeFailed;
  };
  folders.ForEach([&](FolderWork& one) {
    for (const std::string& name : one.list.names()) {
      const std::string path = one.relative + name;
      out.append(parsed.null ? path : ShowListedName(path));
      out.push_back(parsed.null ? '\0' : '\n');
      listed = true;
    }
    return out.size() < kListBuffer || write();
  });
  if (writeFailed || !write()) return kExitFailed;
  bool failed = folders.failed();
  if (folders.ReportCutShort()) failed = true;
  // An empty list is no failure, but on a terminal silence would hide a
  // wrong --type; a script reading the list hears nothing more.
  if (!listed && !failed && ::isatty(STDERR_FILENO) != 0) {
    std::string shown = ShowName(*parsed.folder);
    if (!shown.ends_with('/')) shown.push_back('/');
    Say({}, FillIn(_("no %s files in %s (use --type)"), {parsed.fileType, shown}));
  }
  return failed ? kExitFailed : kExitOk;
}

int RunRun(const CommandArgs& parsed) {
  if (!CheckWords(parsed, "run", true)) return kExitUsage;
  // The copies' folder of each level is no folder of the user's to convert.
  WorkFolders folders(parsed, parsed.subFolder.value_or(std::string()));
  if (!folders.Open()) return kExitFailed;
  ConversionOptions options;
  options.fileType = parsed.fileType;
  options.mode = *parsed.mode;
  options.allFiles = parsed.all;
  options.file = FileOptions(parsed);
  options.jobs = parsed.jobs;
  // --yes confirms a run over every file of type "*.*".
  ConsoleSink sink(parsed.yes ? std::optional(MessageAnswer::Yes) : std::nullopt, parsed.quiet);
  sink.NameTheList(parsed.fileType, *parsed.folder);
  // A look at the work asks nothing, takes no lock and makes no subfolder.
  if (parsed.preview.WritesNothing()) return PreviewRun(parsed, folders, sink);
  RunCounts counts;

  if (!parsed.recursive) {
    FolderWork& one = folders.Single();
    if (folders.AnyCutShort()) sink.DropClosingMessage();
    // A subfolder that cannot be made is said once, before any file is tried;
    // one made here for a run that then does nothing goes again.
    bool madeSubFolder = false;
    if (parsed.subFolder) {
      sink.NameTheSubFolder(ShowName((std::filesystem::path(*parsed.folder) / options.file.subFolder).native()));
      if (!one.list.names().empty() && !MakeSubFolder(*one.folder, options.file.subFolder, madeSubFolder, sink)) {
        return kExitFailed;
      }
    }
    const bool converted = StartConversion(*one.folder, options, one.list, sink, &counts) == ConversionOutcome::Converted;
    if (madeSubFolder) ::unlinkat(one.folder->fd(), options.file.subFolder.c_str(), AT_REMOVEDIR);  // only if nothing went into it
    sink.EndRun();
    const int status = FinalStatus(parsed, one.read, converted);
    if (parsed.preview.stats) PrintStats(StatsKind::Converted, counts, sink);
    return status;
  }

  // Every folder of the tree as the top one: its own lock, its own temporary
  // file, its own subfolder for the copies.
  if (parsed.subFolder) {
    sink.NameTheSubFolder(ShowName((std::filesystem::path(*parsed.folder) / "**" / options.file.subFolder).native()));
  }
  TreeSink tree(sink, folders.Total());
  // The folders' syncs are made together, a batch at a time and at the end.
  FolderSyncs syncs(sink);
  if (options.file.sync) options.folderSyncs = &syncs;
  std::size_t total = 0;
  bool failed = false;
  const auto tally = [&](ConversionOutcome outcome) {
    if (outcome != ConversionOutcome::Converted && outcome != ConversionOutcome::NoFiles) failed = true;
  };
  // Folders are converted a few at a time, their files side by side, each
  // held by a descriptor of its own meanwhile: as many folders as a share
  // of the descriptors allows, and up to a few hundred files.
  struct Waiting {
    std::string relative;
    OpenFolder folder;
    VectorFileList list;
  };
  std::vector<Waiting> batch;
  std::size_t batchFiles = 0;
  const std::size_t batchFolders = BatchFolders();
  const auto convertBatch = [&] {
    std::vector<RunFolder> run;
    for (Waiting& waiting : batch) run.push_back({&waiting.folder, &waiting.list});
    ConvertFolders(run, options, tree, [&](std::size_t i) {
      tree.Enter(batch[i].relative, batch[i].list.Count());
      syncs.ShowNamesAfter(batch[i].relative);
    }, &counts);
    for (const RunFolder& one : run) tally(one.outcome);
    batch.clear();
    batchFiles = 0;
    return !tree.stopped();
  };
  // Until a run over "*.*" is confirmed (by the first folder's run, which
  // asks), each folder is converted on its own.
  bool confirmed = !options.allFiles || options.fileType != "*.*";
  folders.ForEach([&](FolderWork& one) {
    total += one.list.Count();
    OpenFolder held = confirmed ? one.folder->Duplicate() : OpenFolder();
    if (!held.IsOpen() && !batch.empty()) {
      // The descriptors the batch holds may be what is missing.
      if (!convertBatch()) return false;
      held = one.folder->Duplicate();
    }
    if (!held.IsOpen()) {
      tree.Enter(one.relative, one.list.Count());
      syncs.ShowNamesAfter(one.relative);
      const ConversionOutcome outcome = StartConversion(*one.folder, options, one.list, tree, &counts);
      tally(outcome);
      confirmed = confirmed || outcome != ConversionOutcome::Busy;
      return !tree.stopped();
    }
    batchFiles += one.list.Count();
    batch.push_back({one.relative, std::move(held), std::move(one.list)});
    if (batch.size() < batchFolders && batchFiles < kBatchFiles) return true;
    return convertBatch();
  });
  if (!batch.empty()) convertBatch();
  if (!syncs.Sync()) failed = true;
  counts.changed -= syncs.lostChanges();
  if (folders.failed()) failed = true;
  sink.EndRun();
  if (total == 0 && !tree.stopped()) {
    TellNoFiles(sink);
    failed = true;
  }
  if (!failed && total > 0) {
    // A folder read in part leaves the closing message unsaid.
    if (folders.AnyCutShort()) sink.DropClosingMessage();
    sink.BeginFile({});
    const bool lower = options.mode == CaseMode::Lower;
    sink.ShowMessage({lower ? MessageId::AllConvertedLower : MessageId::AllConvertedUpper, {}}, MessageButtons::Ok,
                     MessageIcon::Exclamation);
  }
  if (folders.ReportCutShort()) failed = true;
  if (parsed.preview.stats) PrintStats(StatsKind::Converted, counts, sink);
  return failed ? kExitFailed : kExitOk;
}

int RunNames(const CommandArgs& parsed) {
  if (!CheckWords(parsed, "names", true)) return kExitUsage;
  WorkFolders folders(parsed, {});
  if (!folders.Open()) return kExitFailed;
  NameCaseOptions options;
  options.fileType = parsed.fileType;
  options.allFiles = parsed.all;
  // The only question asks whether to stop after a failed rename: --yes goes on.
  ConsoleSink sink(parsed.yes ? std::optional(MessageAnswer::No) : std::nullopt, parsed.quiet);
  sink.NameTheList(parsed.fileType, *parsed.folder);
  // The links of the pages to the files renamed: counted first, rewritten
  // after the renaming (--update-links).
  NameLinks links;
  links.Plan(parsed, folders);
  links.Tell(parsed);
  if (parsed.preview.dryRun) {
    const int status = PreviewNames(parsed, folders, sink);
    if (parsed.updateLinks) links.Preview(parsed, folders, sink);
    return status;
  }
  if (parsed.preview.diff) return links.Diff(parsed, folders) ? kExitOk : kExitFailed;
  RunCounts counts;
  if (!parsed.recursive) {
    FolderWork& one = folders.Single();
    const bool renamed =
        ChangeNameCase(*parsed.mode, *one.folder, options, one.list, sink, &counts) == NameCaseOutcome::Renamed;
    sink.EndRun();
    int status = FinalStatus(parsed, one.read, renamed);
    if (parsed.updateLinks && !links.Rewrite(parsed, folders, sink)) status = kExitFailed;
    if (status == kExitOk) TellRenamed(parsed);
    if (parsed.preview.stats) PrintStats(StatsKind::Renamed, counts, sink);
    return status;
  }
  TreeSink tree(sink, folders.Total());
  std::size_t total = 0;
  bool failed = false;
  folders.ForEach([&](FolderWork& one) {
    total += Targets(parsed, one).size();
    tree.Enter(one.relative, one.list.Count());  // counted before the renaming lists the folder again
    switch (ChangeNameCase(*parsed.mode, *one.folder, options, one.list, tree, &counts)) {
      case NameCaseOutcome::Renamed:
      case NameCaseOutcome::NoFiles: break;
      default: failed = true; break;
    }
    return !tree.stopped();
  });
  if (folders.failed()) failed = true;
  sink.EndRun();
  if (total == 0) {
    TellNoFiles(sink);
    failed = true;
  }
  if (folders.ReportCutShort()) failed = true;
  if (parsed.updateLinks && !links.Rewrite(parsed, folders, sink)) failed = true;
  if (!failed) TellRenamed(parsed);
  if (parsed.preview.stats) PrintStats(StatsKind::Renamed, counts, sink);
  return failed ? kExitFailed : kExitOk;
}

}  // namespace zormin::cli
