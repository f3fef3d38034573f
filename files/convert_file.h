#pragma once
// Conversion of one listed file, in place or into a copy in a subfolder.

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_io.h"
#include "files/folder_name.h"
#include "files/open_folder.h"
#include "messages/message.h"
#include "text/case_mode.h"
#include "text/charset.h"
#include "text/text_convert.h"

namespace zormin {

enum class ConvertResult {
  Converted = 0,        // converted (or copied) and the output written whole
  InputNotOpened = 1,   // "ファイルが選択されていません。"
  OutputNotOpened = 2,  // "出力ファイル・オープンエラー！"
  OutputNotWritten = 3, // "出力ファイル書き込みエラー！": write, close or rename failed
  InputNotRead = 4,     // "入力ファイル読み込みエラー！"
  ReadOnly = 5,         // "読み取り専用ファイルは上書きできません。"
  NotText = 6,          // "テキスト・ファイルではないので変換しませんでした。" (skipBinary)
  SymbolicLink = 7,     // "シンボリック・リンクは変換しません。"
  Xhtml = 8,            // "XHTMLは大文字のタグでは無効になるので変換しませんでした。" (leaveXhtml)
};

// The name the new content takes, in the folder of the file or of the copy,
// for the moment between being written whole and replacing the file (or, on
// a file system without unnamed files, all the while it is written).
inline constexpr std::string_view kTempFileName = "zormin.tmp";

struct ConvertOptions {
  bool overwrite = true;                // false: write a copy into `subFolder`
  std::string subFolder{kDefaultSubFolder};  // created in the folder if missing
  Encoding encoding = Encoding::Auto;
  LineEnds lineEnds = LineEnds::Keep;
  // Leave a file alone that does not look like text (LooksBinary). The
  // command line skips such files; the window converts what it lists.
  bool skipBinary = false;
  // With CaseMode::Upper, leave alone a page that is XHTML (LooksXhtml),
  // which upper-case names would make invalid. The command line's --force
  // converts it all the same.
  bool leaveXhtml = true;
  // Sync the new content before it replaces a file, and the folder once
  // after; false for scratch copies, where speed matters more than a power
  // cut.
  bool sync = true;
  // Set: instead of its tags' case, a file gets the bytes this gives for
  // all of its bytes (its links to renamed files rewritten, say), through
  // the same replacement. Called on any thread of a run, so it only reads.
  // A file longer than kRewriteLimit fails as one that cannot be read.
  std::function<std::string(std::string_view text)> rewrite;
};

// The longest file a `rewrite` takes, held whole.
inline constexpr std::size_t kRewriteLimit = 256 * 1024 * 1024;

// What the files of one run (or of one `tags` command) share: the
// subfolder of each folder, opened (and made) for its first copy and then
// kept, and the folders that files were renamed in, which are synced once
// at the end.
struct PreparedFile;

// What converting the files of a folder apart (PrepareFile) needs, made
// ready once on the thread that hands them over (ConvertSession::Ready) and
// from then on only read, by every thread: the folder the new content goes
// into (the folder itself, or the subfolder of the copies, opened), whose
// temporary name is clear. Kept by the descriptor of the folder the files
// are in; a folder that is not here has its files converted in their turn.
struct ReadyFolder {
  int outFd = -1;
  std::string shownOut;  // the folder's path, for messages
};
using ReadyFolders = std::map<int, ReadyFolder>;

// How a prepared file's hand-over went: its new content took the file's
// place (or there was nothing to replace); it failed (told); or the file was
// changed since it was read, and nothing was told or touched: it is to be
// converted again from what it holds now.
enum class HandOverResult { Replaced, Failed, Edited };

// The syncs of the folders that the runs over a tree renamed files in,
// made together: the first sync of a batch commits the renames of every
// folder in it, and the others find them on the disk already, where a sync
// at the end of each folder's run would wait for the disk once a folder.
// A folder is held by a descriptor of its own until it is synced, so the
// folders wait in batches: a full batch is synced before the next folder
// joins it. A folder whose sync fails fails each of its files, told to the
// sink given here with the file's name as it was shown when the folder
// joined. Nothing is to be said to be converted before Sync.
class FolderSyncs {
 public:
  explicit FolderSyncs(MessageSink& sink);
  // Syncs the folders still held; a failure then is told to no one.
  ~FolderSyncs();
  FolderSyncs(const FolderSyncs&) = delete;
  FolderSyncs& operator=(const FolderSyncs&) = delete;

  // What the names of the files of the folders that join from now on are
  // shown after (their folder's path from the top of the tree).
  void ShowNamesAfter(std::string prefix) { m_prefix = std::move(prefix); }
  // Syncs every folder held. False when some sync failed, since the
  // last Sync or in a batch synced before.
  bool Sync();
  // Files whose text changed but whose folder's sync failed: they are not
  // converted, though their content was renamed into place.
  std::size_t lostChanges() const { return m_lostChanges; }

 private:
  friend class ConvertSession;
  struct File {
    std::string shown;
    bool changed = false;
  };
  struct Folder {
    UniqueFd fd;
    std::string shownFolder;
    std::vector<File> files;
  };
  // Holds the folder `folderFd` to be synced later, with its files; false
  // when no descriptor can be had for it: then it is to be synced now.
  bool Join(int folderFd, const std::string& shownFolder, std::vector<File> files);
  void SyncHeld(MessageSink* sink);

  MessageSink& m_sink;
  std::string m_prefix;
  std::vector<Folder> m_held;
  std::size_t m_batch;
  std::size_t m_lostChanges = 0;
  bool m_failed = false;
};

class ConvertSession {
 public:
  explicit ConvertSession(bool sync = true) : m_sync(sync) {}
  // Syncs the folders that still need it; a failure then is told to no one
  // (Finish tells it).
  ~ConvertSession() { SyncFolders(nullptr); }
  ConvertSession(const ConvertSession&) = delete;
  ConvertSession& operator=(const ConvertSession&) = delete;

  // The name `sink` is told of when a file fails after its turn, at Finish
  // (as the caller named it with BeginFile); empty: the listed name.
  std::string shownName;
  // Syncs every folder a file was renamed in since the last Finish: a folder
  // whose sync fails fails every one of those files, told to `sink` with
  // the folder's name and the system's reason. False when some file failed
  // that way.
  bool Finish(MessageSink& sink) {
    SyncFolders(&sink);
    const bool ok = !m_laterFailure;
    m_laterFailure = false;
    return ok;
  }

  // Files whose converted bytes differ from their own and were handed over
  // (rewritten in place, or copied), less those whose replacement failed.
  std::size_t changedFiles = 0;

  // Makes ready what converting the files of `folder` apart (PrepareFile)
  // needs, on the thread that hands them over: the way for the temporary
  // file cleared, and for copies the subfolder opened (and made); adds it
  // to `ready`. What is not ready leaves those files to be converted in
  // their turn.
  void Ready(const OpenFolder& folder, const ConvertOptions& options, ReadyFolders& ready);

  // Whether the new files are made to survive a power cut.
  bool durable() const { return m_sync; }

  // Leaves the syncs of the folders to `syncs` from now on (null: Finish
  // syncs them): Finish hands them over, and a failure of theirs is told
  // when `syncs` makes them. The destructor still syncs what it has itself.
  void LeaveFolderSyncsTo(FolderSyncs* syncs) { m_folderSyncs = syncs; }

 private:
  friend HandOverResult HandOver(ConvertSession&, const std::string&, PreparedFile&&, MessageSink&);
  friend struct ConvertSessionAccess;
  // Clears the temporary name in `folderFd` (looked at once a run): the
  // error when it cannot be cleared, or none.
  std::error_code ClearWay(int folderFd);
  void SyncFolders(MessageSink* sink);

  // A folder files were renamed in, and those files (as shown, and whether
  // they changed), until it is synced.
  struct Renamed {
    std::string shown;
    bool changed = false;
  };
  struct Touched {
    int folderFd = -1;
    std::string shownFolder;
    std::vector<Renamed> files;
  };
  std::map<int, OpenFolder> m_subFolders;  // by the descriptor of the folder they are in
  std::map<int, bool> m_clearWays;         // folders whose temporary name was found clear
  std::vector<Touched> m_touched;
  bool m_sync;
  FolderSyncs* m_folderSyncs = nullptr;
  bool m_laterFailure = false;
  bool m_sameFile = false;  // one file, synced within the call: the sink knows the file
  friend ConvertResult ConvertFile(const OpenFolder&, const std::string&, CaseMode, const ConvertOptions&, MessageSink&,
                                   ConvertSession*);
};

// Converts `name` in `folder` to `mode`. Shows its own message for every
// failure, after noting its cause with the sink; the caller adds none. The
// file stays as it was unless the result is Converted. A replaced file keeps
// its mode, owner and group exactly; a copy gets the file's permission bits
// less the umask. Permissions that cannot be given exactly fail the
// conversion. A file whose converted bytes equal its own is left alone in
// place (its inode, time stamps and hard links stay) and counts as converted.
//
// Everything is looked up in `folder` and never through a symbolic link: a
// link is refused, and so is a name that no longer holds the file that was
// read when the new content is ready. A file that was changed (written to,
// truncated, given another mode or ACL) between its reading and the moment
// its new content would take its place is converted again from what it
// holds then, so that no change made meanwhile is undone; one that keeps
// changing fails. The subfolder is opened (and made) when the first copy is
// about to be written.
//
// The new content is synced before it takes the file's name (unless
// `options.sync` is off). The folder is synced once for the files of a
// `session`, when it is finished (a failure then fails those files and makes
// Finish false), and before the call returns without one.
ConvertResult ConvertFile(const OpenFolder& folder, const std::string& name, CaseMode mode,
                          const ConvertOptions& options, MessageSink& sink, ConvertSession* session = nullptr);

// A file converted by PrepareFile, waiting to be handed over in its turn.
struct PreparedFile {
  std::unique_ptr<ReplacementFile> out;  // null: nothing to replace
  // The file that was read, open until its replacement, which looks at it
  // once more right before it takes the file's name.
  UniqueFd input;
  std::size_t bytes = 0;
  bool changed = false;
  bool hardLinked = false;  // a file replaced in place that has other names
  std::string shownFolder;
  // Not begun: what converting it apart needs was not ready (ConvertSession::
  // Ready), the file system has no unnamed files, where only one temporary
  // file fits in a folder, or descriptors or disk space ran short (which
  // files converted ahead may hold). Nothing was told or touched; the file
  // is for ConvertFile, in its turn.
  bool needsTurn = false;
  // The file as it was opened, when it was: a file that is no longer so by
  // its turn is converted again then.
  struct Seen {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
  };
  bool opened = false;
  Seen seen;
};

// Whether `name` in `folder` is still the file `prepared` read, unchanged
// since (same inode, size, modification and change times).
bool StillAsRead(const OpenFolder& folder, const std::string& name, const PreparedFile& prepared);

// The part of ConvertFile that changes no name and asks nothing, for work
// shared out among threads: it reads the file and writes its new content
// into an unnamed temporary file, telling `sink` of any failure. It changes
// nothing shared: what it needs of its folder is in `ready`. Converted with
// a `prepared.out`: hand it over with HandOver, in the list's order.
ConvertResult PrepareFile(const OpenFolder& folder, const std::string& name, CaseMode mode,
                          const ConvertOptions& options, MessageSink& sink, const ReadyFolders& ready,
                          PreparedFile& prepared);
// Syncs the data of a prepared file (on a thread that may wait for the
// disk), so that the hand-over need not. A failure is told to `sink` and
// drops the new content (the file stays as it is); one for want of disk
// space leaves the file to its turn.
ConvertResult FlushPrepared(PreparedFile& prepared, MessageSink& sink);
// Gives a prepared file its new content, as ConvertFile does: the data is
// synced (unless FlushPrepared did) and the file renamed over the original,
// whose folder the session syncs at Finish. A failure is told to `sink`
// under `name`. Edited: convert it again (ConvertFile).
HandOverResult HandOver(ConvertSession& session, const std::string& name, PreparedFile&& prepared, MessageSink& sink);

// Fails the conversion of a file for an error that came as an exception
// (the memory ran out: std::bad_alloc), telling `sink` as any failure to
// read the file; the file stays as it was.
ConvertResult FailUnexpectedly(MessageSink& sink, const std::exception_ptr& thrown);

// What converting a file would give, found without writing anything.
struct FilePreview {
  bool changed = false;   // the converted bytes differ from the file's
  std::string original;   // with `keepText`: the file's bytes
  std::string converted;  // with `keepText`: the bytes a conversion writes
};

// Converts `name` in `folder` in memory: the file is opened and checked as
// ConvertFile opens and checks it (never through a link, a regular file, text
// unless `options.skipBinary` is off), and a failure to open or read it is
// shown the same way, but nothing is created, written, locked or removed, in
// the folder or anywhere else. Converted: `preview` holds the answer. What
// only writing can find out (a read-only file, a subfolder that cannot be
// made, a full disk) is not foreseen.
ConvertResult PreviewFile(const OpenFolder& folder, const std::string& name, CaseMode mode,
                          const ConvertOptions& options, bool keepText, MessageSink& sink, FilePreview& preview);

}  // namespace zormin
