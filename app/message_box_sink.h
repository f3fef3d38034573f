#pragma once
// The core's messages as message boxes owned by the main window, and the
// progress of a run over many files.

#include <wx/dialog.h>
#include <wx/progdlg.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window_messages.h"

namespace zormin {

// Every message box is captioned with the program's name.
wxString MessageCaption();

// A message box: the icon of its kind (error, question, exclamation), the
// text, and OK or Yes and No, labelled in Japanese. GTK's own message dialog
// draws no icon, so the kinds would look alike. Screen readers hear it as an
// alert: its caption, then its text.
class CMessageBox : public wxDialog {
 public:
  // `offerStop`: an OK box carries a second button that stops the run the
  // message comes from (its answer is wxID_ABORT).
  CMessageBox(wxWindow* owner, const wxString& text, MessageButtons buttons, MessageIcon icon,
              bool offerStop = false);

  const wxString& text() const { return m_text; }
  MessageIcon icon() const { return m_icon; }

 private:
  wxString m_text;
  MessageIcon m_icon;
  wxDECLARE_CLASS(CMessageBox);
};

// The progress of a run over many files, in the face of the window it
// belongs to, its bar named and labelled by the line that says which file
// the run has come to.
class RunProgressDialog : public wxGenericProgressDialog {
 public:
  RunProgressDialog(wxWindow* owner, const wxString& text, int range);
};

class MessageBoxSink : public WindowMessages {
 public:
  explicit MessageBoxSink(wxWindow* owner) : m_owner(owner) {}
  MessageAnswer ShowText(std::string_view text, MessageButtons buttons, MessageIcon icon) override;
  void BeginFile(std::string_view name) override { m_file = name; }

  // While set, an OK box offers to stop the run (its stop button, Escape
  // and the close box); StopPressed says whether the last box was answered
  // so.
  void OfferStop(bool offer) { m_offerStop = offer; }
  bool StopPressed() const { return m_stopPressed; }
  // While set (and shown), the boxes are placed where they leave `window`
  // (a run's progress) to be read.
  void KeepClearOf(wxWindow* window) { m_keepClear = window; }

 private:
  wxWindow* m_owner;
  std::string m_file;  // the file the next messages are about, which they may name
  bool m_offerStop = false;
  bool m_stopPressed = false;
  wxWindow* m_keepClear = nullptr;
};

// Moves `box` (not yet shown) where it does not cover `other`: under it, or
// else above it, within the work area of its screen. Where neither way fits,
// it stays where it is.
void PlaceClearOf(wxWindow* box, const wxWindow* other);

// For the length of one run: messages go on to `messages`; a run over more
// than kProgressFrom files shows a progress dialog whose cancel stops the
// run before the next file, and the busy cursor shows while files are done.
// A failure message names the file it is about on a line of its own, and in
// such a run offers to stop it too, and leaves the progress to be read. A
// run over the listed files that met failures ends with one message that
// counts them. When the folder `folder` (bytes) has gone, the run stops with
// one message that says so.
class RunProgressSink : public WindowMessages {
 public:
  static constexpr std::size_t kProgressFrom = 5;
  // How many of the files that failed the run's last message names.
  static constexpr std::size_t kNamedFailures = 3;

  RunProgressSink(wxWindow* owner, WindowMessages& messages, std::string folder)
      : m_owner(owner), m_messages(messages), m_folder(std::move(folder)) {}
  ~RunProgressSink() override;
  // After the run: a run that was stopped says how far it got, and one that
  // met failures how many and which (unless the folder's going said it all
  // already), in one message.
  void Finish();
  // Whether the run came to any file at all.
  bool HandledFiles() const { return m_handled; }
  MessageAnswer ShowText(std::string_view text, MessageButtons buttons, MessageIcon icon) override;
  // A message about no file in particular follows the run's last file: the
  // progress goes before it is shown.
  void BeginFile(std::string_view name) override;
  bool ContinueRun(std::size_t index, std::size_t total, std::string_view name) override;
  // Stops the run before its next file, as the progress dialog's cancel does.
  void Stop() { m_stop = true; }

 private:
  bool FolderGone() const;

  wxWindow* m_owner;
  WindowMessages& m_messages;
  std::string m_folder;
  std::unique_ptr<RunProgressDialog> m_progress;
  std::optional<wxBusyCursor> m_busy;
  std::size_t m_index = 0, m_total = 0;  // the file in hand, of how many
  std::string m_file;        // the file the messages are about, or empty
  bool m_handled = false;    // some file was begun
  std::size_t m_failures = 0;
  std::string m_lastFailed;  // the file of the last failure counted
  std::vector<std::string> m_failedNames;  // the first few, readable
  bool m_stop = false;       // stop before the next file
  bool m_stopped = false;    // a run was stopped, after m_done files
  bool m_told = false;       // and the user was told so
  std::size_t m_done = 0;
};

}  // namespace zormin
