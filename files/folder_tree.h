#pragma once
// The folders of a tree, for the commands that work in every subfolder of a
// folder as they work in the folder itself, walked one folder at a time.

#include <dirent.h>
#include <sys/types.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "files/open_folder.h"

namespace zormin {

// A folder of the tree as the walk reaches it.
struct TreeFolder {
  std::string relative;                // from the top: "" for the top itself, else "a/b/"
  const OpenFolder* folder = nullptr;  // held until the walk moves on; null: it could not be opened
  // Why it could not be opened, or (when open) why its entries could not
  // all be read: the subfolders that were read are still walked.
  std::error_code error;
  bool read = false;  // its entries could be read (to their end, unless `error`)
};

// Called with each entry of each folder the walk reaches, and the descriptor
// it was read through, for whatever else the walk's reading serves.
using TreeEntryVisitor = std::function<void(const dirent& entry, int readFd)>;

// Walks the folders below `top` (reached first), each before
// its subfolders, the subfolders in the order of the file list
// (FileNameLess). Only the folder reached and the chain of its parents are
// held open: each subfolder is opened when its turn comes, in its parent
// with O_NOFOLLOW, so that a symbolic link is never followed and no path is
// looked up twice, and a folder is closed once its subfolders are done;
// however large the tree, the walk holds one descriptor a level of depth.
// A folder named `skip` (the subfolder that copies go into; empty: none) is
// not gone into at any level, nor one that bears a temporary name of ours,
// nor one met before (a bind mount of an ancestor). A subfolder that cannot
// be opened is reached as a failure at its place, and the walk goes on.
class FolderTreeWalk {
 public:
  // `top` is held by the caller for as long as the walk goes on. `visit`,
  // when given, sees every entry of a folder before Next gives the folder.
  FolderTreeWalk(const OpenFolder& top, std::string skip, TreeEntryVisitor visit = {});
  FolderTreeWalk(const FolderTreeWalk&) = delete;
  FolderTreeWalk& operator=(const FolderTreeWalk&) = delete;

  // Moves on to the next folder: true with `next` filled in (its folder held
  // until the next call), false once the tree is done.
  bool Next(TreeFolder& next);

 private:
  struct Level {
    std::string relative;
    OpenFolder own;  // every folder's but the top's
    const OpenFolder* folder = nullptr;
    std::vector<std::string> subFolders;  // still to be walked, the next one last
  };
  // Reads the entries of the folder of `level` (its subfolders kept, each
  // entry shown to m_visit) and gives it as reached.
  TreeFolder Reach(Level& level) const;

  std::string m_skip;
  TreeEntryVisitor m_visit;
  const OpenFolder& m_top;
  bool m_started = false;
  std::deque<Level> m_levels;  // the chain from the top to the folder last reached
  std::set<std::pair<dev_t, ino_t>> m_seen;
};

}  // namespace zormin
