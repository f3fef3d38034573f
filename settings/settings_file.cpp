#include "settings/settings_file.h"

#include "files/open_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zormin {

namespace fs = std::filesystem;

namespace {

const std::string kName(kSettingsFileName);

// Opens `name` in `folder`, following a symbolic link only where it is the
// user's own, and every link on the way from it only where it is the
// user's or root's (WalkPath); an empty descriptor when it cannot be opened.
// Why does not matter: the settings are then the defaults.
UniqueFd OpenNotFollowingOthersLinks(int folder, const char* name, int flags) {
  struct stat link {};
  if (::fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (!S_ISLNK(link.st_mode)) return UniqueFd(::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC));
  if (link.st_uid != ::geteuid()) return {};
  const WalkedPath walked = WalkPath(folder, name, true);
  if (walked.error) return {};
  return UniqueFd(::openat(walked.folder.get(), walked.last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
}

// Makes `folder` and its missing parents, each for the user alone, as the
// configuration folders of a user are made: each part looked up as WalkPath
// does, so that another user's link on the way leads nowhere.
void MakeFolders(const fs::path& folder) {
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    const WalkedPath walked = WalkPath(AT_FDCWD, made, true);
    if (walked.error) return;
    if (!walked.last.empty() && ::mkdirat(walked.folder.get(), walked.last.c_str(), 0700) != 0 && errno != EEXIST) {
      return;
    }
  }
}

// The folder at `path`, opened as OpenFolder opens one; an invalid
// descriptor when it cannot be.
UniqueFd OpenSettingsFolder(const fs::path& path) {
  OpenFolder folder = OpenFolder::Open(path);
  return folder.IsOpen() ? UniqueFd(::dup(folder.fd())) : UniqueFd();
}

// Whether the user may change the file `name` of `folder`: it has a write
// permission bit and the system grants write access (as root every write is
// allowed, so the bits are looked at too).
bool MayChange(int folder, const char* name, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 || errno == EROFS;
}

}  // namespace

SettingsFile::SettingsFile(const fs::path& folder)
    : m_path(folder / kName), m_folderPath(folder), m_folder(std::make_shared<UniqueFd>()) {
  // Opened now, so that the file stays in this folder whatever happens to
  // the path later.
  *m_folder = OpenSettingsFolder(folder);
}

fs::path SettingsFile::ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative path is no configuration folder: it would move with the
  // working directory.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const struct passwd* user = ::getpwuid(::geteuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return {};
  return fs::path(home) / ".config";
}

SettingsFile SettingsFile::Locate(const fs::path& startFolder, const fs::path& configHome) {
  if (!startFolder.empty()) {
    SettingsFile start(startFolder);
    struct stat st {};
    const int folder = start.m_folder->get();
    // The file there is the user's (or root's), or a link of the user's own:
    // one that another user put in a folder open to all is never taken.
    const uid_t me = ::geteuid();
    if (folder >= 0 && ::fstatat(folder, kName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        ((S_ISREG(st.st_mode) && (st.st_uid == me || st.st_uid == 0)) || (S_ISLNK(st.st_mode) && st.st_uid == me))) {
      return start;
    }
  }
  if (configHome.empty()) return SettingsFile();
  return SettingsFile(configHome / kSettingsFolderName);
}

SettingsFile SettingsFile::AtStart() {
  std::error_code ec;
  const fs::path start = fs::current_path(ec);
  return Locate(ec ? fs::path() : start, ConfigHome());
}

int SettingsFile::Folder(bool make) const {
  if (!m_folder) return -1;
  if (!*m_folder && make) {
    MakeFolders(m_folderPath);
    *m_folder = OpenSettingsFolder(m_folderPath);
  }
  return m_folder->get();
}

std::optional<std::string> SettingsFile::Read() const {
  const int folder = Folder(false);
  if (folder < 0) return std::nullopt;
  // Not blocking on a FIFO, and insisting on a regular file, keeps a strange
  // "settings file" from hanging the start.
  const UniqueFd fd = OpenNotFollowingOthersLinks(folder, kName.c_str(), O_RDONLY | O_NONBLOCK);
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

  std::string line;
  char buffer[4096];
  for (;;) {
    const ReadCount n = ReadAll(fd.get(), buffer, sizeof buffer);
    if (n.error) return std::nullopt;
    const std::string_view piece(buffer, n.count);
    const std::size_t end = piece.find('\n');
    line.append(piece.substr(0, end));
    if (end != std::string_view::npos) {
      if (line.ends_with('\r')) line.pop_back();  // CR LF is a line end; a CR alone is text
      break;
    }
    if (n.count == 0 || line.size() > kMaxLine) break;
  }
  // A cut or broken path would name another folder: better none.
  if (line.size() > kMaxLine || line.find('\0') != std::string::npos) return std::string();
  return line;
}

void SettingsFile::Write(std::string_view folderPath) const {
  const int folder = Folder(true);
  if (folder < 0) return;
  std::string content(folderPath);
  content.append("\r\n");

  struct stat old {};
  const bool exists = ::fstatat(folder, kName.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return;
  if (exists && S_ISLNK(old.st_mode)) {
    // The user's own link (a settings file kept elsewhere) leads to the file
    // that is replaced; a link of someone else's is left alone, and so is
    // what it leads to.
    if (old.st_uid != ::geteuid()) return;
    ReplaceTarget target;
    if (ResolveReplaceTarget(folder, kName, target)) return;
    if (target.exists &&
        (!S_ISREG(target.st.st_mode) || !IsWritableFile(target.folderFd, target.name, target.st))) {
      return;
    }
    ReplacementFile file;
    const std::string tempName = kName + "." + std::to_string(::getpid()) + ".tmp";
    if (!file.Create(target, tempName)) return;
    if (WriteAll(file.fd(), content.data(), content.size())) return;  // the destructor removes the temporary file
    (void)file.Commit();
    return;
  }
  if (exists && (!S_ISREG(old.st_mode) || !MayChange(folder, kName.c_str(), old))) return;

  // A new file beside the old one, renamed over it once it is whole: a
  // failure on the way leaves the old file as it was.
  const std::string tempName = kName + "." + std::to_string(::getpid()) + ".tmp";
  // A new file gets a new file's default mode; a replacement is kept from
  // others until it has the old file's owner, group and mode.
  UniqueFd temp(
      ::openat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666));
  if (!temp) return;
  bool ok = !WriteAll(temp.get(), content.data(), content.size());
  if (ok && exists) {
    // The replaced file's owner, group and mode, or no replacement.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) ok = ::fchown(temp.get(), old.st_uid, old.st_gid) == 0;
    ok = ok && ::fchmod(temp.get(), old.st_mode & 07777) == 0;
  }
  ok = ok && ::fsync(temp.get()) == 0;
  ok = temp.Close() && ok;
  ok = ok && ::renameat(folder, tempName.c_str(), folder, kName.c_str()) == 0;
  if (!ok) ::unlinkat(folder, tempName.c_str(), 0);
}

}  // namespace zormin
