#pragma once
// Replacements made durable together. Syncing each new file before its
// rename costs a disk flush per file; here the data of many files is
// written back at once and synced once, then each file is renamed over its
// original, and each folder is synced once at the end. What a power cut
// finds is the same: every name holds its old file or its whole new one.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "core/file_io.h"

namespace zormin {

class ReplaceBatch {
 public:
  // Told of each replacement when it has been committed, or has failed (its
  // error() and inTheWay() say why; the original then stays as it was).
  using Done = std::function<void(const ReplacementFile& file, bool committed)>;

  // `durable`: false commits each file at once and syncs nothing (scratch
  // copies, where speed matters more than a power cut).
  explicit ReplaceBatch(bool durable = true, std::size_t maxFiles = 256, std::size_t maxBytes = 64u << 20);
  ~ReplaceBatch() { Finish(); }
  ReplaceBatch(const ReplaceBatch&) = delete;
  ReplaceBatch& operator=(const ReplaceBatch&) = delete;

  // Takes a replacement whose content is written whole (`bytes` of it). A
  // named temporary file (where the file system has no unnamed ones) is
  // committed at once, flushed on its own: only one fits in a folder.
  void Add(std::unique_ptr<ReplacementFile> file, std::size_t bytes, Done done);
  // Syncs the data of every waiting file, commits each in the order they
  // came, and syncs their folders.
  void Finish();

 private:
  struct Waiting {
    std::unique_ptr<ReplacementFile> file;
    Done done;
  };
  bool m_durable;
  std::size_t m_maxFiles, m_maxBytes;
  std::size_t m_bytes = 0;
  std::vector<Waiting> m_waiting;
};

}  // namespace zormin
