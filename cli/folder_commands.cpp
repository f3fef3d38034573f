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
#include "cli/preview.h"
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

// The folder a message about `relative` names: the folder as given for the
// top, else its path from there.
std::string Shown(const FolderArgs& args, const std::string& relative) {
  return relative.empty() ? *args.folder : relative;
}

// The names of a folder's list the command works on: all, or the selected one.
std::vector<std::string> Targets(const FolderArgs& args, const FolderWork& one) {
  if (args.all) return one.list.names();
  const long selected = one.list.Selected();
  if (selected < 0) return {};
  return {one.list.Text(static_cast<std::size_t>(selected))};
}

// The folders a command works in, each with its list, one at a time: the
// folder named, or every folder of its tree (--recursive, TreeWork) as the
// walk reaches it, listed then and let go once it is done. A folder that
// cannot be opened or read is said at once, with its path from the top; one
// read in part is said after the work (ReportCutShort).
class WorkFolders {
 public:
  // `skip`: the name of the folders not gone into (the copies' subfolder).
  WorkFolders(const FolderArgs& args, std::string skip) : m_args(args), m_skip(std::move(skip)) {}

  // Opens FOLDER, and lists it (without --recursive) or surveys its tree;
  // false, after saying why, when there is nothing to work on.
  bool Open() {
    m_top = OpenFolder::Open(*m_args.folder);
    if (!m_args.recursive) {
      m_one.folder = &m_top;
      return MakeList(m_args, m_top, m_one.list, m_one.read);
    }
    if (!m_top.IsOpen()) {
      ReportFolder(*m_args.folder, "", m_top.error());
      return false;
    }
    m_tree.emplace(m_top, m_args.fileType, m_skip, [this](const std::string& relative, const std::error_code& error) {
      ReportFolder(Shown(m_args, relative), "", error);
    });
    m_tree->Survey();
    return true;
  }

  // The folder named, without --recursive.
  FolderWork& Single() { return m_one; }

  // The files the command works on, in the folder or in the whole tree.
  std::size_t Total() const { return m_tree ? m_tree->Total() : Targets(m_args, m_one).size(); }

  // Hands each folder with its list to `visit`, in the order of the walk,
  // until it returns false.
  void ForEach(const std::function<bool(FolderWork&)>& visit) {
    if (m_tree) {
      m_tree->ForEach(visit);
    } else {
      visit(m_one);
    }
  }

  // Some folder of the tree could not be opened or read (said already).
  bool failed() const { return m_tree && m_tree->failed(); }

  // Whether some folder worked in so far was read in part.
  bool AnyCutShort() const {
    return (m_tree && !m_tree->cutShort().empty()) || m_one.read.status == ListStatus::CutShort;
  }

  // Says which folders were read in part: true when some was.
  bool ReportCutShort() const {
    if (m_one.read.status == ListStatus::CutShort) {
      ReportFolder(*m_args.folder, LocalText(MessageId::FolderNotReadCompletely), m_one.read.error);
    }
    if (m_tree) {
      for (const auto& [relative, error] : m_tree->cutShort()) {
        ReportFolder(Shown(m_args, relative), LocalText(MessageId::FolderNotReadCompletely), error);
      }
    }
    return AnyCutShort();
  }

 private:
  const FolderArgs& m_args;
  std::string m_skip;
  OpenFolder m_top;
  FolderWork m_one;  // without --recursive
  std::optional<TreeWork> m_tree;
};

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

// "no files" for a whole tree (or a folder) that listed none.
void TellNoFiles(ConsoleSink& sink) {
  sink.BeginFile({});
  sink.ShowMessage({MessageId::NoFiles, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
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
  if (parsed.preview.dryRun) return PreviewNames(parsed, folders, sink);
  RunCounts counts;
  if (!parsed.recursive) {
    FolderWork& one = folders.Single();
    const bool renamed =
        ChangeNameCase(*parsed.mode, *one.folder, options, one.list, sink, &counts) == NameCaseOutcome::Renamed;
    sink.EndRun();
    const int status = FinalStatus(parsed, one.read, renamed);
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
  if (!failed) TellRenamed(parsed);
  if (parsed.preview.stats) PrintStats(StatsKind::Renamed, counts, sink);
  return failed ? kExitFailed : kExitOk;
}

}  // namespace zormin::cli
