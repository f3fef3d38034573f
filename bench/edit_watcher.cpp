// The owner of a folder's files, editing each one EDIT_MS milliseconds after
// a program first reads it: watches FOLDER with inotify and, for each file
// read, makes one edit of the kind asked for, then writes its name to
// standard output. Ends on SIGTERM.
// Usage: edit_watcher rewrite|append|truncate|chmod|acl FOLDER [EDIT_MS]

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: edit_watcher rewrite|append|truncate|chmod|acl FOLDER [EDIT_MS]\n";
    return 2;
  }
  const std::string kind = argv[1], folder = argv[2];
  const auto delay = std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 20);
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_ACCESS) < 0) {
    std::perror("inotify");
    return 1;
  }
  std::mutex out;
  const auto edit = [&](const std::string& name) {
    std::this_thread::sleep_for(delay);
    const std::string path = folder + "/" + name;
    bool done = true;
    if (kind == "rewrite") {  // the same size, other bytes
      const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      done = fd >= 0 && pwrite(fd, "<Q>", 3, 0) == 3;
      if (fd >= 0) close(fd);
    } else if (kind == "append") {
      const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      done = fd >= 0 && write(fd, "<B>added</B>\n", 13) == 13;
      if (fd >= 0) close(fd);
    } else if (kind == "truncate") {
      done = truncate(path.c_str(), 3) == 0;
    } else if (kind == "chmod") {
      done = chmod(path.c_str(), 0600) == 0;
    } else if (kind == "acl") {
      done = removexattr(path.c_str(), "system.posix_acl_access") == 0;
    }
    std::lock_guard<std::mutex> lock(out);
    if (done) std::cout << name << std::endl;
  };
  std::set<std::string> seen;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(watch, buffer, sizeof buffer);
    if (n <= 0) break;
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      p += sizeof(inotify_event) + event->len;
      if (event->len == 0 || !seen.insert(event->name).second) continue;
      std::thread(edit, std::string(event->name)).detach();
    }
  }
  return 0;
}
