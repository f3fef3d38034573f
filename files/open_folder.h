#pragma once
// A folder the user named, opened once. Everything done in it goes through
// its descriptor: a name in it is looked up relative to the descriptor and
// never through a link, so that whoever else may write the folder cannot
// send a conversion or a renaming somewhere else by swapping a name for a
// symbolic link, or the folder itself for another one, half way through.

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "files/file_io.h"

namespace zormin {

// Failures of the program's own, beside the system's errors.
enum class FolderError {
  SymbolicLink = 1,  // the name is a symbolic link, which is not written through
  NotRegularFile,    // a FIFO, a device, a socket or a folder where a file was wanted
  FileChanged,       // the name no longer names the file that was read
  Busy,              // another run holds the folder
  NotAName,          // a name with a slash, ".", ".." or nothing
  Edited,            // the file was changed (written, its mode or ACL) while it was converted
  ForeignLink,       // a symbolic link of another user on the way, not followed
};
const std::error_category& FolderErrorCategory();
inline std::error_code MakeError(FolderError e) { return {static_cast<int>(e), FolderErrorCategory()}; }

class FolderLock;

class OpenFolder {
 public:
  OpenFolder() = default;  // no folder named yet
  OpenFolder(OpenFolder&&) = default;
  OpenFolder& operator=(OpenFolder&&) = default;

  // Opens the folder at `path`, one part at a time (WalkPath): the path may
  // pass through symbolic links of the user's own or of root's, never through
  // another user's. A folder that cannot be opened is kept with its error,
  // so that what uses it can say why it failed.
  static OpenFolder Open(std::filesystem::path path);

  // Opens the folder `name` inside this one, never through a symbolic link,
  // creating it first (one level) when `create` is set. `name` may have
  // several parts ("out/html"): each is opened in the one before; none may be
  // "..", and it may not start with a slash.
  OpenFolder OpenSub(std::string_view name, bool create) const;

  // The same opened folder on a descriptor of its own, to be held after
  // this one is closed. Not open (with the error) when no descriptor can be had.
  OpenFolder Duplicate() const;

  // Whether a folder was named at all.
  bool empty() const { return m_path.empty(); }
  bool IsOpen() const { return static_cast<bool>(m_fd); }
  int fd() const { return m_fd.get(); }
  // The folder as it was named; for messages, never to look anything up.
  const std::filesystem::path& path() const { return m_path; }
  // Why the folder is not open.
  const std::error_code& error() const { return m_error; }

  // The folder's own status (owner, device).
  bool Stat(struct stat& st) const { return ::fstat(m_fd.get(), &st) == 0; }

  // Takes the folder for one run: an exclusive lock that another process's
  // run on the same folder cannot also take. Not held: `error` says why
  // (FolderError::Busy when another run has it).
  FolderLock Lock() const;

 private:
  std::filesystem::path m_path;
  UniqueFd m_fd;
  std::error_code m_error;
};

// An exclusive lock on a folder, held until destroyed. It sits on a
// descriptor of its own, so that two runs in one process exclude each other
// as well as two processes do.
class FolderLock {
 public:
  FolderLock() = default;
  explicit operator bool() const { return static_cast<bool>(m_fd); }
  const std::error_code& error() const { return m_error; }

 private:
  friend class OpenFolder;
  UniqueFd m_fd;
  std::error_code m_error;
};

// Whether `name` is one name inside a folder: no slash, not "." or "..", not empty.
bool IsBareName(std::string_view name);

// A path that reaches `name` in the folder `folderFd` through the process's
// own descriptor table, for the calls that take no descriptor (the
// extended-attribute calls on a name). The folder is the one held; `name`
// is looked up in it like any other name.
std::string PathInFolder(int folderFd, std::string_view name);

// How a reading of a folder's entries went: whether the folder could be
// opened for it, and the error that kept it from opening or cut it short.
struct EntryReading {
  bool opened = false;
  std::error_code error;
};

// Reads the entries of the folder `folderFd` through a descriptor of its own,
// so that the held one keeps its place, and calls `visit` with each entry and
// the reading's descriptor until it returns false or the entries end.
EntryReading ForEachEntry(int folderFd, const std::function<bool(const dirent&, int readFd)>& visit);

// Whether a symbolic link may be followed: it belongs to the process's user,
// or to root. A link that another user owns is never followed, not even in
// that user's own folder: it could send our writes to any file of ours.
bool MayFollowLink(const struct stat& link);

// A path looked up part by part: the folder that holds its last part,
// opened for reading, and that part's name; or why it could not be.
struct WalkedPath {
  UniqueFd folder;
  std::string last;
  std::error_code error;
};

// Looks up `path` (relative to the folder `startFd`, or AT_FDCWD, unless it
// is absolute) one part at a time, each opened in the folder before it with
// O_NOFOLLOW. A symbolic link on the way is followed only where it may be
// (MayFollowLink): its target is read and looked up the same way. `last` is
// empty where the path names a folder by itself ("/", ".", ".."). With
// `followLast` a last part that is a link is followed too; a last part that
// does not exist is no failure. The error FolderError::ForeignLink is a link
// that may not be followed.
WalkedPath WalkPath(int startFd, const std::filesystem::path& path, bool followLast);

}  // namespace zormin
