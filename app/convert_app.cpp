// The program: one modal window for the life of the process.

#include <gdk/gdk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstring>
#include <string_view>

#include "app/convert_dlg.h"
#include "app/window_language.h"
#include "files/file_io.h"
#include "settings/settings_file.h"

namespace zormin {

class CConvertApp : public wxApp {
 public:
  bool OnInit() override {
    UseJapaneseTexts();
    // The settings file is placed (and its folder opened) before the window
    // moves the working directory.
    m_settings = SettingsFile::AtStart();
    return true;
  }
  // The window runs modally; when it closes, the program ends.
  int OnRun() override {
    CConvertDlg dialog(nullptr, m_settings);
    dialog.ShowModal();
    return 0;
  }

 private:
  SettingsFile m_settings;
};

namespace {

constexpr std::string_view kHelp =
    "Usage: zormin [--help | --version]\n"
    "Opens the window that changes the case of the HTML tags, or of the names,\n"
    "of the files of one folder. zormin-cli does the same work on the command\n"
    "line; 'man zormin' describes the window.\n";

bool Print(int fd, std::string_view text) { return !WriteAll(fd, text.data(), text.size()); }

}  // namespace

}  // namespace zormin

wxIMPLEMENT_APP_NO_MAIN(zormin::CConvertApp);

int main(int argc, char** argv) {
  using zormin::Print;
  // --help and --version are answered as other programs answer them, before
  // the toolkit is started: they need no display.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return Print(STDOUT_FILENO, zormin::kHelp) ? 0 : 1;
    if (std::strcmp(argv[i], "--version") == 0) return Print(STDOUT_FILENO, "zormin " ZORMIN_VERSION "\n") ? 0 : 1;
  }
  // Only the desktop's own displays are tried: the toolkit's last resort, a
  // display served to a web browser, would make ~/.cache on its way to failing.
  gdk_set_allowed_backends("wayland,x11");
  bool started;
  {
    wxLogNull quiet;  // the toolkit's own complaint would only repeat ours
    started = wxEntryStart(argc, argv);
  }
  if (!started) {
    Print(STDERR_FILENO,
          "zormin: no display to open the window on; zormin-cli does the same work on the command line\n");
    return 1;
  }
  int status = 1;
  if (wxTheApp->CallOnInit()) status = wxTheApp->OnRun();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
