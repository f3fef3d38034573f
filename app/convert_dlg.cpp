#include "app/convert_dlg.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <wx/accel.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/iconbndl.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "app/guide_dlg.h"
#include "app/legacy_text.h"
#include "app/pictures.h"
#include "app/window_access.h"
#include "app/window_layout.h"
#include "app/window_texts.h"

namespace zormin {

namespace {

wxString FromUtf8(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }
std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }

}  // namespace

std::optional<std::string> ChooseWithDirDialog(wxWindow* owner, const std::string& folder) {
  wxDirDialog chooser(owner, FromUtf8(window_text::kChooseFolderTitle), wxString(),
                      wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // The folder goes in and comes out as the file system's bytes: wx would
  // turn a path that is not UTF-8 into an empty string, and a folder chosen
  // there would be lost as if the chooser had been cancelled.
  GtkFileChooser* gtkChooser = GTK_FILE_CHOOSER(chooser.GetHandle());
  // It opens on the folder shown, or, when there is none or it has gone, on
  // the home folder (GTK's own start is a list of recent files).
  const bool shown = !folder.empty() && g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR);
  gtk_file_chooser_set_current_folder(gtkChooser, shown ? folder.c_str() : g_get_home_dir());
  if (chooser.ShowModal() != wxID_OK) return std::nullopt;
  gchar* chosen = gtk_file_chooser_get_filename(gtkChooser);
  if (chosen == nullptr) return std::nullopt;
  std::string path(chosen);
  g_free(chosen);
  return path;
}

wxIMPLEMENT_CLASS(CConvertDlg, wxDialog);

// The help button and F1 carry wxID_HELP: a window id must stay below 32767,
// so the help command's own number (57670) cannot be used.
wxBEGIN_EVENT_TABLE(CConvertDlg, wxDialog)
  EVT_BUTTON(1001, CConvertDlg::OnStartConversion)
  EVT_BUTTON(1002, CConvertDlg::OnBrowseFolder)
  EVT_LISTBOX_DCLICK(1003, CConvertDlg::OnOpenListedFile)
  EVT_CHOICE(1004, CConvertDlg::OnFileType)
  EVT_RADIOBUTTON(1007, CConvertDlg::OnSelectedOnly)
  EVT_RADIOBUTTON(1008, CConvertDlg::OnAllFiles)
  EVT_RADIOBUTTON(1010, CConvertDlg::OnOverwrite)
  EVT_RADIOBUTTON(1011, CConvertDlg::OnSubFolderOutput)
  EVT_BUTTON(1012, CConvertDlg::OnHomePage)
  EVT_BUTTON(1014, CConvertDlg::OnNamesUpper)
  EVT_BUTTON(1015, CConvertDlg::OnNamesLower)
  EVT_BUTTON(wxID_HELP, CConvertDlg::OnHelp)
  EVT_MENU(wxID_HELP, CConvertDlg::OnHelp)
  EVT_MENU(kVersionCommand, CConvertDlg::OnHelp)
  EVT_MENU(kOpenCommand, CConvertDlg::OnOpenListedFile)
  EVT_BUTTON(wxID_OK, CConvertDlg::OnOk)
  EVT_CHAR_HOOK(CConvertDlg::OnCharHook)
  EVT_CONTEXT_MENU(CConvertDlg::OnContextMenu)
  EVT_TEXT(1009, CConvertDlg::OnSubFolderText)
  EVT_TIMER(kCloseLater, CConvertDlg::OnCloseLater)
wxEND_EVENT_TABLE()

CConvertDlg::CConvertDlg(wxWindow* parent, SettingsFile settings)
    : m_chooseFolder(ChooseWithDirDialog), m_closeLater(this, kCloseLater) {
  InitWindowResources();
  wxXmlResource::Get()->LoadDialog(this, parent, "CConvertDlg");
  m_folderBox = wxDynamicCast(FindWindow(1000), wxTextCtrl);
  m_subFolderBox = wxDynamicCast(FindWindow(1009), wxTextCtrl);
  m_subFolderLabel = wxDynamicCast(FindWindow(1013), wxStaticText);
  m_fileType = wxDynamicCast(FindWindow(1004), wxChoice);
  m_upper = wxDynamicCast(FindWindow(1005), wxRadioButton);
  m_selectedOnly = wxDynamicCast(FindWindow(1007), wxRadioButton);
  m_overwrite = wxDynamicCast(FindWindow(1010), wxRadioButton);
  m_byAssociation = wxDynamicCast(FindWindow(1016), wxCheckBox);
  SetLabels();
  SetAccessibleNames();
  for (const std::string_view type : window_text::kFileTypes) m_fileType->Append(FromUtf8(type));
  FitTemplate(this, wxSize(219, 271));
  // The pictures drawn at the size their boxes got, at the display's scale
  // (the template's bitmaps are for one pixel a pixel at one text size).
  ShowPictureInBox(XRCCTRL(*this, "banner", wxStaticBitmap), pictures::kBannerSvg, wxSize(170, 55));
  ShowPictureInBox(XRCCTRL(*this, "illustration", wxStaticBitmap), pictures::kIllustrationSvg, wxSize(83, 84));
  // Escape and the close box cancel; they must not fall back on the exit
  // button, whose close step takes the fields.
  SetEscapeId(wxID_NONE);

  wxIconBundle icons;
  for (const char* name : {"icon16", "icon32", "icon48", "icon128"}) icons.AddIcon(wxXmlResource::Get()->LoadIcon(name));
  SetIcons(icons);
  wxAcceleratorEntry help(wxACCEL_NORMAL, WXK_F1, wxID_HELP);
  SetAcceleratorTable(wxAcceleratorTable(1, &help));

  m_files = std::make_unique<ListBoxFileList>(wxDynamicCast(FindWindow(1003), wxListBox));
  UseFixedRows(wxDynamicCast(FindWindow(1003), wxListBox));
  EnableTypeAhead(wxDynamicCast(FindWindow(1003), wxListBox));
  // Enter on a push button presses it; in the file list it opens the entry
  // under the cursor, as a double click does; on a radio button or the check
  // box it does what Space does. In an edit box it is the exit button's.
  OpenEntriesOnEnter(wxDynamicCast(FindWindow(1003), wxListBox));
  for (const int id : {1005, 1006, 1007, 1008, 1010, 1011, 1016}) ClickOnEnter(FindWindow(id));
  m_logic = std::make_unique<ConvertDlgLogic>(static_cast<ConvertDlgControls&>(*this), m_desktop, std::move(settings));
  m_logic->Init();
  MarkTextsJapanese(this);
  FindWindow(wxID_OK)->SetFocus();
  Centre();
  // The signals are taken on the main loop, as a click on the close box is,
  // never inside a signal handler.
  const auto onSignal = [](gpointer window) {
    static_cast<CConvertDlg*>(window)->CloseOnRequest();
    return gboolean(G_SOURCE_CONTINUE);
  };
  m_signalSources[0] = g_unix_signal_add(SIGTERM, onSignal, this);
  m_signalSources[1] = g_unix_signal_add(SIGHUP, onSignal, this);
}

// The settings file is written however the window was closed. Nothing else
// is left to do here: there is no help engine to tell to quit, a minimised
// window is drawn by the desktop, and no failure of a drive raises a box of
// the system's own.
CConvertDlg::~CConvertDlg() {
  for (const unsigned source : m_signalSources) g_source_remove(source);
  m_logic->Destroy();
}

void CConvertDlg::CloseOnRequest() {
  if (m_run != nullptr) m_run->Stop();
  if (!m_closing) m_closeEachBox.Register();
  m_closing = true;
  for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
    auto* dialog = dynamic_cast<wxDialog*>(node->GetData());
    if (dialog != nullptr && dialog != this && dialog->IsShown()) dialog->Close();
  }
  CloseWhenOnTop();
}

// The window's own modal loop can be ended only while no box's loop runs
// over it (wx would leave it running for good): while a box is there, the
// window looks again a moment later. A run's progress runs no loop.
void CConvertDlg::CloseWhenOnTop() {
  for (wxWindow* window : wxTopLevelWindows) {
    // (wx gives the progress dialog no class information of its own.)
    if (window != this && dynamic_cast<wxDialog*>(window) != nullptr &&
        dynamic_cast<wxGenericProgressDialog*>(window) == nullptr) {
      m_closeLater.StartOnce(20);
      return;
    }
  }
  Close();
}

int CConvertDlg::CloseEachBox::Enter(wxDialog* dialog) {
  dialog->CallAfter([dialog] { dialog->Close(); });
  return wxID_NONE;
}

void CConvertDlg::SetLabels() {
  SetTitle(FromUtf8(window_text::kMainCaption));
  const auto label = [this](int id, std::string_view text) { FindWindow(id)->SetLabel(FromUtf8(text)); };
  const auto named = [this](const char* name, std::string_view text) {
    FindWindow(XRCID(name))->SetLabel(FromUtf8(text));
  };
  label(wxID_OK, window_text::kExit);
  label(wxID_HELP, window_text::kGuide);
  named("settings_group", window_text::kSettingsGroup);
  named("folder_label", window_text::kFolderLabel);
  label(1001, window_text::kStart);
  label(1002, window_text::kBrowse);
  named("file_name_label", window_text::kFileNameLabel);
  named("file_type_label", window_text::kFileTypeLabel);
  named("tag_group", window_text::kTagGroup);
  label(1005, window_text::kUpper);
  label(1006, window_text::kLower);
  named("output_group", window_text::kOutputGroup);
  label(1007, window_text::kSelectedOnly);
  label(1008, window_text::kAllFiles);
  label(1013, window_text::kSubFolderLabel);
  named("target_group", window_text::kTargetGroup);
  label(1010, window_text::kOverwrite);
  label(1011, window_text::kSubFolderOutput);
  label(1012, window_text::kHomePage);
  label(1014, window_text::kNamesUpper);
  label(1015, window_text::kNamesLower);
  label(1016, window_text::kOpenByAssociation);
}

// Each control is labelled by its own label: the radio pairs by the group
// box that frames them (the template lists the boxes of the target and the
// output pairs in the other order), the list by "ファイル名選択：".
void CConvertDlg::SetAccessibleNames() {
  // wx ties each label to the next control in the tab order when it first
  // lays the order down (at the next idle time, unless done now).
  PageOf(this)->SettleTabOrder();
  ForgetGuessedLabels(this);
  const auto named = [this](const char* name) { return FindWindow(XRCID(name)); };
  LabelBy(FindWindow(1000), named("folder_label"));
  LabelBy(FindWindow(1003), named("file_name_label"));
  LabelBy(FindWindow(1004), named("file_type_label"));
  for (const int id : {1005, 1006}) LabelBy(FindWindow(id), named("tag_group"));
  for (const int id : {1007, 1008}) LabelBy(FindWindow(id), named("target_group"));
  for (const int id : {1010, 1011}) LabelBy(FindWindow(id), named("output_group"));
  LabelBy(FindWindow(1009), FindWindow(1013));
  NameFor(FindWindow(1002), window_text::kBrowseName);
  NameFor(named("banner"), window_text::kBannerPicture);
  NameFor(named("illustration"), window_text::kIllustrationPicture);
}

std::string CConvertDlg::FolderText() const { return ToUtf8(m_folderBox->GetValue()); }
std::string CConvertDlg::SubFolderText() const { return ToUtf8(m_subFolderBox->GetValue()); }
std::string CConvertDlg::FileTypeText() const { return ToUtf8(m_fileType->GetStringSelection()); }

void CConvertDlg::ShowFields(const std::string& folder, const std::string& subFolder, int fileTypeItem) {
  m_folderBox->ChangeValue(wxString::FromUTF8(folder));
  m_subFolderBox->ChangeValue(wxString::FromUTF8(subFolder));
  m_acceptedSubFolder = subFolder;
  m_fileType->SetSelection(fileTypeItem);
}

void CConvertDlg::CheckDefaults() {
  m_upper->SetValue(true);
  m_selectedOnly->SetValue(true);
  m_overwrite->SetValue(true);
}

void CConvertDlg::EnableSubFolder(bool enable) {
  m_subFolderLabel->Enable(enable);
  m_subFolderBox->Enable(enable);
}

void CConvertDlg::FocusField(Field field) {
  switch (field) {
    case Field::Folder:
      m_folderBox->SetFocus();
      m_folderBox->SelectAll();
      break;
    case Field::SubFolder:
      m_subFolderBox->SetFocus();
      m_subFolderBox->SelectAll();
      break;
    case Field::FileType: m_fileType->SetFocus(); break;
  }
}

std::optional<std::string> CConvertDlg::ChooseFolder(const std::string& folder) { return m_chooseFolder(this, folder); }

void CConvertDlg::SetBusy(bool busy) {
  if (busy) {
    wxBeginBusyCursor();
  } else {
    m_files->Flush();
    wxEndBusyCursor();
  }
}

template <typename Step>
bool CConvertDlg::Run(Step step) {
  RunProgressSink progress(this, *m_messages, m_logic->folder());
  m_run = &progress;
  step();
  m_run = nullptr;
  progress.Finish();
  return progress.HandledFiles();
}

void CConvertDlg::RefreshKeepingSelection() {
  const long selected = m_files->Selected();
  const std::string name = selected >= 0 ? m_files->Text(static_cast<std::size_t>(selected)) : std::string();
  m_logic->RefreshFileList();
  if (name.empty()) return;
  for (std::size_t index = 0; index < m_files->Count(); ++index) {
    if (m_files->Text(index) == name) {
      m_files->Select(static_cast<long>(index));
      return;
    }
  }
}

// Every handler leaves the focus on a control (see FocusKeeper).
void CConvertDlg::OnStartConversion(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  // A run may leave the folder otherwise than it was listed (files gone, a
  // subfolder made): the list shows it as it is now.
  if (Run([this] { m_logic->StartConversion(); })) RefreshKeepingSelection();
}

void CConvertDlg::OnBrowseFolder(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  m_logic->BrowseFolder();
}
// A double click, Enter on an entry (see OpenEntriesOnEnter), or "開く" in
// the list's menu.
void CConvertDlg::OnOpenListedFile(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  m_logic->OpenListedFile();
}
void CConvertDlg::OnFileType(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  m_logic->FileTypeChanged();
}
void CConvertDlg::OnSelectedOnly(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  m_logic->SelectedOnlyClicked();
}
void CConvertDlg::OnAllFiles(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  m_logic->AllFilesClicked();
}
void CConvertDlg::OnOverwrite(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  m_logic->OverwriteClicked();
}
void CConvertDlg::OnSubFolderOutput(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  m_logic->SubFolderOutputClicked();
}
void CConvertDlg::OnHomePage(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  m_logic->OpenHomePage();
}

void CConvertDlg::OnNamesUpper(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  Run([this] { m_logic->ChangeNameCase(CaseMode::Upper); });
}

void CConvertDlg::OnNamesLower(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  Run([this] { m_logic->ChangeNameCase(CaseMode::Lower); });
}

void CConvertDlg::OpenGuide(wxWindow* parent) {
  CGuideDlg guide(parent);
  guide.ShowModal();
}

// The help button, F1 here or in a guide window (which passes it on, so the
// next guide window opens over it), and the version item of the menu.
void CConvertDlg::OnHelp(wxCommandEvent& event) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  wxWindow* from = dynamic_cast<CGuideDlg*>(event.GetEventObject());
  OpenGuide(from != nullptr ? from : this);
}

// The close step; Escape and the close box close the window without it.
void CConvertDlg::OnOk(wxCommandEvent&) {
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  if (m_logic->TakeFields()) EndModal(wxID_OK);
}

void CConvertDlg::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
    EndModal(wxID_CANCEL);
    return;
  }
  event.Skip();
}

// GTK windows have no system menu: the version item is in the window's own
// menu, opened by a right click on its background, a group box, a label or a
// picture, or from the keyboard (Shift+F10, the Menu key) on any control but
// an edit box, which has a menu of its own.
bool OffersVersionMenu(wxWindow* window, wxObject* from) {
  if (from == window) return true;
  auto* control = wxDynamicCast(from, wxWindow);
  if (control == nullptr) return false;
  const wxWindow* page = PageOf(window);
  if (control == page) return true;
  if (control->GetParent() != page) return false;
  return !control->IsKindOf(wxCLASSINFO(wxTextCtrl));
}

void CConvertDlg::OnContextMenu(wxContextMenuEvent& event) {
  if (!OffersVersionMenu(this, event.GetEventObject())) {
    event.Skip();
    return;
  }
  const FocusKeeper keep(this, FindWindow(wxID_OK));
  auto* list = wxDynamicCast(FindWindow(1003), wxListBox);
  wxPoint at = event.GetPosition();
  wxMenu menu;
  // The file list's menu opens the selected file; a right click on an entry
  // selects it first, as GTK's lists do.
  if (event.GetEventObject() == list) {
    if (at != wxDefaultPosition) {
      const int row = list->HitTest(list->ScreenToClient(at));
      if (row != wxNOT_FOUND) m_files->Select(row);
    }
    menu.Append(kOpenCommand, FromUtf8(window_text::kOpenItem));
    menu.Enable(kOpenCommand, m_files->Selected() >= 0);
    menu.AppendSeparator();
  }
  menu.Append(kVersionCommand, FromUtf8(window_text::kVersionItem));
  DrawMenuInFaceOf(&menu, this);
  // From the keyboard the menu opens at the control with the focus.
  if (at == wxDefaultPosition) {
    wxWindow* focused = FocusedControl(this);
    at = focused != nullptr ? ScreenToClient(focused->GetScreenPosition()) + wxPoint(0, focused->GetSize().y)
                            : wxPoint(0, 0);
  } else {
    at = ScreenToClient(at);
  }
  PopupMenu(&menu, at);
}

// Typing stops at the box's limit in bytes; GTK's own limit counts characters.
void CConvertDlg::OnSubFolderText(wxCommandEvent&) {
  const std::string text = ToUtf8(m_subFolderBox->GetValue());
  if (AnsiLength(text) <= kSubFolderLimit) {
    m_acceptedSubFolder = text;
    return;
  }
  const long at = m_subFolderBox->GetInsertionPoint();
  const long over = static_cast<long>(m_subFolderBox->GetValue().length()) -
                    static_cast<long>(wxString::FromUTF8(m_acceptedSubFolder).length());
  m_subFolderBox->ChangeValue(wxString::FromUTF8(m_acceptedSubFolder));
  m_subFolderBox->SetInsertionPoint(std::max(0L, at - over));
  wxBell();
}

}  // namespace zormin
