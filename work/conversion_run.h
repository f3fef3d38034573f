#pragma once
// The conversion run: the tags of the selected file, or of every listed file,
// to upper or lower case, with the questions and the closing message.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "files/convert_file.h"
#include "files/folder_name.h"
#include "messages/deferred_sink.h"
#include "messages/message.h"
#include "text/case_mode.h"
#include "text/charset.h"
#include "text/text_convert.h"
#include "work/file_list.h"
#include "work/ordered_work.h"

namespace zormin {

// The window's choices at the moment of the click. The defaults are the
// window's at start-up.
struct ConversionOptions {
  std::string fileType{kDefaultFileType};  // the pattern the list was made with
  CaseMode mode = CaseMode::Upper;
  bool allFiles = false;  // false: the selected entry only
  ConvertOptions file;    // how each file is converted, and where it goes
  // Threads that convert files of an all-files run side by side: 0, one a
  // processor; 1, one file after the other on the calling thread.
  unsigned jobs = 0;
  // Called on the thread that converted the file at `index` of the list
  // ahead of its turn, once it is ready: what a test waits for, where it
  // would otherwise guess how long the threads take.
  std::function<void(std::size_t index)> convertedAhead;
  // Where the syncs of the folders go, to be made together with those of
  // other runs (the folders of a tree); null: the run makes them at its end.
  FolderSyncs* folderSyncs = nullptr;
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

// A folder of a run over several folders (ConvertFolders).
struct RunFolder {
  const OpenFolder* folder = nullptr;  // open, and held by the caller until ConvertFolders returns
  FileList* list = nullptr;
  ConversionOutcome outcome = ConversionOutcome::Converted;  // as StartConversion would have returned
};

// StartConversion of every file of each folder (an all-files run), the
// folders one after the other, as one run: the files of all the folders are
// converted side by side, where each folder's own run would wait for its
// last file before the next folder's first. What `sink` is told, and each
// folder's outcome, are what StartConversion over each folder in turn would
// give, `enter(index)` being called before each folder's turn. Each folder
// is held (OpenFolder::Lock) from the start of the call to its end. A run
// over files of type "*.*" must have been confirmed: no question is asked.
void ConvertFolders(std::vector<RunFolder>& folders, const ConversionOptions& options, MessageSink& sink,
                    const std::function<void(std::size_t index)>& enter, RunCounts* counts = nullptr);

// Files of a list converted side by side on a few threads (their data synced
// there too), each handed over (its messages told, its new content renamed
// over the file) only in its turn, on the calling thread: the messages come
// in the list's order, as a run of one file after the other gives them, and
// a run stopped before a file leaves that file and every later one untouched
// (what was converted ahead is dropped; nothing was renamed). A file that
// shares its folder and name with one before it is converted in its turn
// only, from what the earlier one left, as is every file where the file
// system has no unnamed temporary files, and every file from the first one
// that fails for want of descriptors or disk space on.
class ListConversion {
 public:
  struct File {
    const OpenFolder* folder = nullptr;  // held by the caller all the while
    std::string name;
    bool inTurn = false;  // converted in its turn only (the caller's reason)
    bool again = false;   // named before: converted once the earlier one has its new content
  };
  // The session is made Ready for every folder here.
  ListConversion(std::vector<File> files, CaseMode mode, const ConvertOptions& options, ConvertSession& session,
                 unsigned jobs, std::function<void(std::size_t)> convertedAhead = {});
  ~ListConversion() { Stop(); }
  // Converts file `index` (in increasing order) as ConvertFile would, telling
  // `sink` of its failures now.
  ConvertResult Take(std::size_t index, MessageSink& sink);
  // Nothing more is converted ahead; what was is dropped.
  void Stop();

 private:
  struct Slot {
    DeferredSink messages;
    PreparedFile prepared;
    ConvertResult result = ConvertResult::Converted;
  };
  ConvertResult TakeOrThrow(std::size_t index, MessageSink& sink);
  ConvertResult ConvertInTurn(const File& file, MessageSink& sink);

  std::vector<File> m_files;
  CaseMode m_mode;
  ConvertOptions m_options;
  ConvertSession& m_session;
  std::vector<Slot> m_slots;
  // Made before the threads start, and only read by them.
  ReadyFolders m_ready;
  // Held by each thread while it converts: no more than `jobs` at a time.
  HolderLimit m_converting;
  bool m_alone = false;  // nothing is converted ahead any more
  std::unique_ptr<OrderedWork> m_work;
};

// Files of a list looked at as PreviewFile looks (nothing written), side by
// side on a few threads, each handed over in its turn with its messages.
class ListPreview {
 public:
  struct File {
    const OpenFolder* folder = nullptr;  // held by the caller all the while; null: not looked at
    std::string name;
  };
  ListPreview(std::vector<File> files, CaseMode mode, const ConvertOptions& options, bool keepText, unsigned jobs);
  // What PreviewFile gives for file `index` (in increasing order), telling
  // `sink` of its failures now.
  ConvertResult Take(std::size_t index, MessageSink& sink, FilePreview& preview);

 private:
  struct Slot {
    DeferredSink messages;
    FilePreview preview;
    ConvertResult result = ConvertResult::Converted;
  };
  std::vector<File> m_files;
  CaseMode m_mode;
  ConvertOptions m_options;
  bool m_keepText;
  std::vector<Slot> m_slots;
  std::unique_ptr<OrderedWork> m_work;
};

// The number of threads that `jobs` asks for (0: one a processor).
unsigned ConversionJobs(unsigned jobs);

// Takes `folder` for a run, or says why not (another run holds it): the
// message is shown and the lock comes back empty. A folder that is not open
// is not taken and not reported here: its files fail one by one.
FolderLock TakeFolder(const OpenFolder& folder, MessageSink& sink);

}  // namespace zormin
