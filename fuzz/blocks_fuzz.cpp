// A text converted in one block equals the same text handed over in blocks
// of random sizes, as a file is read (its encoding named at once or only
// where it matters), and the same text scanned with narrower vectors or none;
// the encoding decided from the whole text equals the one decided from its
// pieces.

#include <cstring>
#include <random>
#include <string>

#include "fuzz/fuzz_text.h"
#include "text/charset.h"
#include "text/tag_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zormin;
  using namespace zormin::fuzz;
  const FuzzText input = Split(data, size);

  std::string whole = input.text;
  TagScanner one(input.mode, input.charset);
  FUZZ_CHECK(one.ConvertBlock(whole, true) == whole.size());
  for (const auto vectors : {TagScanner::Vectors::Narrow, TagScanner::Vectors::None}) {
    std::string other = input.text;
    TagScanner reference(input.mode, input.charset, vectors);
    FUZZ_CHECK(reference.ConvertBlock(other, true) == other.size());
    FUZZ_CHECK(other == whole);
    FUZZ_CHECK(reference.changed() == one.changed());
  }

  // The cuts depend on the input only, so that a finding can be replayed.
  std::minstd_rand rng(static_cast<unsigned>(size) * 2654435761u + (size > 1 ? data[1] : 0u));
  std::uniform_int_distribution<std::size_t> piece(1, 700);
  TagScanner cut(input.mode, input.charset);
  // Half the time the encoding is left open at first, as for a long file,
  // and named where the readings part: what was converted before, and the
  // rest converted from there, still give the same text.
  const bool postponed = (rng() & 1) != 0;
  if (postponed) cut.PostponeEncoding();
  CharsetDetector wholeDetector, cutDetector;
  wholeDetector.Feed(input.text);
  std::string out, buffer;
  for (std::size_t read = 0;;) {
    const std::size_t n = std::min(piece(rng), input.text.size() - read);
    cutDetector.Feed({input.text.data() + read, n});
    buffer.append(input.text, read, n);
    read += n;
    const bool atEnd = read == input.text.size();
    std::size_t used = cut.ConvertBlock(buffer, atEnd);
    if (cut.diverged()) {
      FUZZ_CHECK(postponed);
      out.append(buffer, 0, used);
      buffer.erase(0, used);
      cut.DecideEncoding(input.charset);
      used = cut.ConvertBlock(buffer, atEnd);
    }
    FUZZ_CHECK(used <= buffer.size());
    out.append(buffer, 0, used);
    buffer.erase(0, used);
    if (atEnd) {
      FUZZ_CHECK(buffer.empty());
      break;
    }
  }
  FUZZ_CHECK(out == whole);
  FUZZ_CHECK(cut.changed() == one.changed());
  FUZZ_CHECK(one.changed() == (whole != input.text));
  FUZZ_CHECK(cutDetector.Result() == wholeDetector.Result());
  return 0;
}
