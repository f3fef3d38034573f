#include "core/replace_batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zormin {

ReplaceBatch::ReplaceBatch(bool durable, std::size_t maxFiles, std::size_t maxBytes)
    : m_durable(durable), m_maxFiles(std::max<std::size_t>(maxFiles, 1)), m_maxBytes(maxBytes) {}

void ReplaceBatch::Add(std::unique_ptr<ReplacementFile> file, std::size_t bytes, Done done) {
  if (!m_durable) {
    const bool committed = file->Commit(ReplacementFile::Sync::None);
    done(*file, committed);
    return;
  }
  if (!file->unnamed()) {
    const bool committed = file->Commit(ReplacementFile::Sync::Flush);
    done(*file, committed);
    return;
  }
  file->StartWriteBack();
  m_waiting.push_back({std::move(file), std::move(done)});
  m_bytes += bytes;
  if (m_waiting.size() >= m_maxFiles || m_bytes >= m_maxBytes) Finish();
}

void ReplaceBatch::Finish() {
  if (m_waiting.empty()) return;
  // One sync of the file system writes the data of every waiting file and
  // commits their metadata together; where it fails, each file is synced
  // on its own in its commit.
  // One sync for each file system the files are on.
  bool synced = true;
  std::vector<dev_t> devices;
  for (const Waiting& waiting : m_waiting) {
    struct stat st {};
    if (::fstat(waiting.file->fd(), &st) != 0) {
      synced = false;
      break;
    }
    if (std::find(devices.begin(), devices.end(), st.st_dev) != devices.end()) continue;
    devices.push_back(st.st_dev);
    if (::syncfs(waiting.file->fd()) != 0) synced = false;
  }
  std::vector<int> folders;
  for (Waiting& waiting : m_waiting) {
    const int folder = waiting.file->target().folderFd;
    const bool committed = waiting.file->Commit(synced ? ReplacementFile::Sync::Flushed : ReplacementFile::Sync::Flush);
    if (committed && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    waiting.done(*waiting.file, committed);
  }
  for (int folder : folders) (void)::fsync(folder);
  m_waiting.clear();
  m_bytes = 0;
}

}  // namespace zormin
