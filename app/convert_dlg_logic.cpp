#include "app/convert_dlg_logic.h"

#include <unistd.h>

#include "app/legacy_text.h"
#include "app/window_texts.h"
#include "files/folder_name.h"
#include "work/conversion_run.h"
#include "work/name_case.h"

namespace zormin {

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (FoldCase(text[i]) != FoldCase(prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::string WithThousands(std::size_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

std::string RunStoppedMessage(std::size_t done, std::size_t total) {
  std::string message(window_text::kRunStopped);
  message.replace(message.find("%1"), 2, WithThousands(done));
  message.replace(message.find("%2"), 2, WithThousands(total));
  return message;
}

namespace {

std::string FailedFileLine(std::string_view name) {
  std::string line(window_text::kFailedFile);
  line.replace(line.find("%1"), 2, name);
  return line;
}

}  // namespace

std::string WithFailedFile(std::string_view text, std::string_view name) {
  const std::string line = FailedFileLine(name);
  std::string message(text);
  if (message.find(line) == std::string::npos) message += "\n" + line;
  return message;
}

std::string RunFailedMessage(std::size_t count, const std::vector<std::string>& names) {
  std::string message(window_text::kRunFailed);
  message.replace(message.find("%1"), 2, WithThousands(count));
  for (const std::string& name : names) message += "\n" + FailedFileLine(name);
  if (count > names.size()) {
    std::string more(window_text::kRunFailedMore);
    more.replace(more.find("%1"), 2, WithThousands(count - names.size()));
    message += "\n" + more;
  }
  return message;
}

std::string TooLongMessage(std::size_t limit) {
  std::string message(window_text::kTooLong);
  message.replace(message.find("%1"), 2, std::to_string(limit));
  return message;
}

int FindFileTypeItem(std::string_view text) {
  for (std::size_t i = 0; i < window_text::kFileTypes.size(); ++i) {
    if (StartsWithIgnoringCase(window_text::kFileTypes[i], text)) return static_cast<int>(i);
  }
  return -1;
}

ConvertDlgLogic::ConvertDlgLogic(ConvertDlgControls& controls, Desktop& desktop, SettingsFile settings)
    : m_controls(controls),
      m_desktop(desktop),
      m_settings(std::move(settings)),
      m_strSubFolder(kDefaultSubFolder),
      m_strFileType(kDefaultFileType) {}

void ConvertDlgLogic::Init() {
  ShowFields();
  // Which application opens web pages is asked of the desktop: nothing is
  // written to the shared temporary folder to find out.
  m_szBrowserPath = m_desktop.WebBrowser();
  m_controls.CheckDefaults();
  m_controls.EnableSubFolder(false);
  if (const std::optional<std::string> folder = m_settings.Read()) {
    if (!folder->empty()) m_strFolder = *folder;
    EnterFolder();
  }
  // The list's selection stays empty although "selected file only" is checked.
  ShowFields();
}

void ConvertDlgLogic::ShowFields() {
  m_controls.ShowFields(ReadableName(m_strFolder), m_strSubFolder, FindFileTypeItem(m_strFileType));
}

void ConvertDlgLogic::RefreshFileList() {
  m_controls.Files().Clear();
  if (m_strFolder.empty()) return;
  m_controls.SetBusy(true);
  const FileListResult listed = zormin::RefreshFileList(m_controls.Files(), m_folder, m_strFileType);
  m_controls.SetBusy(false);
  // What was read stays listed; one message says that the rest is missing.
  if (listed.status == ListStatus::CutShort) {
    m_controls.Messages().ShowMessage({MessageId::FolderNotReadCompletely, {}}, MessageButtons::Ok, MessageIcon::Error);
  }
  ShowFields();
}

// The selected folder is opened once, here, and everything done in it goes
// through that descriptor. The working directory follows it; when the folder
// is gone it stays where it was, and the folder is kept all the same.
void ConvertDlgLogic::EnterFolder() {
  m_folder = OpenFolder::Open(m_strFolder);
  if (m_folder.IsOpen() && ::fchdir(m_folder.fd()) != 0) {
    // Nothing to say here: everything done in the folder goes through its
    // descriptor, and the list reports a folder that cannot be read.
  }
  RefreshFileList();
}

void ConvertDlgLogic::TakeSubFolderName() { m_strSubFolder = m_controls.SubFolderText(); }

void ConvertDlgLogic::StartConversion() {
  // The name in the box is taken before anything else, even when the run
  // then stops for want of a folder.
  TakeSubFolderName();
  // Copies go into one folder inside the chosen one, never over the files
  // themselves or elsewhere: one message, and no run.
  if (!m_controls.OverwriteChecked() && !IsOneFolderName(m_strSubFolder)) {
    m_controls.Messages().ShowText(window_text::kSubFolderNotOneFolder, MessageButtons::Ok,
                                      MessageIcon::Exclamation);
    // The name is to be mended where it was typed.
    m_controls.FocusField(Field::SubFolder);
    return;
  }
  ConversionOptions options;
  options.fileType = m_strFileType;
  options.file.subFolder = m_strSubFolder;
  options.mode = m_controls.UpperChecked() ? CaseMode::Upper : CaseMode::Lower;
  options.allFiles = !m_controls.SelectedOnlyChecked();
  options.file.overwrite = m_controls.OverwriteChecked();
  zormin::StartConversion(m_folder, options, m_controls.Files(), m_controls.Messages());
}

void ConvertDlgLogic::BrowseFolder() {
  if (std::optional<std::string> chosen = m_controls.ChooseFolder(m_strFolder)) m_strFolder = std::move(*chosen);
  // Cancelled or not, the list is rebuilt.
  EnterFolder();
  ShowFields();
}

void ConvertDlgLogic::OpenListedFile() {
  if (m_strFolder.empty()) {
    m_controls.Messages().ShowMessage({MessageId::NoFolder, {}}, MessageButtons::Ok, MessageIcon::Error);
    return;
  }
  // The listed name, whole and as bytes, in the selected folder (with no
  // entry selected, the folder itself).
  const long selected = m_controls.Files().Selected();
  std::string path = m_strFolder;
  if (!path.ends_with('/')) path += '/';
  if (selected >= 0) path += m_controls.Files().Text(static_cast<std::size_t>(selected));
  const bool started = m_controls.OpenByAssociationChecked() ? m_desktop.OpenWithOwnApplication(path)
                                                             : m_desktop.OpenAsText(path);
  if (!started) {
    m_controls.Messages().ShowText(window_text::kEditorNotStarted, MessageButtons::Ok, MessageIcon::Exclamation);
  }
}

void ConvertDlgLogic::FileTypeChanged() {
  m_strFileType = m_controls.FileTypeText();
  RefreshFileList();
  ShowFields();
}

void ConvertDlgLogic::SelectedOnlyClicked() { m_controls.Files().Select(0); }

void ConvertDlgLogic::AllFilesClicked() { m_controls.Files().Select(-1); }

void ConvertDlgLogic::OverwriteClicked() {
  if (m_controls.OverwriteChecked()) m_controls.EnableSubFolder(false);
  ShowFields();
}

void ConvertDlgLogic::SubFolderOutputClicked() {
  if (!m_controls.OverwriteChecked()) m_controls.EnableSubFolder(true);
  ShowFields();
}

void ConvertDlgLogic::OpenHomePage() { m_desktop.OpenAddress(m_szBrowserPath, kHomePage); }

void ConvertDlgLogic::ChangeNameCase(CaseMode mode) {
  NameCaseOptions options;
  options.fileType = m_strFileType;
  options.allFiles = !m_controls.SelectedOnlyChecked();
  options.askAboutLinks = true;
  const NameCaseOutcome outcome = zormin::ChangeNameCase(mode, m_folder, options, m_controls.Files(), m_controls.Messages());
  // Past the checks for a folder and a list, the list was rebuilt and the
  // fields are shown again.
  if (outcome != NameCaseOutcome::NoFolder && outcome != NameCaseOutcome::NoFiles) ShowFields();
}

bool ConvertDlgLogic::TakeFields() {
  const auto tooLong = [&](Field field, const std::string& value, std::size_t limit) {
    if (AnsiLength(value) <= limit) return false;
    m_controls.Messages().ShowText(TooLongMessage(limit), MessageButtons::Ok, MessageIcon::Exclamation);
    m_controls.FocusField(field);
    return true;
  };
  // The box shows a readable form of the folder: unchanged, it stands for
  // the folder's own bytes.
  const std::string shown = m_controls.FolderText();
  if (shown != ReadableName(m_strFolder)) {
    m_strFolder = shown;
    m_folder = OpenFolder::Open(m_strFolder);
  }
  if (tooLong(Field::Folder, m_strFolder, kFolderLimit)) return false;
  m_strSubFolder = m_controls.SubFolderText();
  if (tooLong(Field::SubFolder, m_strSubFolder, kSubFolderLimit)) return false;
  m_strFileType = m_controls.FileTypeText();
  return !tooLong(Field::FileType, m_strFileType, kFileTypeLimit);
}

void ConvertDlgLogic::Destroy() { m_settings.Write(m_strFolder); }

}  // namespace zormin
