#pragma once
// A text converted as it is read from a descriptor and written to another,
// through a buffer that puts line ends as they are asked for.

#include <cstddef>
#include <memory>
#include <span>
#include <system_error>

#include "text/text_convert.h"

namespace zormin {

// Writes text with its line ends as `lineEnds` says, through a buffer. The
// first failed write is remembered and nothing more is written after it.
class TextWriter {
 public:
  explicit TextWriter(int fd, LineEnds lineEnds = LineEnds::Keep, std::size_t bufferSize = 256 * 1024);
  void Write(std::span<const char> bytes);
  // Hands what the buffer holds to the file: the error of the first write
  // that failed (then or before), or none.
  std::error_code Flush();
  const std::error_code& error() const { return m_error; }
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
  std::error_code m_error;
};

enum class StreamStatus { Ok, ReadFailed, WriteFailed };

// How a conversion of a stream ended: Ok, or which side failed and why.
struct StreamOutcome {
  StreamStatus status = StreamStatus::Ok;
  std::error_code error;
};

// Converts everything read from `in` and writes it to `out`. Fills `report`,
// when given, once the conversion succeeded.
StreamOutcome ConvertText(int in, int out, CaseMode mode, const TextConvertOptions& options,
                          TextConvertReport* report = nullptr);

// Writes text converted by ConvertHeld to `out` with its line ends as
// `lineEnds` says: the error of a write that failed, or none. `written` gets
// the bytes written.
std::error_code WriteHeld(int out, std::span<const char> text, LineEnds lineEnds, unsigned long long& written);

}  // namespace zormin
