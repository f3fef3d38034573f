#include "app/message_box_sink.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "app/convert_dlg_logic.h"
#include "app/legacy_text.h"
#include "app/window_access.h"
#include "app/window_texts.h"

namespace zormin {

namespace {

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

wxString ProgressText(std::size_t index, std::size_t total, std::string_view name) {
  wxString text = FromUtf8(window_text::kProgress);
  text.Replace("%1", wxString::FromUTF8(WithThousands(index + 1)));
  text.Replace("%2", wxString::FromUTF8(WithThousands(total)));
  text.Replace("%3", wxString::FromUTF8(ReadableName(name)));
  return text;
}

}  // namespace

wxString MessageCaption() { return wxTheApp != nullptr ? wxTheApp->GetAppName() : wxString("zormin"); }


namespace {

// The theme's picture for a kind of message, at `size` pixels, in the
// colours of the theme (light or dark).
wxBitmap IconOf(MessageIcon icon, wxWindow* window, int size) {
  const char* name = "dialog-warning";
  switch (icon) {
    case MessageIcon::Error: name = "dialog-error"; break;
    case MessageIcon::Question: name = "dialog-question"; break;
    case MessageIcon::Exclamation: name = "dialog-warning"; break;
  }
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  const int scale = window->GetHandle() != nullptr ? gtk_widget_get_scale_factor(window->GetHandle()) : 1;
  GtkIconInfo* info = nullptr;
  for (const std::string& candidate : {std::string(name), std::string(name) + "-symbolic"}) {
    info = gtk_icon_theme_lookup_icon_for_scale(theme, candidate.c_str(), size, scale, GTK_ICON_LOOKUP_FORCE_SIZE);
    if (info != nullptr) break;
  }
  if (info == nullptr) return wxBitmap();
  GdkPixbuf* pixbuf = window->GetHandle() != nullptr
                          ? gtk_icon_info_load_symbolic_for_context(
                                info, gtk_widget_get_style_context(window->GetHandle()), nullptr, nullptr)
                          : gtk_icon_info_load_icon(info, nullptr);
  g_object_unref(info);
  if (pixbuf == nullptr) return wxBitmap();
  wxBitmap bitmap(pixbuf);
  if (scale > 1) bitmap.SetScaleFactor(scale);
  return bitmap;
}

}  // namespace

wxIMPLEMENT_CLASS(CMessageBox, wxDialog);

CMessageBox::CMessageBox(wxWindow* owner, const wxString& text, MessageButtons buttons, MessageIcon icon,
                         bool offerStop)
    : wxDialog(owner, wxID_ANY, MessageCaption(), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      m_text(text),
      m_icon(icon) {
  if (owner != nullptr) SetFont(owner->GetFont());
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* picture = new wxStaticBitmap(this, wxID_ANY, IconOf(icon, this, 48));
  row->Add(picture, wxSizerFlags().Top().Border(wxALL, 12));
  auto* message = new wxStaticText(this, wxID_ANY, wxString());
  message->SetLabelText(text);  // shown as it is: no mnemonics
  row->Add(message, wxSizerFlags(1).CentreVertical().Border(wxTOP | wxBOTTOM | wxRIGHT, 12));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, wxSizerFlags(1).Expand());
  // The toolkit's own labels for these buttons, from its catalog.
  const bool yesNo = buttons == MessageButtons::YesNo;
  wxStdDialogButtonSizer* buttonRow = CreateStdDialogButtonSizer(yesNo ? wxYES_NO : wxOK);
  if (offerStop && !yesNo) {
    auto* stop = new wxButton(this, wxID_ABORT, wxString::FromUTF8(window_text::kStopRun.data(), window_text::kStopRun.size()));
    stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_ABORT); });
    buttonRow->Insert(0, stop, wxSizerFlags().Border(wxRIGHT, 8));
    // Escape and the close box stop the run, as they do in its progress
    // dialog; Enter goes on.
    SetEscapeId(wxID_ABORT);
  }
  column->Add(buttonRow, wxSizerFlags().Right().Border(wxALL, 8));
  SetSizerAndFit(column);
  // Enter presses the first button; Escape and the close box answer No.
  FindWindow(yesNo ? wxID_YES : wxID_OK)->SetFocus();
  if (yesNo) {
    SetAffirmativeId(wxID_YES);
    SetEscapeId(wxID_NO);
    if (auto* yes = dynamic_cast<wxButton*>(FindWindow(wxID_YES))) yes->SetDefault();
  }
  // The text labels nothing (wx would tie it to the button after it): a
  // screen reader reads it as the alert's.
  RealizeTabOrder();
  m_dirtyTabOrder = false;
  ForgetGuessedLabels(this);
  MarkTextsJapanese(this);
  // An alert is read out at once: its caption, then its text.
  AtkObject* accessible = gtk_widget_get_accessible(GetHandle());
  atk_object_set_role(accessible, ATK_ROLE_ALERT);
  atk_object_set_description(accessible, text.utf8_str());
  AtkObject* picturePart = gtk_widget_get_accessible(picture->GetHandle());
  const std::string_view kind = icon == MessageIcon::Error      ? window_text::kErrorPicture
                                : icon == MessageIcon::Question ? window_text::kQuestionPicture
                                                                : window_text::kExclamationPicture;
  atk_object_set_name(picturePart, std::string(kind).c_str());
  CentreOnParent();
}

MessageAnswer MessageBoxSink::ShowText(std::string_view text, MessageButtons buttons, MessageIcon icon) {
  // A message may name the file it is about, whose name need not be UTF-8:
  // it shows the name's readable form.
  std::string shown(text);
  if (const std::size_t at = m_file.empty() ? std::string::npos : shown.find(m_file); at != std::string::npos) {
    shown.replace(at, m_file.size(), ReadableName(m_file));
  }
  CMessageBox box(m_owner, wxString::FromUTF8(shown), buttons, icon, m_offerStop);
  PlaceClearOf(&box, m_keepClear);
  const int answer = box.ShowModal();
  m_stopPressed = answer == wxID_ABORT;
  switch (answer) {
    case wxID_YES: return MessageAnswer::Yes;
    case wxID_NO: return MessageAnswer::No;
    default: return MessageAnswer::Ok;
  }
}

void PlaceClearOf(wxWindow* box, const wxWindow* other) {
  if (other == nullptr || !other->IsShown()) return;
  const wxRect keep = other->GetScreenRect();
  const wxSize size = box->GetSize();
  const int display = wxDisplay::GetFromWindow(other);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  const int gap = box->FromDIP(8);
  const int x = std::max(area.x, std::min(keep.x + (keep.width - size.x) / 2, area.GetRight() + 1 - size.x));
  const int below = keep.GetBottom() + 1 + gap, above = keep.y - gap - size.y;
  if (below + size.y <= area.GetBottom() + 1) {
    box->Move(x, below);
  } else if (above >= area.y) {
    box->Move(x, above);
  }
}

RunProgressDialog::RunProgressDialog(wxWindow* owner, const wxString& text, int range) {
  // Its controls take the window's face as they are made.
  if (owner != nullptr) SetFont(owner->GetFont());
  Create(MessageCaption(), text, range, owner, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
  // The bar is named, and labelled by the line over it, which says which
  // file it has come to; nothing else is labelled (wx would tie the line to
  // the button).
  RealizeTabOrder();
  m_dirtyTabOrder = false;
  ForgetGuessedLabels(this);
  wxWindow *bar = nullptr, *line = nullptr;
  for (wxWindow* control : GetChildren()) {
    if (control->IsKindOf(wxCLASSINFO(wxGauge)) && bar == nullptr) bar = control;
    if (control->IsKindOf(wxCLASSINFO(wxStaticText)) && line == nullptr) line = control;
  }
  if (bar != nullptr && line != nullptr) LabelBy(bar, line);
  if (bar != nullptr) NameFor(bar, window_text::kProgressName);
  AnnounceAsDialog(this);
  MarkTextsJapanese(this);
}

RunProgressSink::~RunProgressSink() = default;

bool RunProgressSink::FolderGone() const {
  struct stat status;
  return !m_folder.empty() && ::stat(m_folder.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

MessageAnswer RunProgressSink::ShowText(std::string_view text, MessageButtons buttons, MessageIcon icon) {
  std::optional<wxBusyCursorSuspender> unbusy;
  if (m_busy) unbusy.emplace();
  const bool inRun = m_total > 0 && m_progress != nullptr;
  // Once a stop is decided, the rest of the file in hand says nothing more
  // (and a question whether to stop is answered No: the run stops anyway).
  const MessageAnswer quiet = buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  if (m_stop) return quiet;
  // A folder that went away fails every file the same way: one message,
  // and the run stops.
  if (m_total > 0 && FolderGone()) {
    m_stop = m_stopped = m_told = true;
    m_done = m_index + 1;
    m_progress.reset();
    m_messages.BeginFile({});
    std::string gone(window_text::kFolderGone);
    gone.append("\n").append(RunStoppedMessage(m_done, m_total));
    m_messages.ShowText(gone, MessageButtons::Ok, MessageIcon::Error);
    return quiet;
  }
  // A failure about a file says which; in a run over the list it is
  // counted for the run's last word.
  std::string shown(text);
  const bool failure = buttons == MessageButtons::Ok && !m_file.empty();
  if (failure) {
    shown = WithFailedFile(text, ReadableName(m_file));
    if (m_total > 0 && m_file != m_lastFailed) {
      m_lastFailed = m_file;
      if (++m_failures <= kNamedFailures) m_failedNames.push_back(ReadableName(m_file));
    }
  }
  auto* boxes = dynamic_cast<MessageBoxSink*>(&m_messages);
  if (boxes != nullptr) {
    boxes->OfferStop(inRun && buttons == MessageButtons::Ok);
    boxes->KeepClearOf(m_progress.get());
  }
  const MessageAnswer answer = m_messages.ShowText(shown, buttons, icon);
  if (boxes != nullptr) {
    boxes->OfferStop(false);
    boxes->KeepClearOf(nullptr);
    if (inRun && boxes->StopPressed()) m_stop = true;
  }
  return answer;
}

void RunProgressSink::BeginFile(std::string_view name) {
  if (name.empty()) m_progress.reset();
  m_file = name;
  if (!name.empty()) m_handled = true;
  m_messages.BeginFile(name);
}

bool RunProgressSink::ContinueRun(std::size_t index, std::size_t total, std::string_view name) {
  m_index = index;
  m_total = total;
  const auto stopHere = [&] {
    if (!m_stopped) {
      m_stopped = true;
      m_done = index;
    }
    m_progress.reset();
    return false;
  };
  if (m_stop) return stopHere();
  if (!m_messages.ContinueRun(index, total, name)) return stopHere();
  if (!m_busy) m_busy.emplace();
  if (total <= kProgressFrom) return true;
  const int range = static_cast<int>(std::min<std::size_t>(total, 1'000'000'000));
  const int value = static_cast<int>(std::min<std::size_t>(index, static_cast<std::size_t>(range)));
  if (!m_progress) {
    m_progress = std::make_unique<RunProgressDialog>(m_owner, ProgressText(index, total, name), range);
  }
  if (!m_progress->Update(value, ProgressText(index, total, name))) return stopHere();
  return true;
}

void RunProgressSink::Finish() {
  m_progress.reset();
  m_busy.reset();
  if (m_told) return;
  std::string message;
  if (m_stopped) message = RunStoppedMessage(m_done, m_total);
  if (m_failures > 0) message += (message.empty() ? "" : "\n") + RunFailedMessage(m_failures, m_failedNames);
  if (message.empty()) return;
  m_told = true;
  m_messages.BeginFile({});
  m_messages.ShowText(message, MessageButtons::Ok, MessageIcon::Exclamation);
}

}  // namespace zormin
