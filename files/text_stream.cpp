#include "files/text_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/file_io.h"

namespace zormin {

namespace {

// How far a stream has come: the bytes at the start of the buffer not
// converted yet, and whether the input has ended.
struct StreamState {
  std::size_t have = 0;
  bool atEnd = false;
};

// Converts what is read from `in` into a buffer of `capacity` bytes, block
// by block, up to its end, or up to where the converter's readings part
// (TagScanner::diverged). `detector`, when given, is fed what is read.
StreamOutcome Stream(int in, TextWriter& writer, TagScanner& converter, char* buffer, std::size_t capacity,
                     StreamState& state, CharsetDetector* detector = nullptr) {
  for (;;) {
    if (!state.atEnd && state.have < capacity) {
      const ssize_t n = ::read(in, buffer + state.have, capacity - state.have);
      if (n < 0) {
        if (errno == EINTR) continue;
        return {StreamStatus::ReadFailed, Errno(errno)};
      }
      if (n == 0) {
        state.atEnd = true;
      } else {
        if (detector != nullptr) detector->Feed({buffer + state.have, static_cast<std::size_t>(n)});
        state.have += static_cast<std::size_t>(n);
      }
    }
    const std::size_t used = converter.ConvertBlock({buffer, state.have}, state.atEnd);
    writer.Write({buffer, used});
    if (writer.error()) return {StreamStatus::WriteFailed, writer.error()};
    std::memmove(buffer, buffer + used, state.have - used);
    state.have -= used;
    if (converter.diverged() || (state.atEnd && state.have == 0)) return {};
  }
}

// An unnamed file in the temporary folder, gone when closed.
UniqueFd OpenSpoolFile() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  return UniqueFd(::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

}  // namespace

std::error_code WriteHeld(int out, std::span<const char> text, LineEnds lineEnds, unsigned long long& written) {
  written = 0;
  if (lineEnds == LineEnds::Keep) {
    if (const std::error_code error = WriteAll(out, text.data(), text.size())) return error;
    written = text.size();
    return {};
  }
  TextWriter writer(out, lineEnds);
  writer.Write(text);
  if (const std::error_code error = writer.Flush()) return error;
  written = writer.written();
  return {};
}

TextWriter::TextWriter(int fd, LineEnds lineEnds, std::size_t bufferSize)
    : m_fd(fd),
      m_lineEnds(lineEnds),
      m_buffer(std::make_unique_for_overwrite<char[]>(bufferSize)),
      m_capacity(bufferSize) {}

void TextWriter::Put(const char* data, std::size_t size) {
  if (m_error) return;
  if (m_used + size > m_capacity) {
    if (Flush()) return;
    if (size > m_capacity) {
      m_error = WriteAll(m_fd, data, size);
      m_written += size;
      return;
    }
  }
  std::memcpy(m_buffer.get() + m_used, data, size);
  m_used += size;
}

void TextWriter::Write(std::span<const char> bytes) {
  if (m_lineEnds == LineEnds::Keep) {
    Put(bytes.data(), bytes.size());
    return;
  }
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (lf == nullptr) {
      Put(p, static_cast<std::size_t>(end - p));
      m_lastWasCr = end[-1] == '\r';
      return;
    }
    const bool hasCr = (lf > p) ? lf[-1] == '\r' : m_lastWasCr;
    Put(p, static_cast<std::size_t>(lf - p));
    Put(hasCr ? "\n" : "\r\n", hasCr ? 1 : 2);
    m_addedCr |= !hasCr;
    m_lastWasCr = false;
    p = lf + 1;
  }
}

std::error_code TextWriter::Flush() {
  if (m_error) return m_error;
  if (m_used > 0) m_error = WriteAll(m_fd, m_buffer.get(), m_used);
  m_written += m_used;
  m_used = 0;
  return m_error;
}

StreamOutcome ConvertText(int in, int out, CaseMode mode, const TextConvertOptions& options,
                          TextConvertReport* report) {
  const std::size_t blockSize = std::max<std::size_t>(options.blockSize, 512);
  TextWriter writer(out, options.lineEnds);
  const auto finish = [&](StreamOutcome outcome, Encoding encoding, const TagScanner& converter) {
    if (outcome.status == StreamStatus::Ok) {
      if (const std::error_code error = writer.Flush()) outcome = {StreamStatus::WriteFailed, error};
    }
    if (outcome.status == StreamStatus::Ok && report != nullptr) {
      report->encoding = encoding;
      report->changed = converter.changed() || writer.addedCr();
      report->bytesWritten = writer.written();
    }
    return outcome;
  };
  const auto readFailed = [](const std::error_code& error) { return StreamOutcome{StreamStatus::ReadFailed, error}; };

  const std::span<const char> head = options.head;
  if (options.encoding != Encoding::Auto) {
    TagScanner converter(mode, CharsetOf(options.encoding));
    const std::size_t capacity = std::max(blockSize, head.size());
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    if (!head.empty()) std::memcpy(buffer.get(), head.data(), head.size());
    StreamState state{head.size(), false};
    return finish(Stream(in, writer, converter, buffer.get(), capacity, state), options.encoding, converter);
  }

  // The encoding is decided from the whole input before anything is converted.
  const std::size_t limit = std::max(options.wholeFileLimit, blockSize);
  const std::size_t capacity = std::max(limit + 1, head.size());
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  if (!head.empty()) std::memcpy(buffer.get(), head.data(), head.size());
  const ReadCount first = head.size() > limit ? ReadCount() : ReadAll(in, buffer.get() + head.size(), limit + 1 - head.size());
  if (first.error) return readFailed(first.error);
  CharsetDetector detector;
  const auto length = head.size() + first.count;
  detector.Feed({buffer.get(), length});

  if (length <= limit) {  // the whole input is here
    const Encoding encoding = detector.Result();
    TagScanner converter(mode, CharsetOf(encoding));
    converter.ConvertBlock({buffer.get(), length}, true);
    writer.Write({buffer.get(), length});
    return finish({}, encoding, converter);
  }

  // Too long to hold. It is converted as it is read for as long as every
  // encoding it may turn out to be in gives the same bytes, which for most
  // text is to its end. From the first byte where they part, the rest is
  // read on to decide, then read again (from the file, or from a copy of
  // what a pipe delivered) and converted.
  TagScanner converter(mode, Charset::SingleByte);
  converter.PostponeEncoding();
  StreamState state{length, false};
  if (const StreamOutcome outcome = Stream(in, writer, converter, buffer.get(), capacity, state, &detector);
      outcome.status != StreamStatus::Ok || !converter.diverged()) {
    return finish(outcome, detector.Result(), converter);
  }
  const std::size_t have = state.have;
  if (state.atEnd) {  // all of it was read: decided already
    const Encoding encoding = detector.Result();
    converter.DecideEncoding(CharsetOf(encoding));
    return finish(Stream(in, writer, converter, buffer.get(), capacity, state), encoding, converter);
  }
  const off_t position = ::lseek(in, 0, SEEK_CUR);
  UniqueFd spool;
  if (position < 0 && !(spool = OpenSpoolFile())) return readFailed(Errno(errno));
  if (spool) {
    if (const std::error_code error = WriteAll(spool.get(), buffer.get(), have)) return readFailed(error);
  }
  const off_t start = spool ? 0 : position - static_cast<off_t>(have);
  for (;;) {
    const ReadCount more = ReadAll(in, buffer.get(), blockSize);
    if (more.error) return readFailed(more.error);
    if (more.count == 0) break;
    detector.Feed({buffer.get(), more.count});
    if (spool) {
      if (const std::error_code error = WriteAll(spool.get(), buffer.get(), more.count)) return readFailed(error);
    }
  }
  const int source = spool ? spool.get() : in;
  if (::lseek(source, start, SEEK_SET) != start) return readFailed(Errno(errno));

  const Encoding encoding = detector.Result();
  converter.DecideEncoding(CharsetOf(encoding));
  StreamState rest;
  return finish(Stream(source, writer, converter, buffer.get(), blockSize, rest), encoding, converter);
}

}  // namespace zormin
