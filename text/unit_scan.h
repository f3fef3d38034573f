#pragma once
// The chunk rules and the tag-case scan over a run of text 64 bytes at a
// time: each byte's class (tag marks, quotes, line feeds, letters) becomes a
// bit, and the states of the scan for all 64 bytes come out of a few word
// operations instead of a step per byte. It gives exactly the bytes that
// cutting the text into chunks and scanning them one by one gives.

#include <cstddef>
#include <span>

#include "text/case_mode.h"
#include "text/tag_scan.h"

namespace zormin {

// Whether this build and processor have the word-wise scan at all. Without
// it ConvertChunkRun converts nothing and returns `from`.
bool HaveChunkRun();

// The vectors the word-wise scan classifies and changes bytes with: the
// widest the processor has, or 16-byte ones, which every x86-64 has (to
// compare the two).
enum class ChunkRunVectors { Widest, Narrow };

// Converts, in place, the chunks of `text` from `from` on (a chunk start) as
// long as each one starts at least 256 bytes before `stop`, so that where it
// ends is known and it cannot reach a byte at `stop` or later. Returns the
// start of the first chunk not converted (text.size() when all were). The
// chunks run as a line read into a 256-byte buffer comes (see text_convert.h).
// Only for SingleByte and ShiftJis text: an ISO-2022-JP cursor converts
// nothing here. `changed` is set when some byte changed.
//
// With `diverged`, for text whose encoding is not known yet: the cursor is a
// ShiftJis one, and a chunk is converted only while reading it as Shift_JIS
// and reading it as single-byte text give the same bytes and it holds no
// ESC, SO or SI (the shifts of ISO-2022-JP). At the first chunk where that is
// not so, `*diverged` is set and that chunk's start returned; the cursor is
// as at that start. Bytes of that chunk may have been converted already, in
// ways every reading agrees on, so converting it once more, as whatever
// encoding is decided, gives what converting it from scratch gives.
std::size_t ConvertChunkRun(std::span<char> text, std::size_t from, std::size_t stop, CaseMode mode,
                            MultibyteCursor& cursor, bool& changed, bool* diverged = nullptr,
                            ChunkRunVectors vectors = ChunkRunVectors::Widest);

}  // namespace zormin
