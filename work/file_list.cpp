#include "work/file_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/convert_file.h"
#include "files/file_io.h"
#include "text/text_bytes.h"

namespace zormin {

namespace {

unsigned char FoldCase(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// One character of a name: a UTF-8 sequence, or else a single byte.
std::size_t CharStep(std::string_view name, std::size_t at) {
  const std::size_t length = Utf8CharLength(name, at);
  return length == 0 ? 1 : length;
}

bool MatchWildcards(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  // Where the last '*' was seen, and where in the name it stopped taking
  // characters: on a mismatch it takes one more and the match resumes.
  std::size_t starPattern = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharStep(name, n);
    } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n])) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      starName += CharStep(name, starName);
      p = starPattern;
      n = starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Whether a directory entry is a file the list holds. The type stored in the
// directory saves a stat for ordinary files and directories; links, and file
// systems that store no type, are looked up, and a link is followed only
// where it may be.
bool IsListedFile(int folderFd, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  if (::fstatat(folderFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISREG(st.st_mode)) return true;
  if (!S_ISLNK(st.st_mode) || !MayFollowLink(st)) return false;
  return ::fstatat(folderFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void VectorFileList::Clear() {
  m_names.clear();
  m_selected = -1;
}

void VectorFileList::Add(std::string name) { m_names.push_back(std::move(name)); }

std::string VectorFileList::Text(std::size_t index) const {
  return index < m_names.size() ? m_names[index] : std::string();
}

void VectorFileList::Select(long index) {
  m_selected = (index >= 0 && static_cast<std::size_t>(index) < m_names.size()) ? index : -1;
}

bool MatchFileType(std::string_view pattern, std::string_view name) {
  if (MatchWildcards(pattern, name)) return true;
  return pattern.ends_with(".*") && MatchWildcards(pattern.substr(0, pattern.size() - 2), name);
}

void FileListGatherer::See(const dirent& entry, int readFd) {
  const std::string_view name(entry.d_name);
  if (!MatchFileType(m_pattern, name) || !IsListedFile(readFd, entry)) return;
  // A temporary file that a killed conversion left is no file of the user's;
  // the next conversion in the folder removes it.
  if (name == kTempFileName && IsMarkedTempFile(readFd, name)) return;
  m_names.emplace_back(name);
}

FileListResult FileListGatherer::Finish(FileList& list, const EntryReading& reading) {
  list.Clear();
  std::vector<std::string> names = std::move(m_names);
  m_names.clear();
  if (!reading.opened) return {ListStatus::NotOpened, reading.error};
  FileListResult result;
  if (reading.error) result = {ListStatus::CutShort, reading.error};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return FileNameLess(a, b); });
  for (std::string& name : names) list.Add(std::move(name));
  return result;
}

FileListResult RefreshFileList(FileList& list, const OpenFolder& folder, std::string_view pattern) {
  list.Clear();
  if (folder.empty()) return {ListStatus::NoFolder, {}};
  if (!folder.IsOpen()) return {ListStatus::NotOpened, folder.error()};
  FileListGatherer gatherer(pattern);
  const EntryReading reading = ForEachEntry(folder.fd(), [&](const dirent& entry, int readFd) {
    gatherer.See(entry, readFd);
    return true;
  });
  return gatherer.Finish(list, reading);
}

}  // namespace zormin
