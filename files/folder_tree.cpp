#include "files/folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "files/convert_file.h"
#include "files/folder_name.h"

namespace zormin {

namespace {

// The names of the subfolders of `folder`, sorted; a link is no subfolder.
// false (with `error`) when the folder could not be read to its end.
bool SubFolderNames(const OpenFolder& folder, std::string_view skip, std::vector<std::string>& names,
                    std::error_code& error) {
  const EntryReading reading = ForEachEntry(folder.fd(), [&](const dirent& entry, int readFd) {
    const std::string_view name(entry.d_name);
    if (name == "." || name == ".." || name == skip || name == kTempFileName || name == kRenameTempName) return true;
    if (entry.d_type != DT_DIR) {
      if (entry.d_type != DT_UNKNOWN) return true;
      struct stat st {};
      if (::fstatat(readFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return true;
    }
    names.emplace_back(name);
    return true;
  });
  error = reading.error;
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return FileNameLess(a, b); });
  return !reading.error;
}

}  // namespace

FolderTree WalkFolderTree(OpenFolder top, std::string_view skip) {
  FolderTree tree;
  std::set<std::pair<dev_t, ino_t>> seen;
  struct stat st {};
  if (top.IsOpen() && top.Stat(st)) seen.insert({st.st_dev, st.st_ino});
  // Depth first, each folder before its subfolders: a stack of the folders
  // still to be read, the next one last.
  std::vector<TreeFolder> pending;
  pending.push_back({std::string(), std::move(top)});
  while (!pending.empty()) {
    tree.folders.push_back(std::move(pending.back()));
    pending.pop_back();
    const TreeFolder& current = tree.folders.back();
    if (!current.folder.IsOpen()) continue;
    std::vector<std::string> names;
    std::error_code error;
    if (!SubFolderNames(current.folder, skip, names, error)) tree.failures.push_back({current.relative, error});
    std::vector<TreeFolder> children;
    for (const std::string& name : names) {
      const std::string relative = current.relative + name + "/";
      OpenFolder sub = current.folder.OpenSub(name, false);
      if (!sub.IsOpen()) {
        // A link put in place of the folder since it was read is no folder.
        if (sub.error() != MakeError(FolderError::SymbolicLink)) tree.failures.push_back({relative, sub.error()});
        continue;
      }
      if (!sub.Stat(st) || !seen.insert({st.st_dev, st.st_ino}).second) continue;
      children.push_back({relative, std::move(sub)});
    }
    for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(std::move(*child));
  }
  return tree;
}

}  // namespace zormin
