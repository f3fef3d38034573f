// The cost of replacing files safely, without converting anything: each file
// named on standard input (one a line) is read whole, written to a temporary
// file beside it and renamed over itself, as a conversion does. The tags
// benchmark prints its time as the floor under the conversion's.
//
// The argument says how the data is made durable: "batch" (the default, as
// a conversion does it: write-back started per file, one sync per batch),
// "each" (a sync of every file before its rename) or "none".

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "core/file_io.h"
#include "core/replace_batch.h"

int main(int argc, char** argv) {
  using namespace zormin;
  const std::string mode = argc > 1 ? argv[1] : "batch";
  if (mode != "batch" && mode != "each" && mode != "none") {
    std::cerr << "usage: replace_floor [batch|each|none] < names\n";
    return 2;
  }
  constexpr std::size_t kBuffer = 1 << 20;
  auto buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
  int failures = 0;
  ReplaceBatch batch(mode != "none");
  const auto done = [&failures](const ReplacementFile&, bool committed) { failures += committed ? 0 : 1; };
  for (std::string name; std::getline(std::cin, name);) {
    UniqueFd in(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    ReplaceTarget target;
    auto out = std::make_unique<ReplacementFile>();
    if (!in || !ResolveReplaceTarget(name, target) || !out->Create(target, "zormin.tmp")) {
      ++failures;
      continue;
    }
    bool ok = true;
    std::size_t bytes = 0;
    for (long n; ok && (n = ReadFull(in.get(), buffer.get(), kBuffer)) > 0;) {
      ok = WriteFull(out->fd(), buffer.get(), static_cast<std::size_t>(n));
      bytes += static_cast<std::size_t>(n);
    }
    if (!ok) {
      ++failures;
    } else if (mode == "each") {
      if (!out->Commit(ReplacementFile::Sync::Flush)) ++failures;
    } else {
      batch.Add(std::move(out), bytes, done);
    }
  }
  batch.Finish();
  if (failures > 0) std::cerr << failures << " files failed\n";
  return failures == 0 ? 0 : 1;
}
