#pragma once
// What --check, --diff, --dry-run and --stats print, and the sink that runs
// one command over the folders of a tree (--recursive).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "files/convert_file.h"
#include "text/unified_diff.h"
#include "work/file_list.h"

namespace zormin::cli {

enum class ColorWhen { Auto, Always, Never };

// The options that ask for a look at the work instead of the work itself.
struct PreviewChoice {
  bool check = false;   // name each file that would change; status 1 if some would
  bool diff = false;    // print the change of each file as a unified diff
  bool dryRun = false;  // say what would be done, one line a file
  bool stats = false;   // a closing line with the figures
  ColorWhen color = ColorWhen::Auto;
  // Whether anything is to be written at all.
  bool WritesNothing() const { return check || diff || dryRun; }
  // Whether the closing figures are printed (--check always has them,
  // unless --quiet drops them).
  bool PrintsStats(bool quiet) const { return stats || (check && !quiet); }
};

// The options that exclude each other; false after a usage message.
bool CheckPreviewChoice(const PreviewChoice& choice);

// Prints what a preview found, file by file, to standard output: the name
// of each file that would change (--check), its diff (--diff), or what would
// be done with it (--dry-run).
class PreviewPrinter {
 public:
  PreviewPrinter(const PreviewChoice& choice, ConsoleSink& sink);

  // A file looked at: `shown` as messages name it, `changed` whether its text
  // would change. `preview` holds both texts when --diff asked for them.
  // `copy`: the copy that a run into a subfolder would write (--dry-run).
  void File(std::string_view shown, const FilePreview& preview, std::string_view copy = {});
  // A file that would be renamed (--dry-run of names).
  void Rename(std::string_view from, std::string_view to);
  // A file that failed (its message has been shown).
  void Failed() { ++m_counts.lookedAt; m_failed = true; }

  const RunCounts& counts() const { return m_counts; }
  bool failed() const { return m_failed; }
  // The exit status of the preview: 1 for a failure, and with --check for a
  // file that would change.
  int Status() const;

 private:
  void Out(std::string_view text);

  PreviewChoice m_choice;
  ConsoleSink& m_sink;
  DiffColors m_colors;
  RunCounts m_counts;
  bool m_failed = false;
  bool m_outFailed = false;
};

enum class StatsKind { Converted, WouldConvert, Renamed, WouldRename };

// The closing line of figures, as a message on standard error.
void PrintStats(StatsKind kind, const RunCounts& counts, ConsoleSink& sink);

// The sink of one folder of a tree: names are shown from the top folder
// ("a/b/NAME"), the progress counts the files of the whole tree, the closing
// message and "no files" of each folder are left to the end of the whole
// work, and a question is asked once for the whole tree.
class TreeSink : public MessageSink {
 public:
  // `total`: the files of the whole tree.
  TreeSink(ConsoleSink& inner, std::size_t total) : m_inner(inner), m_total(total) {}
  // The folder that comes next, with the files it has to do; the progress
  // counts on from those of the folders before it.
  void Enter(std::string_view relative, std::size_t count) {
    m_relative = relative;
    m_offset += m_count;
    m_count = count;
  }
  MessageAnswer ShowMessage(const Message& message, MessageButtons buttons, MessageIcon icon) override;
  void BeginFile(std::string_view name) override;
  void NoteCause(std::error_code error, std::string_view path) override { m_inner.NoteCause(error, path); }
  void Notice(const Message& message) override { m_inner.Notice(message); }
  bool ContinueRun(std::size_t index, std::size_t total, std::string_view name) override;
  // A question was answered so that the work stops.
  bool stopped() const { return m_stopped; }

 private:
  ConsoleSink& m_inner;
  std::string m_relative;
  std::size_t m_total;
  std::size_t m_offset = 0;  // the files of the folders before this one
  std::size_t m_count = 0;   // this folder's
  std::optional<MessageAnswer> m_allFilesAnswer;
  bool m_stopped = false;
};

}  // namespace zormin::cli
