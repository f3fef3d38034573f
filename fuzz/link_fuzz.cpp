// The references of a page, on any bytes in any of the encodings.
//
// Properties: every span lies inside the page and every path part inside
// its value; the references come in the order they stand; a value ends
// where a quote, a blank or ">" ends it; the line is the one the value
// starts on; a Local reference has a path, the others none; a resolved path
// holds no "." , ".." or empty part; a raw path rewritten with its own parts
// is itself, and rewritten in another case differs from it in letter case
// only and reads back as the parts it was given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_text.h"
#include "text/link_scan.h"
#include "text/text_bytes.h"

namespace zormin::fuzz {
namespace {

std::size_t LineAt(std::string_view page, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (page[i] == '\r' || (page[i] == '\n' && !(i > 0 && page[i - 1] == '\r'))) ++line;
  }
  return line;
}

void CheckResolved(const std::string& path) {
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string_view part = std::string_view(path).substr(start, slash - start);
    FUZZ_CHECK(!part.empty() && part != "." && part != "..");
    start = slash + 1;
  }
}

void CheckRewrite(std::string_view raw) {
  const auto parts = LinkPathParts(raw);
  if (!parts) return;
  FUZZ_CHECK(RewriteLinkPath(raw, *parts) == std::string(raw));
  std::vector<std::string> upper = *parts;
  for (std::string& part : upper) {
    for (char& c : part) c = MapAsciiCase(c, CaseMode::Upper);
  }
  const auto rewritten = RewriteLinkPath(raw, upper);
  if (!rewritten) return;
  FUZZ_CHECK(EqualsIgnoringAsciiCase(*rewritten, raw));
  FUZZ_CHECK(LinkPathParts(*rewritten) == upper);
}

}  // namespace
}  // namespace zormin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zormin;
  using namespace zormin::fuzz;
  if (size == 0) return 0;
  static constexpr Encoding kEncodings[] = {Encoding::Utf8, Encoding::ShiftJis, Encoding::EucJp, Encoding::Iso2022Jp,
                                            Encoding::Auto};
  const Encoding encoding = kEncodings[data[0] % 5];
  const std::string page(reinterpret_cast<const char*>(data + 1), size - 1);

  std::size_t previousEnd = 0;
  for (const LinkReference& ref : FindLinkReferences(page, encoding)) {
    FUZZ_CHECK(ref.valueOffset <= page.size() && ref.valueLength <= page.size() - ref.valueOffset);
    FUZZ_CHECK(ref.pathOffset >= ref.valueOffset);
    FUZZ_CHECK(ref.pathOffset + ref.pathLength <= ref.valueOffset + ref.valueLength);
    FUZZ_CHECK(ref.valueOffset >= previousEnd);
    previousEnd = ref.valueOffset + ref.valueLength;
    // A tag the page's end cuts makes no reference: something ends every value.
    FUZZ_CHECK(previousEnd < page.size());
    const char after = page[previousEnd];
    FUZZ_CHECK(after == '"' || after == '\'' || after == '>' || after == ' ' || after == '\t' || after == '\n' ||
               after == '\r' || after == '\f');
    FUZZ_CHECK(ref.line == LineAt(page, ref.valueOffset));
    FUZZ_CHECK(ref.local() == !ref.path.empty());
    if (!ref.local()) continue;
    FUZZ_CHECK(ref.pathLength > 0);
    if (const auto resolved = ResolveLinkPath("a/b", ref.path)) {
      FUZZ_CHECK(resolved->empty() || resolved->front() != '/');
      CheckResolved(*resolved);
    }
    CheckRewrite(std::string_view(page).substr(ref.pathOffset, ref.pathLength));
  }
  return 0;
}
