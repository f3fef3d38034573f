#pragma once
// The folders of a tree, for the commands that work in every subfolder of a
// folder as they work in the folder itself.

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/open_folder.h"

namespace zormin {

struct TreeFolder {
  std::string relative;  // from the top: "" for the top itself, else "a/b/"
  OpenFolder folder;
};

// A folder of the tree that could not be opened or read to its end.
struct TreeFailure {
  std::string relative;  // "a/b/"
  std::error_code error;
};

struct FolderTree {
  std::vector<TreeFolder> folders;  // the top first, then each folder before its subfolders
  std::vector<TreeFailure> failures;
};

// Every folder below `top` (held open, `top` moved in as the first), found
// through the descriptors of their parents: each subfolder is opened in its
// parent with O_NOFOLLOW, so that a symbolic link is never followed and no
// path is looked up twice. A folder named `skip` (the subfolder that copies
// go into; empty: none) is not gone into at any level, nor one that bears a
// temporary name of ours, nor one met before (a bind mount of an ancestor).
// Subfolders come in the order of the file list (FileNameLess). A subfolder
// that cannot be opened, or a folder that cannot be read to its end, is a
// failure; the rest of the tree is still walked.
FolderTree WalkFolderTree(OpenFolder top, std::string_view skip);

}  // namespace zormin
