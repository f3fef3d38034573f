#include "files/file_io.h"
#include "files/open_folder.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

namespace zormin {

namespace fs = std::filesystem;

namespace {
// The temporary file being written, for RemovePendingTempFile: its folder's
// descriptor and its name. g_pendingFolder is -1 when none is.
char g_pendingName[256];
volatile sig_atomic_t g_pendingFolder = -1;

void SetPendingTemp(int folderFd, const std::string& name) {
  g_pendingFolder = -1;
  if (name.size() >= sizeof g_pendingName) return;
  std::memcpy(g_pendingName, name.c_str(), name.size() + 1);
  g_pendingFolder = folderFd;
}
}  // namespace

void RemovePendingTempFile() {
  const int folder = g_pendingFolder;
  if (folder >= 0) ::unlinkat(folder, g_pendingName, 0);
  g_pendingFolder = -1;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Reset();
    m_fd = other.Release();
  }
  return *this;
}

void UniqueFd::Reset() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool UniqueFd::Close() {
  if (m_fd < 0) return true;
  const int rc = ::close(Release());
  // After EINTR the descriptor is gone on Linux; the write may not be whole.
  return rc == 0;
}

ReadCount ReadAll(int fd, char* data, std::size_t size) {
  ReadCount read;
  while (read.count < size) {
    const ssize_t n = ::read(fd, data + read.count, size - read.count);
    if (n < 0) {
      if (errno == EINTR) continue;
      read.error = Errno(errno);
      break;
    }
    if (n == 0) break;
    read.count += static_cast<std::size_t>(n);
  }
  return read;
}

std::error_code WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Errno(errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

bool IsWritableFile(int fd, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  // The open file itself, not whatever its name holds by now. A read-only
  // file system is the folder's matter, not the file's.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::access(self.c_str(), W_OK) == 0 || errno == EROFS || errno == ENOENT;
}

bool IsWritableFile(int folderFd, const std::string& name, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 || errno == EROFS;
}

std::error_code ResolveReplaceTarget(int startFd, const std::filesystem::path& path, ReplaceTarget& target) {
  target = ReplaceTarget{};
  target.path = path;
  WalkedPath walked = WalkPath(startFd, path, true);
  if (walked.error) return walked.error;
  if (walked.last.empty()) return Errno(EISDIR);  // a folder, not a file
  target.name = std::move(walked.last);
  target.ownFolder = std::make_shared<UniqueFd>(std::move(walked.folder));
  target.folderFd = target.ownFolder->get();
  if (::fstatat(target.folderFd, target.name.c_str(), &target.st, AT_SYMLINK_NOFOLLOW) == 0) {
    target.exists = true;
  } else if (errno != ENOENT) {
    return Errno(errno);
  }
  return {};
}

namespace detail {

std::error_code RenameByLink(int folderFd, const std::string& from, const std::string& to) {
  if (::linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) == 0) {
    if (::unlinkat(folderFd, from.c_str(), 0) == 0) return {};
    const std::error_code error = Errno(errno);
    (void)::unlinkat(folderFd, to.c_str(), 0);
    return error;
  }
  const int error = errno;
  if (error != EPERM && error != EOPNOTSUPP && error != EMLINK) return Errno(error);
  // No links here (FAT, say): look before renaming. Another process could
  // create the name in between; nothing better is on offer.
  struct stat st {};
  if (::fstatat(folderFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return Errno(EEXIST);
  if (errno != ENOENT) return Errno(errno);
  if (::renameat(folderFd, from.c_str(), folderFd, to.c_str()) != 0) return Errno(errno);
  return {};
}

}  // namespace detail

std::error_code RenameNoReplace(int folderFd, const std::string& from, const std::string& to) {
  if (::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int error = errno;
  // EINVAL: the file system does not take the flag; ENOSYS: nor the kernel.
  if (error == EINVAL || error == ENOSYS) return detail::RenameByLink(folderFd, from, to);
  return Errno(error);
}

bool HasMark(int folderFd, std::string_view name, const char* attribute) {
  char value[1];
  return ::lgetxattr(PathInFolder(folderFd, name).c_str(), attribute, value, 0) >= 0;
}

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &m_old);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }

std::error_code ClearTempName(int folderFd, const std::string& name) {
  struct stat st {};
  if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? std::error_code() : Errno(errno);
  }
  if (S_ISREG(st.st_mode) && IsMarkedTempFile(folderFd, name) &&
      (::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT)) {
    return {};
  }
  return Errno(EEXIST);
}

bool ReplacementFile::Abandon(int error) {
  m_error.assign(error, std::generic_category());
  Abort();
  return false;
}

bool ReplacementFile::Create(const ReplaceTarget& target, std::string_view tempName, const struct stat* copyOf,
                             bool clearWay, bool unnamedOnly) {
  Abort();
  m_target = target;
  m_error.clear();
  m_inTheWay.clear();
  m_tempName = std::string(tempName);
  const int folder = target.folderFd;
  if (const std::error_code inTheWay = clearWay ? ClearTempName(folder, m_tempName) : std::error_code()) {
    if (inTheWay == std::errc::file_exists) m_inTheWay = m_tempName;
    return Abandon(inTheWay.value());
  }

  // A replaced file is written with no access for others until Commit gives
  // it its own permissions. A copy may be read by whoever may read the
  // original, and the system takes the umask off as for any new file.
  // An unnamed file can be reached by no one else: it is made with the
  // replaced file's permission bits at once, so that Commit seldom has to
  // change them.
  m_keepOwnerAndMode = target.exists && copyOf == nullptr;
  const mode_t mode = m_keepOwnerAndMode ? 0600 : copyOf != nullptr ? (copyOf->st_mode & 0777) : 0666;
  int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, m_keepOwnerAndMode ? (target.st.st_mode & 0777) : mode);
  if (fd >= 0) {
    m_unnamed = true;
  } else if (unnamedOnly && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    return Abandon(EOPNOTSUPP);
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // No unnamed files here. The name is recorded before a signal can end
    // the program, so that its handler can remove the file. O_EXCL creates
    // a new file and never follows a link.
    SignalsHeld held;
    const auto create = [&] {
      return ::openat(folder, m_tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    };
    fd = create();
    // A leftover of ours that came after the way was cleared goes as well.
    if (fd < 0 && errno == EEXIST && !clearWay && !ClearTempName(folder, m_tempName)) fd = create();
    if (fd < 0) {
      const int error = errno;
      if (error == EEXIST) m_inTheWay = m_tempName;
      return Abandon(error);
    }
    m_pending = true;
    SetPendingTemp(folder, m_tempName);
  } else {
    return Abandon(errno);
  }
  m_fd = UniqueFd(fd);
  // Without a mark (a file system with no extended attributes) a leftover
  // cannot be told from a user's file; the conversion goes on all the same.
  (void)::fsetxattr(fd, kTempFileMark, target.name.data(), target.name.size(), 0);
  return true;
}

bool ReplacementFile::SetOwnerAndMode() {
  if (!m_keepOwnerAndMode) return true;
  struct stat own {};
  if (::fstat(m_fd.get(), &own) != 0) return Abandon(errno);
  const struct stat& st = m_target.st;
  // The owner first, as a change of owner clears the set-id bits. Root and
  // the file's owner can keep owner and group, and must. Anyone else who may
  // write the file makes it theirs; its group is kept where that is allowed,
  // and where it is not, only if the group may do no more than everyone.
  if (own.st_uid != st.st_uid || own.st_gid != st.st_gid) {
    const uid_t me = ::geteuid();
    if (me == 0 || me == st.st_uid) {
      if (::fchown(m_fd.get(), st.st_uid, st.st_gid) != 0) return Abandon(errno);
    } else if (own.st_gid != st.st_gid && ::fchown(m_fd.get(), static_cast<uid_t>(-1), st.st_gid) != 0) {
      const int error = errno;
      const mode_t group = (st.st_mode >> 3) & 7, others = st.st_mode & 7;
      if ((group & ~others) != 0) return Abandon(error);
    }
  }
  const mode_t wanted = st.st_mode & 07777;
  if ((own.st_mode & 07777) != wanted || own.st_uid != st.st_uid || own.st_gid != st.st_gid) {
    if (::fchmod(m_fd.get(), wanted) != 0) return Abandon(errno);
    // The system may drop a set-group-id bit without an error; a file system
    // may store no modes at all. Either way the mode is not the original's.
    if (::fstat(m_fd.get(), &own) != 0) return Abandon(errno);
    if ((own.st_mode & 07777) != wanted) return Abandon(EPERM);
  }
  return true;
}

// Gives the unnamed file its temporary name. linkat with AT_EMPTY_PATH may
// need a privilege; the descriptor's entry under /proc does not.
// The name was cleared when the run began; a leftover that is in the way by
// now is cleared again, once.
std::error_code ReplacementFile::Link() {
  const int folder = m_target.folderFd;
  const auto link = [this, folder]() -> std::error_code {
    if (::linkat(m_fd.get(), "", folder, m_tempName.c_str(), AT_EMPTY_PATH) == 0) return {};
    if (errno != ENOENT && errno != EPERM) return Errno(errno);
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd.get());
    if (::linkat(AT_FDCWD, self.c_str(), folder, m_tempName.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    return Errno(errno);
  };
  std::error_code linked = link();
  if (linked != std::errc::file_exists) return linked;
  if (const std::error_code cleared = ClearTempName(folder, m_tempName)) return cleared;
  return link();
}

// Whether the target's name still holds what it held when looked up: the
// same file, or nothing. Someone who may write the folder could have put
// another file, or a link, in its place since; that one is not replaced
// (FolderError::FileChanged). And whether that file is still as it was read
// (FolderError::Edited otherwise). A failure to look is the system's error.
std::error_code ReplacementFile::CheckTarget() const {
  const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  struct stat now {};
  if (::fstatat(m_target.folderFd, m_target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT && !m_target.exists) return {};
    if (errno != ENOENT) return {errno, std::generic_category()};
    return MakeError(FolderError::FileChanged);
  }
  if (!m_target.exists || now.st_dev != m_target.st.st_dev || now.st_ino != m_target.st.st_ino) {
    return MakeError(FolderError::FileChanged);
  }
  if (m_target.readFd >= 0) {
    const struct stat& then = m_target.readSt;
    if (::fstat(m_target.readFd, &now) != 0) return {errno, std::generic_category()};
    if (now.st_size != then.st_size || now.st_mode != then.st_mode || !same(now.st_mtim, then.st_mtim) ||
        !same(now.st_ctim, then.st_ctim)) {
      return MakeError(FolderError::Edited);
    }
  }
  return {};
}

bool ReplacementFile::CopyAttributes(int original) {
  std::string names;
  for (;;) {
    const ssize_t size = ::flistxattr(original, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? true : Abandon(errno);  // no attributes on this file system
    if (size == 0) return true;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(original, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return Abandon(errno);  // grown in between: ask again
  }
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (name.empty() || name.starts_with("user.zormin.")) continue;
    ssize_t size;
    for (;;) {
      size = ::fgetxattr(original, name.c_str(), nullptr, 0);
      if (size < 0) break;
      value.resize(static_cast<std::size_t>(size));
      size = ::fgetxattr(original, name.c_str(), value.data(), value.size());
      if (size >= 0 || errno != ERANGE) break;
    }
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed in between
      return Abandon(errno);
    }
    if (::fsetxattr(m_fd.get(), name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) return Abandon(errno);
  }
  return true;
}

void ReplacementFile::StartWriteBack() {
  if (m_fd && !m_writeBackStarted) (void)::sync_file_range(m_fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  m_writeBackStarted = true;
}

bool ReplacementFile::FlushData() {
  if (m_dataFlushed) return true;
  if (!m_fd || ::fdatasync(m_fd.get()) != 0) return Abandon(m_fd ? errno : EBADF);
  m_dataFlushed = true;
  return true;
}

bool ReplacementFile::Commit(Sync sync, bool signalsHeld) {
  m_renamed = false;
  if (!m_fd && !m_pending) return false;
  if (!SetOwnerAndMode()) return false;
  // The data is on the disk before any name leads to it: after a power cut
  // the name holds the old file or the whole new one, never an empty one.
  if (sync != Sync::None && !FlushData()) return false;
  // From the link to the rename the file has a name; a signal waits until
  // the name is gone again one way or the other (held here, or by the caller
  // for many files).
  std::optional<SignalsHeld> held;
  if (!signalsHeld) held.emplace();
  if (m_unnamed) {
    if (const std::error_code linked = Link()) {
      if (linked == std::errc::file_exists) m_inTheWay = m_tempName;
      return Abandon(linked.value());
    }
    m_pending = true;
    SetPendingTemp(m_target.folderFd, m_tempName);
  }
  if (!m_fd.Close()) return Abandon(errno);
  const int folder = m_target.folderFd;
  if (const std::error_code changed = CheckTarget(); changed) {
    if (ErrnoOf(changed) != 0) return Abandon(changed.value());
    Abort();
    m_error = changed;
    return false;
  }
  // A new file never takes the place of one that appeared in the meantime.
  int rc;
  if (m_target.exists) {
    rc = ::renameat(folder, m_tempName.c_str(), folder, m_target.name.c_str());
  } else {
    rc = ::renameat2(folder, m_tempName.c_str(), folder, m_target.name.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      rc = ::renameat(folder, m_tempName.c_str(), folder, m_target.name.c_str());
    }
  }
  if (rc != 0) return Abandon(errno);
  g_pendingFolder = -1;
  m_pending = false;
  m_unnamed = false;
  m_renamed = true;
  // The file has its name: the mark would only make a later file of that
  // name look like a leftover of ours. It is taken off through the name, as
  // the file was closed before the rename, so that a write error that shows
  // only at the close keeps the original; should the name hold another file
  // by now, that one bears no mark of ours.
  (void)::lremovexattr(PathInFolder(folder, m_target.name).c_str(), kTempFileMark);
  // The rename itself survives a power cut once the folder is synced. A
  // failure here leaves the file replaced, but not surely on the disk.
  if (sync == Sync::Flush && ::fsync(folder) != 0) {
    m_error.assign(errno, std::generic_category());
    return false;
  }
  return true;
}

void ReplacementFile::Abort() {
  m_fd.Reset();
  if (m_pending) {
    g_pendingFolder = -1;
    ::unlinkat(m_target.folderFd, m_tempName.c_str(), 0);
  }
  m_pending = false;
  m_unnamed = false;
}

}  // namespace zormin
