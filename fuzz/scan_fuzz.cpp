// The tag-case scan against a plain reading of its rules (scan_model.h).
//
// Properties: the scan gives the plain reading's bytes; it changes only ASCII
// letters, to the chosen case, and never a byte of a multibyte character;
// converting to upper case and then to lower case gives what converting to
// lower case gives.

#include <string>
#include <vector>

#include "fuzz/fuzz_text.h"
#include "fuzz/scan_model.h"

namespace zormin::fuzz {
namespace {

std::string Scan(std::string text, CaseMode mode, Charset charset) {
  ConvertLineTags(text, mode, charset);
  return text;
}

}  // namespace
}  // namespace zormin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zormin;
  using namespace zormin::fuzz;
  const FuzzText input = Split(data, size);
  const std::vector<bool> marked = model::MultibyteBytes(input.text, input.charset);
  const std::string out = Scan(input.text, input.mode, input.charset);

  FUZZ_CHECK(out == model::Convert(input.text, input.mode, input.charset));
  FUZZ_CHECK(out.size() == input.text.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == input.text[i]) continue;
    FUZZ_CHECK(!marked[i]);
    FUZZ_CHECK(out[i] == MapAsciiCase(input.text[i], input.mode));
  }
  const std::string lower = Scan(input.text, CaseMode::Lower, input.charset);
  FUZZ_CHECK(Scan(Scan(input.text, CaseMode::Upper, input.charset), CaseMode::Lower, input.charset) == lower);
  return 0;
}
