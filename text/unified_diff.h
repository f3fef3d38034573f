#pragma once
// The difference of two texts as a unified diff, as `diff -u` prints it:
// "--- a/NAME" and "+++ b/NAME", then hunks of changed lines with three lines
// of context. Lines are byte strings up to and including their line feed;
// a last line without one is followed by "\ No newline at end of file".

#include <string>
#include <string_view>

namespace zormin {

// The escapes that colour each kind of line; all empty: no colour.
struct DiffColors {
  std::string_view header;   // "---" and "+++"
  std::string_view hunk;     // "@@ ... @@"
  std::string_view removed;  // "-" lines
  std::string_view added;    // "+" lines
  std::string_view reset;
};

// The colours `git diff` uses on a terminal.
inline constexpr DiffColors kTerminalDiffColors{"\033[1m", "\033[36m", "\033[31m", "\033[32m", "\033[m"};

// The diff of `before` and `after` under the names `oldName` and `newName`
// (printed as they are); empty when the texts are equal.
//
// A conversion changes the case of letters and may put a CR before a line
// feed, but never adds or removes a line feed: line N of the one text is line
// N of the other, and a hunk is a run of changed lines with its context.
// Texts with different numbers of lines (which no conversion makes) come out
// as one hunk that replaces every line: still a diff that `patch` applies.
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view oldName,
                        std::string_view newName, const DiffColors& colors = {});

}  // namespace zormin
