#pragma once
// The conversion run: the tags of the selected file, or of every listed file,
// to upper or lower case, with the questions and the closing message.

#include <filesystem>
#include <string>
#include <string_view>

#include "convert/charset.h"
#include "convert/text_convert.h"
#include "core/case_mode.h"
#include "core/message.h"
#include "folder/file_list.h"
#include "core/texts.h"

namespace zormin {

// The window's choices at the moment of the click. The defaults are the
// window's at start-up.
struct ConversionOptions {
  std::string fileType{kDefaultFileType};    // the pattern the list was made with
  std::string subFolder{kDefaultSubFolder};  // output folder name in subfolder mode
  CaseMode mode = CaseMode::Upper;
  bool allFiles = false;                 // false: the selected entry only
  bool overwrite = true;                 // false: copies into `subFolder`
  Encoding encoding = Encoding::Auto;
  LineEnds lineEnds = LineEnds::Keep;
  bool skipBinary = false;               // see ConvertOptions
  bool sync = true;                      // see ConvertOptions
};

// How a run ended. Only Converted means that every file asked for was
// converted; every other outcome has shown a message saying why not.
enum class ConversionOutcome {
  Converted,        // closing message shown
  NoFolder,         // no folder selected
  Declined,         // the question about "*.*" answered No
  NoFiles,          // all-files run over an empty list
  NothingSelected,  // selected-entry run with no entry selected
  Busy,             // another run holds the folder: nothing was touched
  Failed,           // some file failed (its own message was shown)
  Cancelled,        // stopped between two files at the user's request
};

// Converts the selected entry of `list`, or every entry, in `folder` (empty:
// none selected yet). The folder is held for the whole run (OpenFolder::Lock):
// while another run holds it, this one says so and touches nothing. The list
// is neither refreshed nor is its selection changed.
// `counts`, when given, gets the files tried and changed added to it.
ConversionOutcome StartConversion(const OpenFolder& folder, const ConversionOptions& options, FileList& list,
                                  MessageSink& sink, RunCounts* counts = nullptr);

// Takes `folder` for a run, or says why not (another run holds it): the
// message is shown and the lock comes back empty. A folder that is not open
// is not taken and not reported here: its files fail one by one.
FolderLock TakeFolder(const OpenFolder& folder, MessageSink& sink);

}  // namespace zormin
