/*
 * Prints the preview modes and run statistics, and wraps a message sink so that one run over a
 * folder tree behaves as a single run. PreviewPrinter is built from the checked PreviewChoice and
 * receives each file or rename through File or Rename. It counts these and writes their output to
 * standard output; Status then turns the counts and any write failure into the exit code. TreeSink
 * forwards to an inner sink per folder: it drops each folder's closing messages and asks the
 * all-files question once. It also prefixes names with the relative path and shifts progress
 * indices into whole-tree numbers.
 */
#include "cli/preview.h"

#include <unistd.h>

#include <cerrno>

#include "files/file_io.h"
#include "files/folder_name.h"
#include "messages/message_texts.h"

namespace zormin::cli {

bool CheckPreviewChoice(const PreviewChoice& choice) {
  if (choice.dryRun && (choice.check || choice.diff)) {
    UsageError(_("--dry-run excludes --check and --diff"));
    return false;
  }
  return true;
}

PreviewPrinter::PreviewPrinter(const PreviewChoice& choice, ConsoleSink& sink) : m_choice(choice), m_sink(sink) {
  // Color is used for Always, or for Auto only when standard output is a terminal; otherwise
  // m_colors keeps its initial value.
  const bool color = choice.color == ColorWhen::Always ||
                     (choice.color == ColorWhen::Auto && ::isatty(STDOUT_FILENO) != 0);
  if (color) m_colors = kTerminalDiffColors;
}

void PreviewPrinter::Out(std::string_view text) {
  m_sink.EndRun();  // no progress line in the way
  // Only the first failed write is reported, but every failure sets m_failed, so Status returns
  // kExitFailed.
  if (const std::error_code error = WriteAll(STDOUT_FILENO, text.data(), text.size())) {
    if (!m_outFailed) {
      Say({}, _("cannot write to standard output"), error.message());
    }
    m_outFailed = true;
    m_failed = true;
  }
}

void PreviewPrinter::File(std::string_view shown, const FilePreview& preview, std::string_view copy) {
  ++m_counts.lookedAt;
  if (preview.changed) ++m_counts.changed;
  // Diff is tested before check, so with both set only the diff is printed; unchanged files print
  // nothing in either mode.
  if (m_choice.diff) {
    if (preview.changed) {
      // As every name the command line prints: a control character in it
      // could end the line early or command the terminal.
      const std::string name = ShowListedName(shown);
      Out(UnifiedDiff(preview.original, preview.converted, "a/" + name, "b/" + name, m_colors));
    }
  } else if (m_choice.check) {
    if (preview.changed) Out(ShowListedName(shown) + "\n");
  } else if (m_choice.dryRun) {
    // In a dry run a file that gets a copy is listed with its copy's name, even when its content
    // is unchanged.
    if (!copy.empty()) {
      Out(ShowListedName(shown) + " -> " + ShowListedName(copy) + "\n");
    } else if (preview.changed) {
      Out(ShowListedName(shown) + "\n");
    }
  }
}

void PreviewPrinter::Rename(std::string_view from, std::string_view to) {
  ++m_counts.lookedAt;
  // A name that stays the same counts as looked at but not changed.
  if (from == to) return;
  ++m_counts.changed;
  Out(ShowListedName(from) + " -> " + ShowListedName(to) + "\n");
}

int PreviewPrinter::Status() const {
  if (m_failed) return kExitFailed;
  // With --check, any change fails the run: 3 looked at, 1 changed gives kExitFailed.
  return m_choice.check && m_counts.changed > 0 ? kExitFailed : kExitOk;
}

void PrintStats(StatsKind kind, const RunCounts& counts, ConsoleSink& sink) {
  const std::string looked = std::to_string(counts.lookedAt);
  const std::string changed = std::to_string(counts.changed);
  std::string line;
  switch (kind) {
    case StatsKind::Converted: line = FillIn(_("files looked at: %s, changed: %s"), {looked, changed}); break;
    case StatsKind::WouldConvert: line = FillIn(_("files looked at: %s, would change: %s"), {looked, changed}); break;
    case StatsKind::Renamed: line = FillIn(_("files looked at: %s, names rewritten: %s"), {looked, changed}); break;
    case StatsKind::WouldRename:
      line = FillIn(_("files looked at: %s, names to rewrite: %s"), {looked, changed});
      break;
  }
  sink.EndRun();
  Say({}, line);
}

MessageAnswer TreeSink::ShowMessage(const Message& message, MessageButtons buttons, MessageIcon icon) {
  // Each folder's end of the work is the whole tree's to say.
  if (buttons == MessageButtons::Ok && (IsClosingMessage(message.id) || message.id == MessageId::NoFiles)) {
    return MessageAnswer::Ok;
  }
  if (message.id == MessageId::ConfirmAllFiles) {
    // The first answer is kept and returned for every later folder without asking again; any
    // answer but Yes stops the tree.
    if (!m_allFilesAnswer) m_allFilesAnswer = m_inner.ShowMessage(message, buttons, icon);
    if (*m_allFilesAnswer != MessageAnswer::Yes) m_stopped = true;
    return *m_allFilesAnswer;
  }
  const MessageAnswer answer = m_inner.ShowMessage(message, buttons, icon);
  // The only other question asks whether to stop after a failed rename.
  if (buttons == MessageButtons::YesNo && answer == MessageAnswer::Yes) m_stopped = true;
  return answer;
}

void TreeSink::BeginFile(std::string_view name) {
  // A message about the folder itself names the folder, from the top.
  m_inner.BeginFile(m_relative + std::string(name));
}

bool TreeSink::ContinueRun(std::size_t index, std::size_t /*total*/, std::string_view name) {
  // Example: with m_offset 10, a folder's index 2 is reported as 12 out of m_total.
  return m_inner.ContinueRun(m_offset + index, m_total, m_relative + std::string(name));
}

}  // namespace zormin::cli
