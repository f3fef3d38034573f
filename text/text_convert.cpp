/*
 * Converts a whole text held in memory: picks its encoding with the detector when asked for Auto,
 * runs the tag-case scan over it in place, and reports whether the output will differ.
 */
#include "text/text_convert.h"

#include <cstring>

namespace zormin {

namespace {

// Whether some line feed in `text` has no CR before it.
bool HasBareLineFeed(std::span<const char> text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (lf == nullptr) return false;
    // A line feed at the text's first byte has nothing before it, so it counts as bare, and lf[-1]
    // is never read.
    if (lf == text.data() || lf[-1] != '\r') return true;
    p = lf + 1;
  }
  return false;
}

}  // namespace

TextConvertReport ConvertHeld(std::span<char> text, CaseMode mode, const TextConvertOptions& options) {
  TextConvertReport report;
  report.encoding = options.encoding;
  if (report.encoding == Encoding::Auto) {
    CharsetDetector detector;
    detector.Feed(text);
    report.encoding = detector.Result();
  }
  const bool changed = ConvertLineTags(text, mode, CharsetOf(report.encoding));
  // No CR is inserted here, so under CrLf one bare line feed already makes the output differ.
  report.changed = changed || (options.lineEnds == LineEnds::CrLf && HasBareLineFeed(text));
  return report;
}

}  // namespace zormin
