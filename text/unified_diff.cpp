#include "text/unified_diff.h"

#include <algorithm>
#include <vector>

namespace zormin {

namespace {

constexpr std::size_t kContext = 3;

// The lines of `text`, each with its line feed; the last may have none.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// "start,count" of a hunk's side; diff -u writes a count of 1 as the start
// alone, and an empty side as the line before it with a count of 0.
std::string Range(std::size_t first, std::size_t count) {
  if (count == 1) return std::to_string(first + 1);
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

class Printer {
 public:
  Printer(std::string& out, const DiffColors& colors) : m_out(out), m_colors(colors) {}

  void Colored(std::string_view color, std::string_view text) {
    m_out.append(color).append(text).append(color.empty() ? std::string_view() : m_colors.reset).push_back('\n');
  }
  // One line of a hunk: its mark, its bytes, and the line feed it lacks at
  // the end of the text followed by the note that it lacked one.
  void Line(char mark, std::string_view color, std::string_view line) {
    const bool ended = !line.empty() && line.back() == '\n';
    if (ended) line.remove_suffix(1);
    m_out.append(color).push_back(mark);
    m_out.append(line);
    if (!color.empty()) m_out.append(m_colors.reset);
    m_out.push_back('\n');
    if (!ended) m_out.append("\\ No newline at end of file\n");
  }

 private:
  std::string& m_out;
  const DiffColors& m_colors;
};

}  // namespace

std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view oldName,
                        std::string_view newName, const DiffColors& colors) {
  std::string out;
  if (before == after) return out;
  const std::vector<std::string_view> oldLines = SplitLines(before);
  const std::vector<std::string_view> newLines = SplitLines(after);
  Printer print(out, colors);
  print.Colored(colors.header, std::string("--- ").append(oldName));
  print.Colored(colors.header, std::string("+++ ").append(newName));

  if (oldLines.size() != newLines.size()) {
    print.Colored(colors.hunk, "@@ -" + Range(0, oldLines.size()) + " +" + Range(0, newLines.size()) + " @@");
    for (std::string_view line : oldLines) print.Line('-', colors.removed, line);
    for (std::string_view line : newLines) print.Line('+', colors.added, line);
    return out;
  }

  const std::size_t count = oldLines.size();
  const auto differs = [&](std::size_t i) { return oldLines[i] != newLines[i]; };
  std::size_t i = 0;
  while (i < count) {
    if (!differs(i)) {
      ++i;
      continue;
    }
    // A hunk runs from the first change, with its context, to the last change
    // that is followed by more unchanged lines than two contexts hold: where
    // the two contexts would meet or touch, the hunks are one.
    const std::size_t first = i >= kContext ? i - kContext : 0;
    std::size_t lastChange = i;
    for (std::size_t j = i + 1; j < count && j <= lastChange + 2 * kContext + 1; ++j) {
      if (differs(j)) lastChange = j;
    }
    const std::size_t end = std::min(count, lastChange + 1 + kContext);
    const std::string range = Range(first, end - first);
    print.Colored(colors.hunk, "@@ -" + range + " +" + range + " @@");
    for (std::size_t k = first; k < end;) {
      if (!differs(k)) {
        print.Line(' ', {}, oldLines[k++]);
        continue;
      }
      std::size_t runEnd = k;
      while (runEnd < end && differs(runEnd)) ++runEnd;
      for (std::size_t r = k; r < runEnd; ++r) print.Line('-', colors.removed, oldLines[r]);
      for (std::size_t r = k; r < runEnd; ++r) print.Line('+', colors.added, newLines[r]);
      k = runEnd;
    }
    i = end;
  }
  return out;
}

}  // namespace zormin
