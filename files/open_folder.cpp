/*
 * Opens folders and looks up names in them without letting a swapped-in symbolic link redirect the
 * work. Open walks the path part by part with WalkPath, starting from the working folder, then
 * opens the last part with O_NOFOLLOW. OpenSub walks its own parts the same way, each opened in
 * the descriptor before it. ForEachEntry reads entries through a fresh descriptor, and Lock takes
 * flock on one of its own. FolderError codes get their messages from one shared category.
 */
#include "files/open_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <vector>

namespace zormin {

namespace {

class FolderErrorCategoryImpl : public std::error_category {
 public:
  const char* name() const noexcept override { return "zormin"; }
  std::string message(int value) const override {
    switch (static_cast<FolderError>(value)) {
      case FolderError::SymbolicLink: return "a symbolic link, not written through";
      case FolderError::NotRegularFile: return "not a regular file";
      case FolderError::FileChanged: return "replaced by another file while it was converted; left as it is";
      case FolderError::Busy: return "another run is working in that folder";
      case FolderError::NotAName: return "not a name in the folder";
      case FolderError::Edited: return "changed while it was converted, again and again; left as it is";
      case FolderError::ForeignLink: return "another user's symbolic link, not followed";
    }
    // Reached for a value outside the enum, such as 0.
    return "unknown error";
  }
};


// O_DIRECTORY makes a non-folder fail with ENOTDIR, and O_CLOEXEC keeps the descriptor out of any
// program this one runs.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

const std::error_category& FolderErrorCategory() {
  // A single instance, because error_category compares by address: every MakeError then equals
  // every other of the same value.
  static const FolderErrorCategoryImpl category;
  return category;
}

bool IsBareName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string PathInFolder(int folderFd, std::string_view name) {
  // For example, folderFd 5 and name "a.htm" give "/proc/self/fd/5/a.htm", which the kernel
  // resolves through the held descriptor.
  std::string path = "/proc/self/fd/" + std::to_string(folderFd) + "/";
  path.append(name);
  return path;
}

EntryReading ForEachEntry(int folderFd, const std::function<bool(const dirent&, int readFd)>& visit) {
  EntryReading reading;
  // A descriptor of its own, so closedir closes this one and the caller's read position is left
  // alone.
  const int own = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
  if (dir == nullptr) {
    reading.error.assign(errno, std::generic_category());
    // fdopendir failed, so the DIR does not own `own` yet and it must be closed here.
    if (own >= 0) ::close(own);
    return reading;
  }
  reading.opened = true;
  for (;;) {
    // readdir returns null both at the end and on error; only a reset errno tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) reading.error.assign(errno, std::generic_category());
      break;
    }
    if (!visit(*entry, ::dirfd(dir))) break;
  }
  ::closedir(dir);
  return reading;
}

bool MayFollowLink(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

WalkedPath WalkPath(int startFd, const std::filesystem::path& path, bool followLast) {
  WalkedPath walked;
  // Clears `last` so that a failed walk never yields a name to act on.
  const auto fail = [&walked](std::error_code error) {
    walked.error = error;
    walked.last.clear();
    return std::move(walked);
  };
  constexpr int kMaxLinks = 40;  // as the system allows on one lookup
  constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  // The parts still to look up, the next one last.
  std::vector<std::string> parts;
  // Splits on '/', dropping empty and "." parts, and appends them reversed. For example, "a//./b"
  // pushes {"b","a"}, so "a" is taken first. A link's target lands after the parts still pending,
  // so it is looked up before them.
  const auto push = [&parts](std::string_view text) {
    std::vector<std::string> more;
    for (std::size_t from = 0; from <= text.size();) {
      std::size_t end = text.find('/', from);
      if (end == std::string_view::npos) end = text.size();
      if (end > from && text.substr(from, end - from) != ".") more.emplace_back(text.substr(from, end - from));
      from = end + 1;
    }
    parts.insert(parts.end(), more.rbegin(), more.rend());
  };
  const std::string& text = path.native();
  // O_PATH descriptors serve only as places to look names up; an absolute path starts at "/", a
  // relative one at startFd.
  UniqueFd at(::openat(startFd, text.starts_with('/') ? "/" : ".", kPathFlags));
  if (!at) return fail(Errno(errno));
  push(text);
  int links = 0;
  int retries = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.back());
    parts.pop_back();
    const bool isLast = parts.empty();
    // ".." is opened from the folder actually reached, so after a followed link it leads to the
    // target's parent, as the kernel's own lookup does.
    if (part == "..") {
      UniqueFd up(::openat(at.get(), "..", kPathFlags));
      if (!up) return fail(Errno(errno));
      at = std::move(up);
      continue;
    }
    struct stat st {};
    if (::fstatat(at.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // A missing last part is no failure: it falls through to be returned as `last`, for a file
      // still to be made.
      if (errno != ENOENT || !isLast) return fail(Errno(errno));
    } else if (S_ISLNK(st.st_mode) && (!isLast || followLast)) {
      if (!MayFollowLink(st)) return fail(MakeError(FolderError::ForeignLink));
      // The count covers the whole walk, so the 41st link followed gives ELOOP.
      if (++links > kMaxLinks) return fail(Errno(ELOOP));
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(at.get(), part.c_str(), target.data(), target.size());
      if (n <= 0) return fail(Errno(n < 0 ? errno : ENOENT));
      target.resize(static_cast<std::size_t>(n));
      // An absolute target restarts at the root; a relative one resolves from the link's own
      // folder.
      if (target.starts_with('/')) at = UniqueFd(::open("/", kPathFlags));
      push(target);
      continue;
    }
    if (isLast) {
      walked.last = part;
      break;
    }
    UniqueFd next(::openat(at.get(), part.c_str(), kPathFlags | O_NOFOLLOW));
    if (!next) {
      // Made a link since it was looked at: looked at again, a few times.
      if ((errno == ELOOP || errno == ENOTDIR) && ++retries < 8) {
        // The part goes back to be looked at again. The retries are counted over the whole walk, 8
        // in all.
        parts.push_back(part);
        continue;
      }
      return fail(Errno(errno));
    }
    at = std::move(next);
  }
  // Reopened from the O_PATH descriptor as a readable folder. `last` stays empty when the path
  // ended at a folder, as "/" or "a/.." do.
  walked.folder = UniqueFd(::openat(at.get(), ".", kFolderFlags));
  if (!walked.folder) return fail(Errno(errno));
  return walked;
}

OpenFolder OpenFolder::Open(std::filesystem::path path) {
  OpenFolder folder;
  folder.m_path = std::move(path);
  // An empty path leaves the folder closed with no error: no folder was named.
  if (folder.m_path.empty()) return folder;
  WalkedPath walked = WalkPath(AT_FDCWD, folder.m_path, true);
  if (walked.error) {
    folder.m_error = walked.error;
    return folder;
  }
  if (walked.last.empty()) {
    folder.m_fd = std::move(walked.folder);
    return folder;
  }
  // O_NOFOLLOW catches a link put in place of the last part after WalkPath looked; a missing last
  // part fails here with ENOENT.
  folder.m_fd = UniqueFd(::openat(walked.folder.get(), walked.last.c_str(), kFolderFlags | O_NOFOLLOW));
  if (!folder.m_fd) folder.m_error = Errno(errno);
  return folder;
}

OpenFolder OpenFolder::OpenSub(std::string_view name, bool create) const {
  OpenFolder sub;
  sub.m_path = m_path / std::string(name);
  if (!IsOpen()) {
    // EBADF covers a default-constructed parent that carries no error.
    sub.m_error = m_error ? m_error : Errno(EBADF);
    return sub;
  }
  if (name.empty() || name.front() == '/') {
    sub.m_error = MakeError(FolderError::NotAName);
    return sub;
  }
  // One part at a time, each in the one before and none through a link.
  int at = m_fd.get();
  UniqueFd current;
  std::size_t from = 0;
  while (from < name.size()) {
    std::size_t end = name.find('/', from);
    if (end == std::string_view::npos) end = name.size();
    const std::string part(name.substr(from, end - from));
    from = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      sub.m_error = MakeError(FolderError::NotAName);
      return sub;
    }
    // The part is last when only slashes and dots follow. For "out/html/" at "html", `from` is 9,
    // the size, so it is last.
    const bool last = from >= name.size() || name.find_first_not_of("/.", from) == std::string_view::npos;
    // EEXIST is accepted: the openat below still refuses a link or a non-folder of that name.
    if (create && last && ::mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST) {
      sub.m_error = Errno(errno);
      return sub;
    }
    UniqueFd next(::openat(at, part.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!next) {
      // O_NOFOLLOW on a link gives ELOOP, or ENOTDIR with O_DIRECTORY.
      const int error = errno;
      struct stat st {};
      if ((error == ELOOP || error == ENOTDIR) && ::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode)) {
        sub.m_error = MakeError(FolderError::SymbolicLink);
      } else {
        sub.m_error = Errno(error);
      }
      return sub;
    }
    current = std::move(next);
    at = current.get();
  }
  // Reached when every part was empty or ".", so nothing was opened.
  if (!current) {  // "." or "./": the folder itself
    sub.m_error = MakeError(FolderError::NotAName);
    return sub;
  }
  sub.m_fd = std::move(current);
  return sub;
}

OpenFolder OpenFolder::Duplicate() const {
  OpenFolder copy;
  copy.m_path = m_path;
  copy.m_error = m_error;
  if (!IsOpen()) return copy;
  // The new descriptor shares the open file description and gets close-on-exec.
  copy.m_fd = UniqueFd(::fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.m_fd) copy.m_error = Errno(errno);
  return copy;
}

FolderLock OpenFolder::Lock() const {
  FolderLock lock;
  if (!IsOpen()) {
    lock.m_error = m_error ? m_error : Errno(EBADF);
    return lock;
  }
  // flock belongs to the open file description, so a separate openat lets two runs in one process
  // exclude each other.
  UniqueFd own(::openat(m_fd.get(), ".", kFolderFlags));
  if (!own) {
    lock.m_error = Errno(errno);
    return lock;
  }
  int rc;
  do {
    // LOCK_NB fails at once rather than waiting for the other run; an interrupted call is simply
    // retried.
    rc = ::flock(own.get(), LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    lock.m_error = errno == EWOULDBLOCK ? MakeError(FolderError::Busy) : Errno(errno);
    // A file system without locks (some network ones) cannot exclude a
    // second run; the run goes on as it did before there were locks.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) {
      lock.m_error.clear();
      lock.m_fd = std::move(own);
    }
    return lock;
  }
  lock.m_fd = std::move(own);
  return lock;
}

}  // namespace zormin
