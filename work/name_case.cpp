#include "work/name_case.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "files/file_io.h"
#include "text/tag_scan.h"
#include "text/text_bytes.h"
#include "work/conversion_run.h"
#include "work/site_links.h"

namespace zormin {


namespace {

// Whether the folder has an entry named exactly `name` (the bytes, whatever
// the file system folds). `whole` tells whether the folder was read to its end.
bool HasEntry(int folderFd, const std::string& name, bool& whole) {
  bool found = false;
  const EntryReading reading = ForEachEntry(folderFd, [&](const dirent& entry, int) {
    found = name == entry.d_name;
    return !found;
  });
  whole = reading.opened && !reading.error;
  return found;
}

// Whether a rename of `from` to `newName` failed because the file system
// folds case and found the file itself under the new name, rather than
// because another file (or another link) bears that name. The same single
// inode under both names tells; where a file system numbers each name looked
// up anew (FUSE does), no entry of the folder bearing the new name exactly does.
bool FoundItself(int folderFd, const std::string& from, const std::string& newName) {
  struct stat a {}, b {};
  if (::fstatat(folderFd, from.c_str(), &a, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstatat(folderFd, newName.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return a.st_nlink == 1;
  bool whole = false;
  const bool found = HasEntry(folderFd, newName, whole);
  return whole && !found;
}

// The rename mark on a name of the folder; links and file systems without
// extended attributes take none.
bool SetRenameMark(int folderFd, const std::string& name, const std::string& value) {
  return ::lsetxattr(PathInFolder(folderFd, name).c_str(), kRenameMark, value.data(), value.size(), 0) == 0;
}
void RemoveRenameMark(int folderFd, const std::string& name) {
  (void)::lremovexattr(PathInFolder(folderFd, name).c_str(), kRenameMark);
}

// Why a file could not be renamed: the error, and the name of the file in
// the way where another one holds the name it needed. Empty: renamed.
struct RenameFailure {
  std::error_code error;
  std::string inTheWay;
  explicit operator bool() const { return static_cast<bool>(error); }
};

// Moves the file at `name` in the folder to its name in `mode` case. A name
// already in that case is left alone. Where the file system tells case apart
// this is one rename. Where it folds case, the rename to the new name finds
// the file itself: a plain rename is tried first, which changes the case in
// one step where the system does so (it may also do nothing, which the
// folder's entries tell). Otherwise the file goes through kRenameTempName:
// marked with its listed name first (where the file system keeps extended
// attributes), so that a run killed in between can be undone, and with the
// ending signals held back, so that no other end leaves it there. If the
// second step fails, the file goes back to `name`.
RenameFailure RenameEntry(int folderFd, const std::string& name, CaseMode mode) {
  if (!IsBareName(name)) return {Errno(EINVAL), {}};
  const std::string newName = MapNameCase(name, mode);
  if (newName == name) return {};
  // The file itself under the new name is asked for before the no-replace
  // rename, which could only be refused: after such a refusal a FAT file
  // system served through FUSE was seen to hang on the next rename there.
  if (!FoundItself(folderFd, name, newName)) {
    const std::error_code error = RenameNoReplace(folderFd, name, newName);
    if (!error) return {};
    if (error.value() != EEXIST) return {error, {}};
    if (!FoundItself(folderFd, name, newName)) return {error, newName};
  }
  bool whole = false;
  if (::renameat(folderFd, name.c_str(), folderFd, newName.c_str()) == 0 && HasEntry(folderFd, newName, whole)) {
    return {};
  }

  const std::string temp(kRenameTempName);
  const bool marked = SetRenameMark(folderFd, name, name);
  const auto unmark = [&](const std::string& at) {
    if (marked) RemoveRenameMark(folderFd, at);
  };
  SignalsHeld held;
  if (const std::error_code error = RenameNoReplace(folderFd, name, temp)) {
    unmark(name);
    return {error, error.value() == EEXIST ? temp : std::string()};
  }
  const std::error_code error = RenameNoReplace(folderFd, temp, newName);
  if (!error) {
    unmark(newName);
    return {};
  }
  if (!RenameNoReplace(folderFd, temp, name)) {
    unmark(name);
    return {error, error.value() == EEXIST ? newName : std::string()};
  }
  return {error, temp};  // the file waits under the temporary name
}

// What the start of a renaming found under kRenameTempName.
enum class Leftover { None, Restored, Left };
struct LeftoverFound {
  Leftover state = Leftover::None;
  std::error_code error;  // why a file Left could not go back
};

// Whether the folder's file system folds case: the name in other case finds
// the same file, or (where each lookup gets a number of its own, as through
// FUSE) finds a file that no entry of that exact name holds.
bool FoldsCase(int folderFd, const std::string& name, const struct stat& st) {
  struct stat other {};
  const std::string upper = MapNameCase(name, CaseMode::Upper);
  if (upper == name || ::fstatat(folderFd, upper.c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (other.st_dev == st.st_dev && other.st_ino == st.st_ino) return true;
  bool whole = false;
  return !HasEntry(folderFd, upper, whole) && whole;
}

// A file that a killed run left under kRenameTempName, marked with its
// listed name, goes back to that name. One that cannot is reported and
// stays: a marked one whose name is taken, and an unmarked one where the
// file system folds case and stores no marks, so that a renaming of ours
// may have left it and nothing tells which name it had. Elsewhere an
// unmarked file of that name is someone's file and none of our business.
LeftoverFound RestoreLeftover(int folderFd) {
  const std::string temp(kRenameTempName);
  struct stat st {};
  if (::fstatat(folderFd, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  char value[NAME_MAX + 1];
  const ssize_t size = ::lgetxattr(PathInFolder(folderFd, temp).c_str(), kRenameMark, value, sizeof value);
  if (size < 0) {
    const bool noMarks = errno == ENOTSUP || errno == ENOSYS;
    if (!noMarks || !FoldsCase(folderFd, temp, st)) return {};
    return {Leftover::Left, Errno(EEXIST)};
  }
  const std::string name(value, static_cast<std::size_t>(size));
  if (!IsBareName(name) || name == kRenameTempName) return {};
  if (const std::error_code error = RenameNoReplace(folderFd, temp, name)) return {Leftover::Left, error};
  RemoveRenameMark(folderFd, name);
  return {Leftover::Restored, {}};
}

// The entries of the list, as they stand.
std::vector<std::string> ListedNames(const FileList& list) {
  std::vector<std::string> names;
  for (std::size_t index = 0; index < list.Count(); ++index) names.push_back(list.Text(index));
  return names;
}

}  // namespace

std::string MapNameCase(std::string_view name, CaseMode mode) {
  std::string mapped(name);
  if (IsValidUtf8(name)) {
    for (char& c : mapped) c = MapAsciiCase(c, mode);
    return mapped;
  }
  MultibyteCursor cursor(Charset::ShiftJis);
  for (char& c : mapped) {
    if (!cursor.Consume(static_cast<unsigned char>(c))) c = MapAsciiCase(c, mode);
  }
  return mapped;
}

NameCaseOutcome ChangeNameCase(CaseMode mode, const OpenFolder& folder, const NameCaseOptions& options, FileList& list,
                               MessageSink& sink, RunCounts* counts) {
  RunCounts ignored;
  RunCounts& count = counts != nullptr ? *counts : ignored;
  sink.BeginFile({});
  if (folder.empty()) {
    sink.ShowMessage({MessageId::NoFolder, {}}, MessageButtons::Ok, MessageIcon::Error);
    return NameCaseOutcome::NoFolder;
  }
  const FolderLock lock = TakeFolder(folder, sink);
  if (folder.IsOpen() && !lock) return NameCaseOutcome::Busy;
  const int fd = folder.fd();
  const long selected = list.Selected();
  // A file hidden by a killed run is back in the list before the run starts;
  // one that cannot come back is reported, and the change is no success.
  const LeftoverFound found = folder.IsOpen() ? RestoreLeftover(fd) : LeftoverFound{};
  const Leftover leftover = found.state;
  if (leftover == Leftover::Restored && options.allFiles) {
    RefreshFileList(list, folder, options.fileType);
    list.Select(selected);
  }
  if (leftover == Leftover::Left) {
    sink.NoteCause(found.error, (folder.path() / std::string(kRenameTempName)).native());
    sink.ShowMessage({MessageId::RenameLeftover, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
  }
  if (list.Count() == 0) {
    sink.ShowMessage({MessageId::NoFiles, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
    return NameCaseOutcome::NoFiles;
  }

  // The links of the listed pages to the files renamed, asked about first.
  const std::vector<std::string> pages = ListedNames(list);
  LinksToRenamed links;
  bool updateLinks = false;
  if (options.askAboutLinks && folder.IsOpen()) {
    std::vector<std::string> names = pages;
    if (!options.allFiles) {
      names.clear();
      if (selected >= 0) names.push_back(list.Text(static_cast<std::size_t>(selected)));
    }
    links = FindLinksToRenamed(folder, names, mode, pages);
    updateLinks = links.references > 0 &&
                  sink.ShowMessage({MessageId::RenameBreaksLinks, std::to_string(links.references)},
                                   MessageButtons::YesNo, MessageIcon::Question) == MessageAnswer::Yes;
  }

  NameCaseOutcome outcome = leftover == Leftover::Left ? NameCaseOutcome::Failed : NameCaseOutcome::Renamed;
  const auto tellCause = [&](const RenameFailure& failure) {
    const std::error_code cause = !folder.IsOpen() && !failure.error ? folder.error() : failure.error;
    sink.NoteCause(cause, failure.inTheWay.empty() ? std::string() : (folder.path() / failure.inTheWay).native());
  };
  if (!options.allFiles) {
    const std::string name = selected >= 0 ? list.Text(static_cast<std::size_t>(selected)) : std::string();
    if (name.empty()) {
      sink.ShowMessage({MessageId::NothingSelected, {}}, MessageButtons::Ok, MessageIcon::Exclamation);
      outcome = NameCaseOutcome::NothingSelected;
    } else {
      sink.BeginFile(name);
      ++count.lookedAt;
      if (const RenameFailure failure = RenameEntry(fd, name, mode)) {
        tellCause(failure);
        sink.ShowMessage({MessageId::RenameFailed, name}, MessageButtons::Ok, MessageIcon::Exclamation);
        outcome = NameCaseOutcome::Failed;
      } else if (MapNameCase(name, mode) != name) {
        ++count.changed;
      }
    }
  } else {
    // The count is read on every pass: the list is the window's.
    for (std::size_t index = 0; index < list.Count(); ++index) {
      const std::string name = list.Text(index);
      if (!sink.ContinueRun(index, list.Count(), name)) {
        outcome = NameCaseOutcome::Cancelled;
        break;
      }
      sink.BeginFile(name);
      // The file reported above stays where it is until its user decides.
      if (leftover == Leftover::Left && name == kRenameTempName) continue;
      ++count.lookedAt;
      const RenameFailure failure = RenameEntry(fd, name, mode);
      if (!failure) {
        if (MapNameCase(name, mode) != name) ++count.changed;
        continue;
      }
      outcome = NameCaseOutcome::Failed;
      tellCause(failure);
      if (sink.ShowMessage({MessageId::RenameFailedStop, name}, MessageButtons::YesNo, MessageIcon::Exclamation) ==
          MessageAnswer::Yes) {
        outcome = NameCaseOutcome::Stopped;
        break;
      }
    }
  }

  // Whatever part of the renaming was done, the links to the files that
  // were renamed follow them.
  if (updateLinks && UpdateLinksToRenamed(folder, links, pages, sink).failed && outcome == NameCaseOutcome::Renamed) {
    outcome = NameCaseOutcome::Failed;
  }

  RefreshFileList(list, folder, options.fileType);
  list.Select(selected);
  return outcome;
}

}  // namespace zormin
