#pragma once
// The file-name case change: the selected file, or every listed file, renamed
// so that its whole name is upper or lower case.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "files/folder_name.h"
#include "messages/message.h"
#include "text/case_mode.h"
#include "work/file_list.h"

namespace zormin {

// The extended attribute that holds the listed name of a file while it bears
// kRenameTempName.
inline constexpr const char* kRenameMark = "user.zormin.name";

struct NameCaseOptions {
  std::string fileType{kDefaultFileType};  // the list is rebuilt with it at the end
  bool allFiles = false;           // false: the selected entry only
  // Before renaming, the listed pages are read, and where they link to
  // files that are to be renamed, the user is asked whether those links are
  // to be rewritten to the new names too (RenameBreaksLinks); they are, after
  // the renaming, when the answer is yes.
  bool askAboutLinks = false;
};

// How a change ended. Only Renamed means that every file asked for got its
// new name; every other outcome has shown a message saying why not.
enum class NameCaseOutcome {
  Renamed,
  NoFolder,         // no folder selected
  NoFiles,          // the list is empty
  NothingSelected,  // selected-entry mode with no entry selected
  Busy,             // another run holds the folder: nothing was renamed
  Failed,           // some file kept its name (and the run went on, if asked)
  Stopped,          // some file kept its name and the run was stopped
  Cancelled,        // stopped between two files at the user's request
};

// The new name of a file: ASCII letters mapped, every other byte kept. A name
// that is valid UTF-8 has no other letters to map; any other name is read as
// Shift_JIS, whose second bytes of double-byte characters can look like
// ASCII letters and are kept too.
std::string MapNameCase(std::string_view name, CaseMode mode);

// Renames the selected entry of `list`, or every entry of `folder`, to `mode`
// case, every name looked up through the folder's descriptor, with the
// folder held (OpenFolder::Lock) for the whole change: while another run
// holds it, this one says so and renames nothing. By
// way of kRenameTempName only where the file system folds case. A file that
// cannot take its new name keeps its listed name, and no file is ever left
// under the temporary name but by a kill; a file so left (and marked) gets its
// listed name back first. Afterwards the list is rebuilt and the entry at the
// position selected before is selected again (none if there is none there).
// `counts`, when given, gets the files tried and renamed added to it.
NameCaseOutcome ChangeNameCase(CaseMode mode, const OpenFolder& folder, const NameCaseOptions& options, FileList& list,
                               MessageSink& sink, RunCounts* counts = nullptr);

}  // namespace zormin
