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

#include "core/message.h"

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

class MessageBoxSink : public MessageSink {
 public:
  explicit MessageBoxSink(wxWindow* owner) : m_owner(owner) {}
  MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons, MessageIcon icon) override;
  void BeginFile(std::string_view name) override { m_file = name; }

  // While set, an OK box offers to stop the run; StopPressed says whether
  // the last box was answered so.
  void OfferStop(bool offer) { m_offerStop = offer; }
  bool StopPressed() const { return m_stopPressed; }

 private:
  wxWindow* m_owner;
  std::string m_file;  // the file the next messages are about, which they may name
  bool m_offerStop = false;
  bool m_stopPressed = false;
};

// For the length of one run: messages go on to `messages`; a run over more
// than kProgressFrom files shows a progress dialog whose cancel stops the
// run before the next file, and the busy cursor shows while files are done.
// A failure message in such a run offers to stop it too. When the folder
// `folder` (bytes) has gone, the run stops with one message that says so.
class RunProgressSink : public MessageSink {
 public:
  static constexpr std::size_t kProgressFrom = 5;

  RunProgressSink(wxWindow* owner, MessageSink& messages, std::string folder)
      : m_owner(owner), m_messages(messages), m_folder(std::move(folder)) {}
  ~RunProgressSink() override;
  // After the run: a run that was stopped says how far it got (unless the
  // folder's going said so already).
  void Finish();
  MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons, MessageIcon icon) override;
  // A message about no file in particular follows the run's last file: the
  // progress goes before it is shown.
  void BeginFile(std::string_view name) override;
  bool ContinueRun(std::size_t index, std::size_t total, std::string_view name) override;

 private:
  bool FolderGone() const;

  wxWindow* m_owner;
  MessageSink& m_messages;
  std::string m_folder;
  std::unique_ptr<wxProgressDialog> m_progress;
  std::optional<wxBusyCursor> m_busy;
  std::size_t m_index = 0, m_total = 0;  // the file in hand, of how many
  bool m_stop = false;       // stop before the next file
  bool m_stopped = false;    // a run was stopped, after m_done files
  bool m_told = false;       // and the user was told so
  std::size_t m_done = 0;
};

}  // namespace zormin
