#pragma once
// Small POSIX file helpers: descriptors that close themselves, whole reads and
// writes that retry on interruption, and a file replaced only once its new
// content is complete.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "messages/message.h"

namespace zormin {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void Reset();
  // Closes and tells whether the close succeeded (a delayed write error shows here).
  bool Close();

 private:
  int m_fd = -1;
};

// An error of the system, from its errno value.
inline std::error_code Errno(int error) { return {error, std::generic_category()}; }

// What a read of many bytes came to: the count read, and the error that
// stopped it (none: the count asked for, or the end of the file, came).
struct ReadCount {
  std::size_t count = 0;
  std::error_code error;
};

// read(2) until `size` bytes, the end of the file or an error.
ReadCount ReadAll(int fd, char* data, std::size_t size);

// write(2) all of it: the error that stopped it, or none.
std::error_code WriteAll(int fd, const char* data, std::size_t size);

// Whether the process may change the open file `fd` with status `st`: it has
// a write permission bit and the system grants write access. As root every
// write is allowed, so the bits are looked at too.
bool IsWritableFile(int fd, const struct stat& st);

// The file a replacement takes the place of: `name` in the folder `folderFd`.
// `exists` and `st` say what the name held when it was looked up (not
// following a link); the replacement takes the name only while it still
// holds that file, or still nothing.
struct ReplaceTarget {
  int folderFd = -1;
  std::string name;
  bool exists = false;
  struct stat st {};
  // The file the new content was made from (the replaced file itself, or
  // the original of a copy), open as it was read, and its status then; or
  // -1. Right before the rename its size, times and mode are looked at once
  // more through it: a file written to, truncated, or given another mode or
  // ACL since it was read is not replaced (FolderError::Edited), so that no
  // edit made meanwhile is undone.
  int readFd = -1;
  struct stat readSt {};
  // Set by ResolveReplaceTarget: the file's path and its folder, held here.
  std::filesystem::path path;
  std::shared_ptr<UniqueFd> ownFolder;
};

// For a file named by a path of its own (not in a folder the user chose),
// relative to the folder `startFd` (or AT_FDCWD) unless absolute: the file
// whose content a write to `path` changes, `path` itself or what its
// symbolic links lead to (each part looked up on its own, and a link
// followed only where it may be: WalkPath), with its folder opened. The file
// need not exist. Returns why it cannot be reached, or nothing.
std::error_code ResolveReplaceTarget(int startFd, const std::filesystem::path& path, ReplaceTarget& target);
// Whether the process may change the file `name` of `folderFd` (not
// followed if a link), with status `st`: as IsWritableFile.
bool IsWritableFile(int folderFd, const std::string& name, const struct stat& st);

// Renames `from` to `to` in the folder `folderFd` unless something named
// `to` exists already: never replaces a file. On a file system that cannot
// refuse to replace in the rename itself, the file is linked under the new
// name and the old name is removed; where there are no links either, the new
// name is looked up first. A symbolic link is renamed itself. Returns why
// the file could not be renamed (EEXIST: the new name is taken), or nothing.
std::error_code RenameNoReplace(int folderFd, const std::string& from, const std::string& to);

namespace detail {
// The fallback of RenameNoReplace, on its own so it can be tried anywhere.
std::error_code RenameByLink(int folderFd, const std::string& from, const std::string& to);
}  // namespace detail

// The extended attribute that marks a temporary file as ours, so that one
// left behind by a crash can be told from a user's file of the same name.
inline constexpr const char* kTempFileMark = "user.zormin.temp";

// Whether `name` in the folder `folderFd` (not followed if a link) bears the
// extended attribute `attribute`.
bool HasMark(int folderFd, std::string_view name, const char* attribute);
inline bool IsMarkedTempFile(int folderFd, std::string_view name) { return HasMark(folderFd, name, kTempFileMark); }

// Holds back the signals that end a program from the terminal or by request
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) for the life of the object, so that a
// few steps that belong together are done before the program ends.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t m_old;
};

// New content for a file, written to a temporary file beside it and renamed
// over it only when every write and the close succeeded. Until Commit
// succeeds the old file stays as it was; the destructor drops an uncommitted
// temporary file.
//
// The temporary file is unnamed while it is written (O_TMPFILE) and gets the
// temporary name only for the moment between being linked and being renamed
// over the target, so a crash leaves nothing behind. A file system without
// unnamed files gets a named one, created anew with no access for others.
// Either way the file bears kTempFileMark where the file system stores
// extended attributes: a marked leftover is removed by the next Create, any
// other file of that name is left alone and makes Create fail.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { Abort(); }

  // Creates the temporary file for `target`, named `tempName` in its folder.
  // Its permissions: a replaced file's exactly, owner and group included
  // (set in Commit); a copy of `copyOf`, that file's permission bits less the
  // umask, as cp gives them; otherwise a new file's default.
  // `clearWay` false: the caller has made sure that the name is clear
  // (ClearTempName) in this run; `unnamedOnly`: where the file system has no
  // unnamed files, fail with EOPNOTSUPP rather than take the name.
  bool Create(const ReplaceTarget& target, std::string_view tempName, const struct stat* copyOf = nullptr,
              bool clearWay = true, bool unnamedOnly = false);
  int fd() const { return m_fd.get(); }
  // Gives the new file the extended attributes of the file it replaces,
  // open as `original`: its ACL, security labels and user attributes, all
  // that the process can read (our own marks aside). One that cannot be set
  // abandons the replacement, as a mode that cannot be set does.
  bool CopyAttributes(int original);
  // Gives the file its permissions, closes it and renames it over the target,
  // if the target's name still holds the file it held when looked up
  // (FolderError::FileChanged otherwise); then the mark goes. Permissions
  // that cannot be set exactly abandon the replacement: the target stays as
  // it was and the temporary file goes.
  //
  // How the rename is made to survive a power cut: Flush (the default) syncs
  // the file's data before it is linked and renamed (unless FlushData did),
  // and the folder after; FlushData syncs the data and leaves the folder to
  // the caller, who syncs it once for many files; None leaves both to the
  // system. A folder whose sync fails after the rename leaves the file
  // replaced but not surely on the disk: Commit fails, and renamed() says so.
  // `signalsHeld`: the caller holds the signals that end the program
  // (SignalsHeld) over this call; otherwise the call holds them itself.
  enum class Sync { Flush, FlushData, None };
  bool Commit(Sync sync = Sync::Flush, bool signalsHeld = false);
  void Abort();

  // Starts writing the data to the disk without waiting for it, so that the
  // sync before the rename finds most of the work done. Once is enough: a
  // second call does nothing.
  void StartWriteBack();
  // Syncs the data now (on a thread that may wait for the disk), so that
  // Commit need not; false when the sync failed, which fails the Commit.
  bool FlushData();
  // Whether Commit gave the file its name (it may still have failed to sync
  // the folder after).
  bool renamed() const { return m_renamed; }
  // Whether the file is still unnamed: many such files can wait in one
  // folder, where only one named temporary file fits.
  bool unnamed() const { return m_unnamed; }
  const ReplaceTarget& target() const { return m_target; }

  // Why Create or Commit failed, and the file in the way when a file that is
  // not ours bears the temporary name.
  const std::error_code& error() const { return m_error; }
  const std::string& inTheWay() const { return m_inTheWay; }

 private:
  // Keeps `error` as why the replacement failed and drops the temporary
  // file; false, for the caller to return.
  bool Abandon(int error);
  bool SetOwnerAndMode();
  std::error_code Link();

  std::error_code CheckTarget() const;

  ReplaceTarget m_target;
  std::string m_tempName;
  UniqueFd m_fd;
  bool m_unnamed = false;  // O_TMPFILE: nothing to remove until it is linked
  bool m_pending = false;  // a file under m_tempPath is ours to remove
  bool m_keepOwnerAndMode = false;
  bool m_writeBackStarted = false;
  bool m_dataFlushed = false;
  bool m_renamed = false;
  std::error_code m_error;
  std::string m_inTheWay;  // the folder's path is the caller's to add
};

// Clears the way for a temporary file named `name` in `folderFd`: a leftover
// of ours (kTempFileMark) goes, a file of anyone else stays. The error when
// the way is not clear (EEXIST: a file of someone else), or none. The caller
// holds the folder's lock, so no run of ours is writing that file.
std::error_code ClearTempName(int folderFd, const std::string& name);

// Removes the temporary file of a replacement under way, if there is one.
// Safe to call from a signal handler: a program stopped by a signal leaves no
// temporary file behind (one left behind would block the next conversion).
void RemovePendingTempFile();

}  // namespace zormin
