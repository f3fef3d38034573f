#pragma once
// Conversion of a whole text: the input is cut into chunks as a line read into
// a 256-byte buffer comes (up to and including a line feed, at most 255 bytes;
// a CR LF pair counts as the one line feed it is read as), script blocks are
// copied unchanged (from the chunk that opens one, "<script" in any case, up
// to and including the chunk that closes it), every other chunk gets the tag-case scan, and every line
// feed is written as CR LF, or every line end as it was read.
//
// The bytes are converted where they lie, CR LF pairs included: a CR never
// affects the scan, so the text reads the same, and output only needs a CR put
// before each line feed that has none.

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

// The chunk and script rules over consecutive blocks of one text.
class ChunkConverter {
 public:
  // How the chunks are scanned: runs of them word-wise (unit_scan.h) where
  // it can take them, with the widest vectors or 16-byte ones; or every
  // chunk on its own, byte by byte. All three give the same bytes; the
  // choice is there to compare them.
  enum class Scan { Widest, Narrow, ChunkByChunk };
  ChunkConverter(CaseMode mode, Charset charset, Scan scan = Scan::Widest)
      : m_mode(mode), m_cursor(charset), m_scan(scan) {}

  // Converts, in place, the whole chunks at the start of `block` and returns
  // how many bytes they cover. Without `atEnd` a chunk is only taken when the
  // bytes after it are there to tell where it ends (at most 256 are needed),
  // so the rest must come again, followed by more input.
  std::size_t ConvertBlock(std::span<char> block, bool atEnd);

  // Whether the scan changed some byte so far.
  bool changed() const { return m_changed; }

  // Before anything is converted, for text whose encoding is still to be
  // decided: chunks are converted only as far as reading them as Shift_JIS,
  // as single-byte text (UTF-8, EUC-JP) and as ISO-2022-JP gives the same
  // bytes (see ConvertChunkRun). ConvertBlock stops before the first chunk
  // where the readings part, and diverged() says so; DecideEncoding then
  // lets it go on from there.
  void PostponeEncoding();
  bool diverged() const { return m_diverged; }
  void DecideEncoding(Charset charset);

 private:
  // False when the readings part at this chunk (nothing converted).
  bool ConvertChunk(std::span<char> chunk, bool opensScript, bool closesScript, bool closedAfterOpening);

  CaseMode m_mode;
  MultibyteCursor m_cursor;
  Scan m_scan;
  bool m_postponed = false;
  bool m_diverged = false;
  bool m_scriptSkip = false;
  bool m_changed = false;
};

struct TextConvertOptions {
  Encoding encoding = Encoding::Auto;
  LineEnds lineEnds = LineEnds::Keep;
  // Input is read in blocks of this size (at least 512); tests make it small
  // to cut chunks and characters at every place.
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
