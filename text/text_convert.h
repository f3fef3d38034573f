#pragma once
// Conversion of a whole text: the tag-case scan (tag_scan.h) over all of it,
// and every line feed written as CR LF, or every line end as it was read.
//
// The bytes are converted where they lie, CR LF pairs included: a CR is a
// blank to the scan as a line feed is, and output only needs a CR put before
// each line feed that has none.

#include <cstddef>
#include <span>

#include "text/case_mode.h"
#include "text/charset.h"
#include "text/tag_scan.h"

namespace zormin {

// How line ends are written: CrLf puts a CR before every line feed that has
// none; Keep writes LF as LF and CR LF as CR LF. A lone CR is no line end and
// stays as it is in both.
enum class LineEnds { CrLf, Keep };

struct TextConvertOptions {
  Encoding encoding = Encoding::Auto;
  LineEnds lineEnds = LineEnds::Keep;
  // Input is read in blocks of this size (at least 512); tests make it small
  // to cut tags and characters at every place.
  std::size_t blockSize = 256 * 1024;
  // With Encoding::Auto, an input up to this size is held whole while its
  // encoding is decided; a longer one is read twice (a pipe is copied to an
  // unnamed temporary file for that).
  std::size_t wholeFileLimit = 1024 * 1024;
  // The start of the input, read from `in` already: the rest follows from
  // where `in` stands.
  std::span<const char> head;
};

// What a conversion found out on the way.
struct TextConvertReport {
  Encoding encoding = Encoding::Auto;  // the encoding that was used
  bool changed = false;                // the output differs from the input
  unsigned long long bytesWritten = 0; // the length of the output
};

// Converts `text`, the whole of an input held in memory, in place, as
// ConvertText (files/text_stream.h) would convert it, and says whether the output differs (with
// `options.lineEnds`) and in which encoding it was read. Nothing is written:
// WriteHeld (files/text_stream.h) writes it.
TextConvertReport ConvertHeld(std::span<char> text, CaseMode mode, const TextConvertOptions& options);
}  // namespace zormin
