#pragma once
// Names in a folder: the ones the work starts with and gives, whether a name
// names one folder, and the order files are listed in.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace zormin {

// Whether a name given for the output subfolder names one folder inside the
// chosen one. ".", ".." and a name with "/" would put the copies over the
// files themselves, into the parent folder or anywhere else; an empty name
// names no folder at all.
inline bool IsOneFolderName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The window's defaults at every start, which the command line shares.
inline constexpr std::string_view kDefaultSubFolder = "NewFolder";
inline constexpr std::string_view kDefaultFileType = "*.htm";

// On a file system that folds case, a file is renamed through this name, so
// that a change of case alone is a real rename.
inline constexpr std::string_view kRenameTempName = "pelvad_temp_name.tmp";

// The folders where a version control system keeps its own records (a site
// kept in git has its .git/ among the pages): no part of the site, and
// broken by a renaming or a conversion, so a walk of a tree never goes in.
constexpr bool IsVersionControlFolder(std::string_view name) {
  return name == ".git" || name == ".hg" || name == ".svn" || name == ".bzr";
}

// An ASCII capital as its small letter; every other byte as it is.
inline unsigned char FoldNameCase(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// The order of the list: letters compared without regard to case (ASCII only),
// names that differ only in case ordered by their bytes.
inline bool FileNameLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = FoldNameCase(a[i]), y = FoldNameCase(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // the same but for case: by bytes, so the order is total
}

}  // namespace zormin
