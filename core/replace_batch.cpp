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
  // A file is on the file system of the folder it goes into: each folder
  // is looked at once.
  bool synced = true;
  std::vector<dev_t> devices;
  std::vector<int> seen;
  for (const Waiting& waiting : m_waiting) {
    const int folder = waiting.file->target().folderFd;
    if (std::find(seen.begin(), seen.end(), folder) != seen.end()) continue;
    seen.push_back(folder);
    struct stat st {};
    if (::fstat(folder, &st) != 0) {
      synced = false;
      break;
    }
    if (std::find(devices.begin(), devices.end(), st.st_dev) != devices.end()) continue;
    devices.push_back(st.st_dev);
    if (::syncfs(waiting.file->fd()) != 0) synced = false;
  }
  // The files are renamed with the signals that end the program held once
  // for them all; each is told of after that, in the order they came.
  std::vector<int> folders;
  std::vector<char> committed(m_waiting.size(), 0);
  {
    SignalsHeld held;
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
      const int folder = m_waiting[i].file->target().folderFd;
      committed[i] = m_waiting[i].file->Commit(synced ? ReplacementFile::Sync::Flushed : ReplacementFile::Sync::Flush,
                                               true);
      if (committed[i] && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
  }
  for (int folder : folders) (void)::fsync(folder);
  for (std::size_t i = 0; i < m_waiting.size(); ++i) m_waiting[i].done(*m_waiting[i].file, committed[i] != 0);
  m_waiting.clear();
  m_bytes = 0;
}

}  // namespace zormin
