#include "work/tree_work.h"

#include <dirent.h>

#include <algorithm>

#include "files/folder_tree.h"

namespace zormin {

void TreeWork::Fail(const std::string& relative, const std::error_code& error) {
  m_failed(relative, error);
  m_anyFailed = true;
}

void TreeWork::Survey() {
  struct WalkFailure {
    std::size_t folder;  // the folder it was met in, by its place in the walk
    bool ofSubFolder;    // a subfolder that cannot be opened, or the folder's own
    std::string relative;
    std::error_code error;
  };
  std::vector<std::pair<std::string, std::error_code>> unlisted;
  std::vector<WalkFailure> walkFailures;
  // The chain of folders from the top to the one reached, with their places.
  std::vector<std::pair<std::string, std::size_t>> chain;
  std::size_t place = 0;
  FileListGatherer gatherer(m_fileType);
  FolderTreeWalk walk(m_top, m_skip, [&](const dirent& entry, int readFd) { gatherer.See(entry, readFd); });
  TreeFolder found;
  VectorFileList list;
  while (walk.Next(found)) {
    while (!chain.empty() && !found.relative.starts_with(chain.back().first)) chain.pop_back();
    if (found.folder == nullptr) {
      walkFailures.push_back({chain.empty() ? 0 : chain.back().second, true, found.relative, found.error});
      continue;
    }
    chain.push_back({found.relative, place++});
    const FileListResult read = gatherer.Finish(list, {found.read, found.error});
    if (read.status == ListStatus::NotOpened) {
      unlisted.push_back({found.relative, read.error});
      m_unlisted.insert(found.relative);
      continue;
    }
    m_total += list.Count();
    if (read.status != ListStatus::CutShort && found.error) {
      walkFailures.push_back({chain.back().second, false, found.relative, found.error});
    }
  }
  std::stable_sort(walkFailures.begin(), walkFailures.end(), [](const WalkFailure& a, const WalkFailure& b) {
    return a.folder != b.folder ? a.folder < b.folder : a.ofSubFolder < b.ofSubFolder;
  });
  for (const auto& [relative, error] : unlisted) {
    Fail(relative, error);
    m_said.insert(relative);
  }
  for (const WalkFailure& failure : walkFailures) {
    Fail(failure.relative, failure.error);
    m_said.insert(failure.relative);
  }
}

void TreeWork::ForEach(const std::function<bool(FolderWork&)>& visit) {
  FileListGatherer gatherer(m_fileType);
  FolderTreeWalk walk(m_top, m_skip, [&](const dirent& entry, int readFd) { gatherer.See(entry, readFd); });
  TreeFolder found;
  while (walk.Next(found)) {
    const bool said = m_said.contains(found.relative);
    if (found.folder == nullptr) {
      if (!said) Fail(found.relative, found.error);
      continue;
    }
    FolderWork one;
    one.relative = found.relative;
    one.folder = found.folder;
    one.read = gatherer.Finish(one.list, {found.read, found.error});
    // A folder is told of once: by its list, or else by the walk. One the
    // survey could not list is not worked in, even if it can be now.
    if (one.read.status == ListStatus::NotOpened || m_unlisted.contains(one.relative)) {
      if (!said) Fail(one.relative, one.read.error);
      continue;
    }
    if (one.read.status == ListStatus::CutShort) {
      m_cutShort.push_back({one.relative, one.read.error});
    } else if (found.error && !said) {
      Fail(one.relative, found.error);
    }
    if (!visit(one)) return;
  }
}

}  // namespace zormin
