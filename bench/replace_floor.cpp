// The cost of replacing files safely, without converting anything: each file
// named on standard input (one a line) is read whole, written to a temporary
// file beside it and renamed over itself, as a conversion does. The tags
// benchmark prints its time as the floor under the conversion's.
//
// The argument says how the data is made durable: "durable" (the default, as
// a conversion does it: each file's data synced on one of several threads,
// the renames in order on this one, each folder synced once at the end),
// "each" (one file after the other: sync, rename, sync of the folder) or
// "none".

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "files/file_io.h"
#include "work/ordered_work.h"

int main(int argc, char** argv) {
  using namespace zormin;
  const std::string mode = argc > 1 ? argv[1] : "durable";
  if (mode != "durable" && mode != "each" && mode != "none") {
    std::cerr << "usage: replace_floor [durable|each|none] < names\n";
    return 2;
  }
  std::vector<std::string> names;
  for (std::string name; std::getline(std::cin, name);) names.push_back(name);

  struct Slot {
    std::unique_ptr<ReplacementFile> out;
    ReplaceTarget target;
    bool ok = false;
  };
  // As many threads as a conversion has: one a processor, and 30 that wait
  // for the syncs.
  const unsigned threads = mode == "each" ? 1 : OrderedWork::DefaultJobs() + (mode == "durable" ? 30 : 0);
  const std::size_t ahead = 2 * std::size_t{threads};
  std::vector<Slot> slots(std::min(names.size(), ahead + 1));
  OrderedWork work(names.size(), threads, ahead, [&](std::size_t index) {
    Slot& slot = slots[index % slots.size()];
    slot = Slot{};
    constexpr std::size_t kBuffer = 1 << 20;
    auto buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
    UniqueFd in(::open(names[index].c_str(), O_RDONLY | O_CLOEXEC));
    slot.out = std::make_unique<ReplacementFile>();
    if (!in || ResolveReplaceTarget(AT_FDCWD, names[index], slot.target) ||
        !slot.out->Create(slot.target, "zormin.tmp", nullptr, true, mode != "each")) {
      return;
    }
    for (ReadCount n; (n = ReadAll(in.get(), buffer.get(), kBuffer)).count > 0;) {
      if (WriteAll(slot.out->fd(), buffer.get(), n.count)) return;
    }
    if (mode != "none") slot.out->StartWriteBack();
    slot.ok = mode != "durable" || slot.out->FlushData();
  });
  int failures = 0;
  std::vector<int> folders;
  std::vector<std::shared_ptr<UniqueFd>> held;
  for (std::size_t index = 0; index < names.size(); ++index) {
    work.Await(index);
    Slot& slot = slots[index % slots.size()];
    const auto sync = mode == "each" ? ReplacementFile::Sync::Flush
                      : mode == "none" ? ReplacementFile::Sync::None
                                       : ReplacementFile::Sync::FlushData;
    if (!slot.ok || !slot.out->Commit(sync)) {
      ++failures;
    } else if (mode == "durable" && std::find(folders.begin(), folders.end(), slot.target.folderFd) == folders.end()) {
      folders.push_back(slot.target.folderFd);
      held.push_back(slot.target.ownFolder);
    }
    slot = Slot{};
  }
  for (int folder : folders) failures += ::fsync(folder) == 0 ? 0 : 1;
  if (failures > 0) std::cerr << failures << " files failed\n";
  return failures == 0 ? 0 : 1;
}
