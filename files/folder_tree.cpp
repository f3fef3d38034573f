#include "files/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "files/convert_file.h"
#include "files/folder_name.h"

namespace zormin {

FolderTreeWalk::FolderTreeWalk(const OpenFolder& top, std::string skip, TreeEntryVisitor visit)
    : m_skip(std::move(skip)), m_visit(std::move(visit)), m_top(top) {}

TreeFolder FolderTreeWalk::Reach(Level& level) const {
  std::vector<std::string>& names = level.subFolders;
  const EntryReading reading = ForEachEntry(level.folder->fd(), [&](const dirent& entry, int readFd) {
    if (m_visit) m_visit(entry, readFd);
    const std::string_view name(entry.d_name);
    if (name == "." || name == ".." || name == m_skip || name == kTempFileName || name == kRenameTempName ||
        IsVersionControlFolder(name)) {
      return true;
    }
    if (entry.d_type != DT_DIR) {
      if (entry.d_type != DT_UNKNOWN) return true;
      struct stat st {};
      if (::fstatat(readFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return true;
    }
    names.emplace_back(name);
    return true;
  });
  // The next one last: the names are taken from the back.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return FileNameLess(b, a); });
  return {level.relative, level.folder, reading.error, reading.opened};
}

bool FolderTreeWalk::Next(TreeFolder& next) {
  struct stat st {};
  if (!m_started) {
    m_started = true;
    if (!m_top.IsOpen()) {
      next = {std::string(), nullptr, m_top.error()};
      return true;
    }
    if (m_top.Stat(st)) m_seen.insert({st.st_dev, st.st_ino});
    Level& top = m_levels.emplace_back();
    top.folder = &m_top;
    next = Reach(top);
    return true;
  }
  while (!m_levels.empty()) {
    Level& parent = m_levels.back();
    if (parent.subFolders.empty()) {
      m_levels.pop_back();  // its subfolders are done: closed
      continue;
    }
    const std::string name = std::move(parent.subFolders.back());
    parent.subFolders.pop_back();
    std::string relative = parent.relative + name + "/";
    OpenFolder sub = parent.folder->OpenSub(name, false);
    if (!sub.IsOpen()) {
      // A link put in place of the folder since it was read is no folder.
      if (sub.error() == MakeError(FolderError::SymbolicLink)) continue;
      next = {std::move(relative), nullptr, sub.error()};
      return true;
    }
    // A folder that cannot be looked at is said, not passed over; one met
    // before (a bind mount of a folder above it) is gone into once.
    if (!sub.Stat(st)) {
      next = {std::move(relative), nullptr, Errno(errno)};
      return true;
    }
    if (!m_seen.insert({st.st_dev, st.st_ino}).second) continue;
    Level& reached = m_levels.emplace_back();
    reached.relative = std::move(relative);
    reached.own = std::move(sub);
    reached.folder = &reached.own;
    next = Reach(reached);
    return true;
  }
  return false;
}

}  // namespace zormin
