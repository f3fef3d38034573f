#pragma once
// What the window asks of the desktop: which application opens web pages, and
// starting applications on a file or an address. Applications are started as
// their desktop entries say (their command line's field codes, a terminal
// where they ask for one), never through a shell.

#include <string>
#include <string_view>

namespace zormin {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The desktop entry (its file) of the application that opens web
  // addresses, the desktop's web browser; empty when there is none.
  virtual std::string WebBrowser() = 0;
  // Opens `path` (bytes) in the application for plain text, whatever the
  // file's type. False when there is none or it could not be started.
  virtual bool OpenAsText(const std::string& path) = 0;
  // Opens `path` (bytes) in the application for its own type.
  virtual bool OpenWithOwnApplication(const std::string& path) = 0;
  // Starts the application of the desktop entry `browser` on `address`.
  // With no entry, or one that cannot be started, nothing is started and
  // nothing is reported.
  virtual void OpenAddress(const std::string& browser, std::string_view address) = 0;
};

}  // namespace zormin
