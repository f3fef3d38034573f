#pragma once
// The settings file: one line, the folder selected last, in "ZORMIN.INI".
//
// It lives in $XDG_CONFIG_HOME/zormin (~/.config/zormin when that is not
// set), made on the first write; a "ZORMIN.INI" already in the folder the
// program was started in is used instead, so that a folder set up that way
// keeps its settings.
//
// The folder is opened once, when the object is made (or, when it does not
// exist yet, when it is made), and the file is read and written through that
// descriptor: a later change of the working directory, or of the folder's
// path, does not move the file. A symbolic link named "ZORMIN.INI" is
// followed only when it belongs to the user; a link that another user owns
// is never followed, so it cannot steer a write onto one of the user's files.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_io.h"

namespace zormin {

inline constexpr std::string_view kSettingsFileName = "ZORMIN.INI";
// The folder of the settings file under the user's configuration folder.
inline constexpr std::string_view kSettingsFolderName = "zormin";

class SettingsFile {
 public:
  // No settings file: Read finds nothing and Write does nothing.
  SettingsFile() = default;
  // "ZORMIN.INI" in `folder`. The folder is opened now if it exists, else
  // made (with its missing parents, for the user alone) by the first Write.
  explicit SettingsFile(const std::filesystem::path& folder);

  // Where the program keeps its settings: in `startFolder` when a
  // "ZORMIN.INI" is there (a regular file, or a link of the user's own),
  // else in `configHome`/zormin. An empty `startFolder` is not looked at;
  // with an empty `configHome` too there is no settings file.
  static SettingsFile Locate(const std::filesystem::path& startFolder, const std::filesystem::path& configHome);
  // The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
  // path, else $HOME/.config (the home folder from the user database when
  // HOME is not set); empty when none can be found.
  static std::filesystem::path ConfigHome();
  // Locate from the working directory and ConfigHome, as the program starts.
  static SettingsFile AtStart();

  const std::filesystem::path& path() const { return m_path; }

  // The whole first line (a CR LF line end read as LF and dropped), or an
  // empty folder when the file is empty or its first line cannot be a path
  // (it holds a NUL byte, or is longer than kMaxLine). nullopt when the file
  // cannot be opened or read, or is a link that another user owns.
  std::optional<std::string> Read() const;

  // Replaces the file with `folder` and a CR LF line end, by a new file
  // written whole beside it and renamed over it. A read-only file, one whose
  // owner cannot be kept, anything but a regular file or a link of the
  // user's own, or a folder that takes no new file stays as it was. Failure
  // is silent.
  void Write(std::string_view folder) const;

  static constexpr std::size_t kMaxLine = 64 * 1024;

 private:
  // The folder's descriptor, opened (and made, when `make`) if not open yet;
  // -1 when it cannot be.
  int Folder(bool make) const;

  std::filesystem::path m_path;
  std::filesystem::path m_folderPath;
  // Shared by copies: one descriptor for the life of the program.
  std::shared_ptr<UniqueFd> m_folder;
};

}  // namespace zormin
