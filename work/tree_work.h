#pragma once
// The folders of a tree that a command works in, each with its list of
// files, reached one at a time as the walk goes, and the folders that could
// not be worked in.

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "files/open_folder.h"
#include "work/file_list.h"

namespace zormin {

// One folder of the work with its list.
struct FolderWork {
  std::string relative;  // from the top: "" for the top itself, else "a/b/"
  const OpenFolder* folder = nullptr;
  VectorFileList list;
  FileListResult read;
};

// Walks the tree of `top` folder by folder (FolderTreeWalk), listing the
// files of each that match the file type, and leaving alone the folders
// named `skip` (a run's subfolder of copies).
//
// Survey walks and lists the tree once without working in it: that gives a
// count of the files of the whole tree for the progress line, and tells
// every folder that cannot be opened or listed before the first file is
// done, a folder's own failure before those of its subfolders that cannot
// be opened. The walk of ForEach then leaves the folders the survey could
// not list alone, and tells only what it meets that the survey did not (a
// folder changed in between). A folder read in part is worked in with what
// was read, and kept in cutShort() for the end.
class TreeWork {
 public:
  // Hears of a folder that cannot be opened or read, by its path from the
  // top, once.
  using FolderFailed = std::function<void(const std::string& relative, const std::error_code& error)>;

  TreeWork(const OpenFolder& top, std::string fileType, std::string skip, FolderFailed failed)
      : m_top(top), m_fileType(std::move(fileType)), m_skip(std::move(skip)), m_failed(std::move(failed)) {}

  void Survey();

  // The files of the tree, as the survey listed them.
  std::size_t Total() const { return m_total; }

  // Hands each folder with its list to `visit`, in the order of the walk,
  // until it returns false.
  void ForEach(const std::function<bool(FolderWork&)>& visit);

  // Some folder could not be opened or read (told already).
  bool failed() const { return m_anyFailed; }

  // The folders worked in so far that were read in part, with the error
  // that cut their reading short.
  const std::vector<std::pair<std::string, std::error_code>>& cutShort() const { return m_cutShort; }

 private:
  void Fail(const std::string& relative, const std::error_code& error);

  const OpenFolder& m_top;
  std::string m_fileType;
  std::string m_skip;
  FolderFailed m_failed;
  std::size_t m_total = 0;
  std::set<std::string> m_said;      // folders the survey told of
  std::set<std::string> m_unlisted;  // folders the survey could not list
  std::vector<std::pair<std::string, std::error_code>> m_cutShort;
  bool m_anyFailed = false;
};

}  // namespace zormin
