#pragma once
// A text converted as it is read from a descriptor and written to another,
// through a buffer that puts line ends as they are asked for.

#include <cstddef>
#include <memory>
#include <span>

#include "text/text_convert.h"

namespace zormin {

// Writes text with its line ends as `lineEnds` says, through a buffer. The
// first failed write is remembered and nothing more is written after it.
class TextWriter {
 public:
  explicit TextWriter(int fd, LineEnds lineEnds = LineEnds::Keep, std::size_t bufferSize = 256 * 1024);
  void Write(std::span<const char> bytes);
  bool Flush();
  bool failed() const { return m_failed; }
  // Whether a CR was put before some line feed.
  bool addedCr() const { return m_addedCr; }
  // The bytes handed to the file so far.
  unsigned long long written() const { return m_written; }

 private:
  void Put(const char* data, std::size_t size);

  int m_fd;
  LineEnds m_lineEnds;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_capacity;
  std::size_t m_used = 0;
  unsigned long long m_written = 0;
  bool m_lastWasCr = false;
  bool m_addedCr = false;
  bool m_failed = false;
};

enum class StreamStatus { Ok, ReadFailed, WriteFailed };

// Converts everything read from `in` and writes it to `out`. Fills `report`,
// when given, once the conversion succeeded.
StreamStatus ConvertText(int in, int out, CaseMode mode, const TextConvertOptions& options,
                         TextConvertReport* report = nullptr);

// Writes text converted by ConvertHeld to `out` with its line ends as
// `lineEnds` says; false when a write failed (errno says why). `written`
// gets the bytes written.
bool WriteHeld(int out, std::span<const char> text, LineEnds lineEnds, unsigned long long& written);

}  // namespace zormin
