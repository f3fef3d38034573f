// The command line's Main on words made from the input (NUL between words),
// in a folder of its own with a few files, made afresh for every input: it
// ends with status 0, 1 or 2 and never crashes.
//
// No word can leave that folder: every "/" becomes "_" and ".." becomes "_.".
// Standard input and output are /dev/null; standard error too while Main runs
// (the sanitizers' reports still reach the real one). The working directory
// is the fuzzer's again once an input is done.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "fuzz/fuzz_text.h"

extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

fs::path g_base;
int g_stderr = -1, g_null = -1;
// The fuzzer's own working directory, where its corpus, seed and artifact
// paths are relative to: each input goes back there when it is done.
int g_home = -1;

void MakeFiles(const fs::path& folder) {
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "a.htm") << "<A HREF=\"x.htm\">Top</A>\r\n";
  std::ofstream(folder / "B.HTM") << "\x1b$B<A\x0e\x31\x0f\x1b(B<P>\n";
  std::ofstream(folder / "c.html") << "<P CLASS=\x83\x41>\x83\x41</P>\n";
  std::ofstream(folder / "sub" / "d.htm") << "<SCRIPT>x</SCRIPT>\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/zormin-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  g_base = pattern;
  std::atexit([] { std::filesystem::remove_all(g_base); });
  g_home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_home < 0) std::abort();
  g_null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  g_stderr = ::dup(STDERR_FILENO);
  if (g_null < 0 || g_stderr < 0) std::abort();
  if (__sanitizer_set_report_fd != nullptr) {
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(g_stderr)));
  }
  ::dup2(g_null, STDIN_FILENO);
  ::dup2(g_null, STDOUT_FILENO);
  // The messages in English, whatever the machine's language.
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = {"zormin-cli"};
  std::string word;
  for (std::size_t i = 0; i <= size && words.size() < 16; ++i) {
    if (i == size || data[i] == 0) {
      if (word == "..") word = "_.";
      words.push_back(word);
      word.clear();
    } else {
      word += data[i] == '/' ? '_' : static_cast<char>(data[i]);
    }
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const fs::path folder = g_base / "w";
  fs::current_path(g_base);
  fs::remove_all(folder);
  MakeFiles(folder);
  fs::current_path(folder);

  // Main sets handlers of its own for these signals: the fuzzer's come back after it.
  struct sigaction saved[4];
  const int signals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int i = 0; i < 4; ++i) sigaction(signals[i], nullptr, &saved[i]);
  ::fflush(stderr);
  ::dup2(g_null, STDERR_FILENO);
  const int status = zormin::cli::Main(static_cast<int>(words.size()), argv.data());
  ::fflush(stdout);
  ::fflush(stderr);
  ::dup2(g_stderr, STDERR_FILENO);
  for (int i = 0; i < 4; ++i) sigaction(signals[i], &saved[i], nullptr);
  if (::fchdir(g_home) != 0) std::abort();

  FUZZ_CHECK(status == 0 || status == 1 || status == 2);
  return 0;
}
