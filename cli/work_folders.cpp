#include "cli/work_folders.h"

#include <sys/stat.h>

#include <filesystem>

#include "cli/messages.h"

namespace zormin::cli {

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


// "no files" for a whole tree (or a folder) that listed none.
void TellNoFiles(ConsoleSink& sink) {
  sink.BeginFile({});
  sink.ShowMessage({MessageId::NoFiles, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
}

}  // namespace zormin::cli
