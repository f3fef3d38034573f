#pragma once
// Whether a name given for the output subfolder names one folder inside the
// chosen one. ".", ".." and a name with "/" would put the copies over the
// files themselves, into the parent folder or anywhere else; an empty name
// names no folder at all.

#include <string_view>

namespace zormin {

inline bool IsOneFolderName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace zormin
