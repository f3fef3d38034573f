// The settings line survives a write and a read: what is read is the first
// line of what was written, a CR before its end dropped, or nothing when that
// line cannot be a folder (a NUL byte in it, or too long).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_text.h"
#include "settings/settings_file.h"

namespace {

// A folder of this process's own, on a memory file system where there is one.
std::filesystem::path MakeFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/zormin-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

std::filesystem::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = MakeFolder();
  std::atexit([] { std::filesystem::remove_all(g_folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zormin::SettingsFile;
  const std::string folder(reinterpret_cast<const char*>(data), size);
  const SettingsFile settings(g_folder);
  settings.Write(folder);

  std::string line = folder.substr(0, folder.find('\n'));
  if (line.size() < folder.size() && line.ends_with('\r')) line.pop_back();
  if (line.size() > SettingsFile::kMaxLine || line.find('\0') != std::string::npos) line.clear();
  const std::optional<std::string> read = settings.Read();
  FUZZ_CHECK(read.has_value());
  FUZZ_CHECK(*read == line);
  return 0;
}
