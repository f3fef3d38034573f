// The main and guide windows, driven by events as a user would, with the
// message boxes and the folder chooser answered by the test.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <gtk/gtk.h>
#include <pango/pangofc-font.h>
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/progdlg.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/convert_dlg.h"
#include "app/guide_dlg.h"
#include "app/message_box_sink.h"
#include "app/window_layout.h"
#include "app/window_texts.h"
#include "files/folder_name.h"
#include "gui_environment.h"
#include "test_util.h"
#include "window_folder_test.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;
using testing::ShownMessage;
using Messages = std::vector<ShownMessage>;

std::string U(const wxString& text) { return std::string(text.utf8_str()); }

ShownMessage Ok(std::string_view text, MessageIcon icon = MessageIcon::Exclamation) {
  return {std::string(text), MessageButtons::Ok, icon};
}

// A guide window that the test looks at, then closes.
class ExpectGuide : public wxExpectModalBase<CGuideDlg, ExpectGuide> {
 public:
  explicit ExpectGuide(std::function<void(CGuideDlg*)> look = {}) : m_look(std::move(look)) {}

 protected:
  int OnInvoked(CGuideDlg* guide) const override {
    if (m_look) m_look(guide);
    return wxID_OK;
  }

 private:
  std::function<void(CGuideDlg*)> m_look;
};

// The controls of a window made from a template: those on its page.
const wxWindowList& Controls(wxWindow* dlg) { return PageOf(dlg)->GetChildren(); }

std::vector<std::string> Lines(const wxListBox* box) {
  std::vector<std::string> lines;
  for (unsigned i = 0; i < box->GetCount(); ++i) lines.push_back(U(box->GetString(i)));
  return lines;
}

class WindowTest : public testing::WindowFolderTest {
 protected:
  void TearDown() override {
    window.reset();  // writes its settings file while the folder is there
    WindowFolderTest::TearDown();
  }
  std::string SettingsText() { return testing::ReadFileBytes(Settings().path()); }

  // Opens the window with `folder` in its settings file (none: no file).
  CConvertDlg& Open(const std::optional<std::string>& folder) {
    if (folder) Settings().Write(*folder);
    window = std::make_unique<CConvertDlg>(nullptr, Settings());
    window->SetMessageSink(&sink);
    window->SetFolderChooser([this](wxWindow*, const std::string& folder) {
      chooserOpenedOn = folder;
      return chosen;
    });
    return *window;
  }

  template <typename T>
  T* Control(int id) {
    return wxDynamicCast(window->FindWindow(id), T);
  }
  wxListBox* List() { return Control<wxListBox>(1003); }
  void Click(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window->FindWindow(id));
    window->FindWindow(id)->ProcessWindowEvent(event);
  }
  void Check(int id) {
    Control<wxRadioButton>(id)->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetInt(1);
    event.SetEventObject(window->FindWindow(id));
    window->FindWindow(id)->ProcessWindowEvent(event);
  }
  void ChooseFileType(int item) {
    wxChoice* choice = Control<wxChoice>(1004);
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, 1004);
    event.SetInt(item);
    event.SetString(choice->GetString(item));
    event.SetEventObject(choice);
    choice->ProcessWindowEvent(event);
  }
  void DoubleClick(int item) {
    List()->SetSelection(item);
    wxCommandEvent event(wxEVT_LISTBOX_DCLICK, 1003);
    event.SetInt(item);
    event.SetEventObject(List());
    List()->ProcessWindowEvent(event);
  }
  void Command(int id, wxWindow* to) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(to);
    to->GetEventHandler()->ProcessEvent(event);
  }
  // Enter as the list gets it from the keyboard, with the list's cursor on
  // its first entry, as moving the focus there puts it, and that entry
  // selected or not.
  void PressEnterInTheList(bool selected) {
    GtkTreeView* view = GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(List()->GetHandle())));
    List()->SetFocus();
    GtkTreePath* first = gtk_tree_path_new_first();
    gtk_tree_view_set_cursor(view, first, nullptr, FALSE);
    gtk_tree_path_free(first);
    if (!selected) gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
    key->key.keyval = GDK_KEY_Return;
    key->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(key);
    gdk_event_free(key);
  }
  // The id of the control that holds the window's keyboard focus (GTK's
  // focus widget of the window, whether or not the display gave the window
  // the keyboard), or wxID_NONE.
  int FocusedId() {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window->GetHandle()));
    if (focus == nullptr || !gtk_widget_is_sensitive(focus) || !gtk_widget_is_visible(focus)) return wxID_NONE;
    for (wxWindow* control : Controls(window.get())) {
      GtkWidget* handle = control->GetHandle();
      if (focus == handle || gtk_widget_is_ancestor(focus, handle)) return control->GetId();
    }
    return wxID_NONE;
  }
  // A key pressed and released as the window gets it from the keyboard: GTK
  // hands it to the window's focus widget.
  void PressKey(guint keyval, GdkModifierType state = GdkModifierType(0)) {
    static guint32 time = 1;  // each key its own moment: wx drops a repeated event
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent* key = gdk_event_new(type);
      key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window->GetHandle())));
      key->key.keyval = keyval;
      key->key.state = state;
      key->key.time = ++time;
      GdkKeymapKey* keys = nullptr;
      gint count = 0;
      if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys,
                                            &count) && count > 0) {
        key->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      }
      g_free(keys);
      gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
      gtk_main_do_event(key);
      gdk_event_free(key);
    }
  }
  // Shows the window and gives it the keyboard, as a click on it would;
  // false when the display gives it none.
  bool ShowActive() {
    window->Show();
    gtk_window_present(GTK_WINDOW(window->GetHandle()));
    for (int i = 0; i < 200 && !window->IsActive(); ++i) {
      wxYield();
      wxMilliSleep(5);
    }
    return window->IsActive();
  }
  // Runs `steps` while the window is shown modally; the window is closed
  // with wxID_ABORT afterwards if the steps did not close it. Gives what the
  // modal run returned.
  int WhileModal(std::function<void()> steps) {
    window->CallAfter([this, steps] {
      steps();
      if (window->IsModal()) window->EndModal(wxID_ABORT);
    });
    return window->ShowModal();
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (unsigned i = 0; i < List()->GetCount(); ++i) shown.push_back(U(List()->GetString(i)));
    return shown;
  }

  testing::RecordingSink sink;
  std::unique_ptr<CConvertDlg> window;
  std::optional<std::string> chosen, chooserOpenedOn;
};

TEST_F(WindowTest, StartsWithItsDefaultsTextsAndTheRestoredFolder) {
  Touch("b.htm");
  Touch("A.htm");
  fs::create_directory(dir() / "web" / "c.htm");
  CConvertDlg& dlg = Open(web);

  EXPECT_EQ(U(dlg.GetTitle()), "Velsk工房 - ZORMIN");
  // Written out here, so that a slip in the texts' header shows.
  const std::pair<int, std::string_view> labels[] = {
      {wxID_OK, "終了(&E)"},
      {wxID_HELP, "説明書(&H)"},
      {1001, "変換開始(&R)"},
      {1002, "▼"},
      {1005, "<ﾀｸﾞ>の大文字変換"},
      {1006, "<ﾀｸﾞ>の小文字変換"},
      {1007, "選択ファイルのみ変換"},
      {1008, "全てのファイル変換"},
      {1013, "サブ・フォルダ名："},
      {1010, "上書き出力"},
      {1011, "サブ・フォルダ出力"},
      {1012, "Velskﾎｰﾑﾍﾟｰｼﾞ"},
      {1014, "名前大文字"},
      {1015, "名前小文字"},
      {1016, "ﾌｧｲﾙ名ﾀﾞﾌﾞﾙｸﾘｯｸ時、関連付けにてﾌｧｲﾙを開く"},
      {XRCID("settings_group"), "変換条件設定"},
      {XRCID("file_name_label"), "ファイル名選択："},
      {XRCID("file_type_label"), "ファイル種別："},
      {XRCID("tag_group"), "変換内容"},
      {XRCID("output_group"), "出力ﾌｧｲﾙ"},
      {XRCID("target_group"), "変換方法"},
  };
  for (const auto& [id, text] : labels) {
    SCOPED_TRACE(id);
    EXPECT_EQ(U(dlg.FindWindow(id)->GetLabel()), text);
  }
  EXPECT_EQ(U(dlg.FindWindow(XRCID("folder_label"))->GetLabel()), "選択フォルダ：（最初に▼ボタンで選択してね！）");

  wxChoice* types = Control<wxChoice>(1004);
  ASSERT_EQ(types->GetCount(), 5u);
  EXPECT_EQ(U(types->GetString(4)), "*.*");
  EXPECT_EQ(types->GetSelection(), 0);
  EXPECT_TRUE(Control<wxRadioButton>(1005)->GetValue());
  EXPECT_TRUE(Control<wxRadioButton>(1007)->GetValue());
  EXPECT_TRUE(Control<wxRadioButton>(1010)->GetValue());
  EXPECT_FALSE(Control<wxCheckBox>(1016)->GetValue());
  EXPECT_FALSE(dlg.FindWindow(1009)->IsEnabled());
  EXPECT_FALSE(dlg.FindWindow(1013)->IsEnabled());
  EXPECT_EQ(U(Control<wxTextCtrl>(1009)->GetValue()), "NewFolder");
  EXPECT_EQ(U(Control<wxTextCtrl>(1000)->GetValue()), web);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A.htm", "b.htm"}));
  EXPECT_EQ(List()->GetSelection(), wxNOT_FOUND);
  EXPECT_TRUE(dlg.GetIcon().IsOk());
}

TEST_F(WindowTest, TheRowsOfTheEventTable) {
  Touch("a.htm");
  Touch("b.html");
  CConvertDlg& dlg = Open(web);

  Check(1007);
  EXPECT_EQ(List()->GetSelection(), 0);
  Check(1008);
  EXPECT_EQ(List()->GetSelection(), wxNOT_FOUND);
  Check(1007);

  Check(1011);
  EXPECT_TRUE(dlg.FindWindow(1009)->IsEnabled());
  EXPECT_TRUE(dlg.FindWindow(1013)->IsEnabled());
  Control<wxTextCtrl>(1009)->ChangeValue("typed");
  Check(1010);
  EXPECT_FALSE(dlg.FindWindow(1009)->IsEnabled());
  EXPECT_EQ(U(Control<wxTextCtrl>(1009)->GetValue()), "NewFolder");

  ChooseFileType(1);
  EXPECT_EQ(Shown(), std::vector<std::string>{"b.html"});
  EXPECT_EQ(List()->GetSelection(), wxNOT_FOUND);

  // The folder chooser opens on the folder shown; cancelled, it rebuilds the list.
  fs::create_directory(dir() / "other");
  testing::WriteFileBytes(dir() / "other" / "o.html", "x");
  List()->SetSelection(0);
  Click(1002);
  EXPECT_EQ(chooserOpenedOn, web);
  EXPECT_EQ(List()->GetSelection(), wxNOT_FOUND);
  chosen = (dir() / "other").string();
  Click(1002);
  EXPECT_EQ(U(Control<wxTextCtrl>(1000)->GetValue()), *chosen);
  EXPECT_EQ(Shown(), std::vector<std::string>{"o.html"});
  EXPECT_EQ(fs::current_path(), fs::path(*chosen));
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(WindowTest, AConversionAndARenamingThroughTheirButtons) {
  Touch("Index.HTM", "<P>x</P>\r\n");
  Touch("b.htm", "<P>y</P>\n");
  Open(web);
  Check(1006);
  Check(1008);
  Click(1001);
  // Each line end stays as it was: CR LF and LF alike.
  EXPECT_EQ(Read("Index.HTM"), "<p>x</p>\r\n");
  EXPECT_EQ(Read("b.htm"), "<p>y</p>\n");
  EXPECT_EQ(sink.messages, Messages{Ok(testing::Text(MessageId::AllConvertedLower))});

  Check(1007);  // selects the first entry
  sink.messages.clear();
  Click(1014);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"B.HTM", "Index.HTM"}));
  EXPECT_EQ(List()->GetSelection(), 0);
  EXPECT_TRUE(sink.messages.empty());

  Check(1008);
  Click(1015);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"b.htm", "index.htm"}));
}

// A renaming asks first whether the links of the listed pages to the files
// it renames are to follow them (one that names a file in other case
// already, as "Index.htm" for index.htm, follows it too); yes rewrites only
// those names' letters, no leaves every page as it is.
TEST_F(WindowTest, ARenamingAsksWhetherTheLinksToTheRenamedFilesFollowThem) {
  const std::string index = "<A HREF=\"b.htm\">\x93\xfa\x96\x7b</A> <A HREF=\"Index.htm?q=1\">i</A>\r\n";
  const std::string b = "<a href=\"index.htm#top\">\x93\xfa</a><img src=\"p.gif\">\n";
  Touch("index.htm", index);
  Touch("b.htm", b);
  Touch("p.gif", "GIF89a");
  Open(web);
  Check(1008);
  const ShownMessage question{testing::Text(MessageId::RenameBreaksLinks, "3"), MessageButtons::YesNo,
                              MessageIcon::Question};
  sink.answers = {MessageAnswer::Yes};
  Click(1014);
  EXPECT_EQ(sink.messages, Messages{question});
  EXPECT_EQ(Shown(), (std::vector<std::string>{"B.HTM", "INDEX.HTM"}));
  EXPECT_EQ(Read("INDEX.HTM"), "<A HREF=\"B.HTM\">\x93\xfa\x96\x7b</A> <A HREF=\"INDEX.HTM?q=1\">i</A>\r\n");
  EXPECT_EQ(Read("B.HTM"), "<a href=\"INDEX.HTM#top\">\x93\xfa</a><img src=\"p.gif\">\n");

  sink.messages.clear();
  sink.answers = {MessageAnswer::No};
  Click(1015);
  EXPECT_EQ(sink.messages, Messages{question});
  EXPECT_EQ(Shown(), (std::vector<std::string>{"b.htm", "index.htm"}));
  EXPECT_EQ(Read("index.htm"), "<A HREF=\"B.HTM\">\x93\xfa\x96\x7b</A> <A HREF=\"INDEX.HTM?q=1\">i</A>\r\n");

  // No links to the files renamed: nothing is asked.
  sink.messages.clear();
  Check(1007);
  List()->SetSelection(0);
  Touch("b.htm", "x");
  Touch("index.htm", "y");
  Click(1014);
  EXPECT_TRUE(sink.messages.empty());
}

// A message box as it was shown, answered with `press`.
struct SeenMessage {
  wxString caption, message;
  MessageIcon icon{};
  bool picture = false;
  AtkRole role{};
  std::vector<std::string> buttons;
  int escape = wxID_NONE;  // the answer of Escape and the close box
  wxRect at, progress;     // where it was placed, and the run's progress then
};
class ExpectMessage : public wxExpectModalBase<CMessageBox, ExpectMessage> {
 public:
  ExpectMessage(int press, SeenMessage& seen) : m_press(press), m_seen(&seen) {}

 protected:
  int OnInvoked(CMessageBox* box) const override {
    m_seen->caption = box->GetTitle();
    m_seen->message = box->text();
    m_seen->icon = box->icon();
    for (wxWindow* child : box->GetChildren()) {
      if (auto* picture = dynamic_cast<wxStaticBitmap*>(child)) m_seen->picture = picture->GetBitmap().IsOk();
    }
    for (const int id : {wxID_OK, wxID_YES, wxID_NO, wxID_ABORT}) {
      if (wxWindow* button = box->FindWindow(id)) m_seen->buttons.push_back(U(button->GetLabel()));
    }
    m_seen->role = atk_object_get_role(gtk_widget_get_accessible(box->GetHandle()));
    m_seen->escape = box->GetEscapeId();
    m_seen->at = box->GetScreenRect();
    for (wxWindow* window : wxTopLevelWindows) {
      if (dynamic_cast<wxGenericProgressDialog*>(window) != nullptr && window->IsShown()) {
        m_seen->progress = window->GetScreenRect();
      }
    }
    return m_press;
  }

 private:
  int m_press;
  SeenMessage* m_seen;
};

// The progress dialog of a run, while it is shown.
wxGenericProgressDialog* ShownProgress() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* progress = dynamic_cast<wxGenericProgressDialog*>(window);
    if (progress != nullptr && progress->IsShown()) return progress;
  }
  return nullptr;
}

// Notes whether a progress dialog is up before each file and at each
// message, and presses its cancel button before file `cancelAt`.
class ProgressWatch : public testing::RecordingSink {
 public:
  bool ContinueRun(std::size_t index, std::size_t, std::string_view) override {
    wxGenericProgressDialog* progress = ShownProgress();
    beforeFile.push_back(progress != nullptr);
    if (progress != nullptr && index == cancelAt) {
      wxWindow* cancel = progress->FindWindow(wxID_CANCEL);
      wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
      click.SetEventObject(cancel);
      cancel->ProcessWindowEvent(click);
    }
    return true;
  }
  MessageAnswer ShowText(std::string_view text, MessageButtons buttons, MessageIcon icon) override {
    atMessage.push_back(ShownProgress() != nullptr);
    return RecordingSink::ShowText(text, buttons, icon);
  }

  std::size_t cancelAt = SIZE_MAX;
  std::vector<bool> beforeFile, atMessage;
};

TEST_F(WindowTest, ALongRunShowsItsProgressWhichIsGoneBeforeTheClosingMessage) {
  for (int i = 0; i < 8; ++i) Touch("f" + std::to_string(i) + ".htm", "<p>x</p>\r\n");
  Open(web);
  ProgressWatch watch;
  window->SetMessageSink(&watch);
  Check(1008);
  Click(1001);
  EXPECT_EQ(watch.messages, Messages{Ok(testing::Text(MessageId::AllConvertedUpper))});
  EXPECT_EQ(watch.beforeFile, (std::vector<bool>{false, true, true, true, true, true, true, true}));
  EXPECT_EQ(watch.atMessage, std::vector<bool>{false});
  EXPECT_EQ(Read("f7.htm"), "<P>x</P>\r\n");
  EXPECT_EQ(ShownProgress(), nullptr);
}

// Cancel takes effect between two files: the file in hand is finished, the
// rest are left as they were, and no closing message claims they were done.
TEST_F(WindowTest, CancellingTheProgressStopsTheRunBeforeTheNextFile) {
  for (int i = 0; i < 8; ++i) Touch("f" + std::to_string(i) + ".htm", "<p>x</p>\r\n");
  Open(web);
  ProgressWatch watch;
  watch.cancelAt = 3;
  window->SetMessageSink(&watch);
  Check(1008);
  Click(1001);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Read("f" + std::to_string(i) + ".htm"), i < 3 ? "<P>x</P>\r\n" : "<p>x</p>\r\n");
  }
  EXPECT_EQ(watch.messages, Messages{Ok("3 / 8 ファイルを処理したところで中止しました。")});
  EXPECT_EQ(ShownProgress(), nullptr);
}

// SIGTERM or SIGHUP during a long run stops it before its next file, as the
// progress's cancel does, and closes the window as its close box does, the
// settings written.
TEST_F(WindowTest, ASignalToEndStopsARunBeforeItsNextFileAndClosesTheWindow) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(Settings().path());
    for (int i = 0; i < 8; ++i) Touch("f" + std::to_string(i) + ".htm", "<p>x</p>\r\n");
    Open(web);
    // Sends the signal before file 3 and waits until the main loop has
    // taken it (the window is no longer modal).
    struct SignalAt : ProgressWatch {
      int signal = 0;
      wxDialog* window = nullptr;
      bool ContinueRun(std::size_t index, std::size_t total, std::string_view name) override {
        if (index == 3) {
          raise(signal);
          for (int i = 0; i < 500 && window->IsModal(); ++i) {
            wxYield();
            wxMilliSleep(2);
          }
        }
        return ProgressWatch::ContinueRun(index, total, name);
      }
    } watch;
    watch.signal = signal;
    watch.window = window.get();
    window->SetMessageSink(&watch);
    Check(1008);
    EXPECT_EQ(WhileModal([this] { Click(1001); }), wxID_CANCEL);
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Read("f" + std::to_string(i) + ".htm"), i < 3 ? "<P>x</P>\r\n" : "<p>x</p>\r\n");
    }
    EXPECT_EQ(watch.messages, Messages{Ok("3 / 8 ファイルを処理したところで中止しました。")});
    EXPECT_EQ(ShownProgress(), nullptr);
    window.reset();
    EXPECT_EQ(SettingsText(), web + "\r\n");
  }
}

// A folder that goes away while a run is in it fails every file alike: the
// run stops at the first, with one message.
TEST_F(WindowTest, ARunWhoseFolderHasGoneStopsWithOneMessage) {
  for (int i = 0; i < 8; ++i) Touch("f" + std::to_string(i) + ".htm", "<p>x</p>\r\n");
  for (const int button : {1001, 1014}) {
    SCOPED_TRACE(button);
    fs::create_directories(web);
    for (int i = 0; i < 8; ++i) Touch("f" + std::to_string(i) + ".htm", "<p>x</p>\r\n");
    Open(web);
    struct GoneAt : ProgressWatch {
      std::string folder;
      bool ContinueRun(std::size_t index, std::size_t total, std::string_view name) override {
        if (index == 2) fs::remove_all(folder);
        return ProgressWatch::ContinueRun(index, total, name);
      }
    } watch;
    watch.folder = web;
    window->SetMessageSink(&watch);
    Check(1008);
    Click(button);
    EXPECT_EQ(watch.messages, (Messages{{"選択フォルダが見つかりません。\n3 / 8 ファイルを処理したところで中止しました。",
                                         MessageButtons::Ok, MessageIcon::Error}}));
    EXPECT_EQ(ShownProgress(), nullptr);
    window.reset();
  }
}

// A failure message in a long run names its file, leaves the progress to be
// read, and offers to stop the run (its button, Escape, the close box): one
// press, and the run says how far it got and what failed.
TEST_F(WindowTest, AFailureInALongRunOffersToStopIt) {
  for (int i = 0; i < 8; ++i) Touch("f" + std::to_string(i) + ".htm", "<p>x</p>\r\n");
  Open(web);
  for (int i = 0; i < 8; ++i) fs::remove(dir() / "web" / ("f" + std::to_string(i) + ".htm"));  // listed, then gone
  window->SetMessageSink(nullptr);
  Check(1008);
  SeenMessage failure, stopped;
  wxTEST_DIALOG(Click(1001), ExpectMessage(wxID_ABORT, failure), ExpectMessage(wxID_OK, stopped));
  EXPECT_EQ(U(failure.message), "ファイルが選択されていません。\n[ f0.htm ]");
  EXPECT_EQ(failure.buttons, (std::vector<std::string>{"OK (&O)", "中止(&S)"}));
  EXPECT_EQ(failure.escape, wxID_ABORT);
  ASSERT_FALSE(failure.progress.IsEmpty());
  EXPECT_FALSE(failure.at.Intersects(failure.progress));
  EXPECT_EQ(U(stopped.message), "1 / 8 ファイルを処理したところで中止しました。\n1 ファイルを処理できませんでした。\n[ f0.htm ]");
  EXPECT_EQ(ShownProgress(), nullptr);
  // The list shows what is left.
  EXPECT_EQ(Shown(), std::vector<std::string>{});
}

// Each failure names its file on a line of its own; a run over the list
// that met failures, every one of them answered, ends with one message that
// counts them and names the first few; the list then shows what is there.
TEST_F(WindowTest, ARunWithFailuresEndsWithOneMessageThatCountsThem) {
  const auto failed = [](const std::string& name) { return Ok("ファイルが選択されていません。\n[ " + name + " ]"); };
  struct Row {
    const char* what;
    int files;
    std::vector<int> gone;
    bool selectedOnly;
    Messages messages;
    std::vector<bool> progressAtMessage;
  };
  const Row rows[] = {
      {"the selected file", 2, {0}, true, {failed("f0.htm")}, {false}},
      {"two of three",
       3,
       {0, 2},
       false,
       {failed("f0.htm"), failed("f2.htm"), Ok("2 ファイルを処理できませんでした。\n[ f0.htm ]\n[ f2.htm ]")},
       {false, false, false}},
      {"five of eight, with progress",
       8,
       {0, 2, 4, 5, 6},
       false,
       {failed("f0.htm"), failed("f2.htm"), failed("f4.htm"), failed("f5.htm"), failed("f6.htm"),
        Ok("5 ファイルを処理できませんでした。\n[ f0.htm ]\n[ f2.htm ]\n[ f4.htm ]\nほか 2 ファイル")},
       {true, true, true, true, true, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> left;
    for (int i = 0; i < row.files; ++i) Touch("f" + std::to_string(i) + ".htm", "<p>x</p>\r\n");
    Open(web);
    for (int i = 0; i < row.files; ++i) {
      const std::string name = "f" + std::to_string(i) + ".htm";
      if (std::find(row.gone.begin(), row.gone.end(), i) != row.gone.end()) {
        fs::remove(dir() / "web" / name);
      } else {
        left.push_back(name);
      }
    }
    ProgressWatch watch;
    window->SetMessageSink(&watch);
    Check(row.selectedOnly ? 1007 : 1008);
    Click(1001);
    EXPECT_EQ(watch.messages, row.messages);
    EXPECT_EQ(watch.atMessage, row.progressAtMessage);
    EXPECT_EQ(Shown(), left);
    if (!row.selectedOnly) {
      for (const std::string& name : left) EXPECT_EQ(Read(name), "<P>x</P>\r\n") << name;
    }
    window.reset();
    for (const std::string& name : left) fs::remove(dir() / "web" / name);
  }
}

// A subfolder name that is refused leaves the focus on its box, its text
// selected, to be mended.
TEST_F(WindowTest, ARefusedSubFolderNameKeepsTheFocusOnItsBox) {
  Touch("a.htm");
  Open(web);
  Check(1011);
  Control<wxTextCtrl>(1009)->ChangeValue("a/b");
  window->Show();
  window->FindWindow(1001)->SetFocus();
  Click(1001);
  EXPECT_EQ(sink.messages, Messages{Ok(window_text::kSubFolderNotOneFolder)});
  EXPECT_EQ(FocusedId(), 1009);
  long from = 0, to = 0;
  Control<wxTextCtrl>(1009)->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 3);
  window->Hide();
}

// A run refreshes the list: the entry selected stays selected.
TEST_F(WindowTest, ARunKeepsTheSelectedEntrySelected) {
  Touch("a.htm");
  Touch("b.htm");
  Open(web);
  List()->SetSelection(1);
  Touch("0.htm");  // comes first once the list is read again
  Click(1001);
  EXPECT_EQ(sink.messages, Messages{Ok(testing::Text(MessageId::SelectedConvertedUpper))});
  EXPECT_EQ(Shown(), (std::vector<std::string>{"0.htm", "a.htm", "b.htm"}));
  EXPECT_EQ(List()->GetSelection(), 2);
}

// A subfolder that cannot be made is one message for the whole run, not one
// a file, and no progress is left behind.
TEST_F(WindowTest, ASubFolderThatCannotBeMadeIsOneMessage) {
  for (int i = 0; i < 8; ++i) Touch("f" + std::to_string(i) + ".htm", "<p>x</p>\r\n");
  testing::WriteFileBytes(dir() / "web" / "NewFolder", "in the way");  // no copy can be written
  Open(web);
  window->SetMessageSink(nullptr);
  Check(1008);
  Check(1011);
  SeenMessage failure;
  wxTEST_DIALOG(Click(1001), ExpectMessage(wxID_OK, failure));
  EXPECT_EQ(U(failure.message), "出力ファイル・オープンエラー！");
  EXPECT_EQ(ShownProgress(), nullptr);
}

// After every run and renaming, finished or cancelled, the focus is back on
// the button that started it: Enter then presses that button again, and
// never the exit button, which would close the window.
TEST_F(WindowTest, AfterEveryRunEnterPressesTheSameButtonAgain) {
  struct Row {
    const char* what;
    int target;  // 1007 selected file, 1008 all files
    int button;
    std::size_t cancelAt;
  };
  const Row rows[] = {
      {"selected file converted", 1007, 1001, SIZE_MAX},
      {"all files converted", 1008, 1001, SIZE_MAX},
      {"all files, cancelled", 1008, 1001, 3},
      {"selected file renamed", 1007, 1014, SIZE_MAX},
      {"all files renamed", 1008, 1015, SIZE_MAX},
      {"renaming cancelled", 1008, 1014, 3},
  };
  for (int i = 0; i < 8; ++i) Touch("f" + std::to_string(i) + ".htm", "<p>x</p>\r\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Open(web);
    ProgressWatch watch;
    watch.cancelAt = row.cancelAt;
    window->SetMessageSink(&watch);
    Check(row.target);
    std::vector<int> focused;
    const int result = WhileModal([&] {
      window->FindWindow(row.button)->SetFocus();
      for (int press = 0; press < 2; ++press) {
        PressKey(GDK_KEY_Return);
        focused.push_back(FocusedId());
      }
    });
    EXPECT_EQ(result, wxID_ABORT);
    EXPECT_EQ(focused, (std::vector<int>{row.button, row.button}));
    if (row.button == 1001 && row.cancelAt == SIZE_MAX) {
      EXPECT_EQ(watch.messages.size(), 2u);
    }
    window.reset();
  }
}

// The focus starts on the exit button and Tab walks the tab stops in the
// template's order. Each radio pair is one stop at its checked button, as in
// every GTK window; arrow keys move within the pair.
TEST_F(WindowTest, TheFocusStartsOnTheExitButtonAndTabWalksTheTabStops) {
  Touch("a.htm");
  Open(web);
  if (!ShowActive()) GTEST_SKIP() << "the display gives the window no keyboard focus";
  EXPECT_EQ(FocusedId(), wxID_OK);
  std::vector<int> order{FocusedId()};
  for (int i = 0; i < 15; ++i) {
    PressKey(GDK_KEY_Tab);
    order.push_back(FocusedId());
  }
  EXPECT_EQ(order, (std::vector<int>{wxID_OK, wxID_HELP, 1000, 1001, 1002, 1003, 1004, 1005, 1007, 1010, 1012, 1014,
                                     1015, 1016, wxID_OK, wxID_HELP}));
  // Back with Shift+Tab; the box 1009 is a stop once it is enabled.
  Check(1011);
  window->FindWindow(1012)->SetFocus();
  PressKey(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(FocusedId(), 1011);
  PressKey(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(FocusedId(), 1009);
  EXPECT_EQ(List()->GetSelection(), wxNOT_FOUND);
  window->Hide();
}

// Enter on each control: a push button presses itself; in the file list
// Enter opens the entry under the cursor; on a radio button or the check box
// it does what Space does; only in an edit box does it press the exit
// button, which closes the window. (On the file-type list Enter opens the
// list, as GTK's drop-down lists do.)
TEST_F(WindowTest, EnterOnEachControl) {
  Touch("a.htm");
  struct Row {
    int id;
    int result;           // how the window's modal run ends
    const char* effect;   // what else is seen
  };
  const Row rows[] = {
      {wxID_OK, wxID_OK, ""},        {wxID_HELP, wxID_ABORT, "guide"},    {1000, wxID_OK, ""},
      {1001, wxID_ABORT, "message"}, {1002, wxID_ABORT, "chooser"},      {1003, wxID_ABORT, "opened"},
      {1005, wxID_ABORT, ""},        {1006, wxID_ABORT, "checked"},      {1008, wxID_ABORT, ""},
      {1010, wxID_ABORT, "checked"}, {1011, wxID_ABORT, ""},             {1009, wxID_OK, ""},
      {1012, wxID_ABORT, "home page"}, {1016, wxID_ABORT, "checked"},
      {1014, wxID_ABORT, "renamed"},  // last: the file keeps its new name
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    Open(web);
    Check(1011);  // box 1009 enabled
    Check(1008);  // no file selected: a run says so
    bool guide = false;
    chooserOpenedOn.reset();
    bool active = true;
    const int result = WhileModal([&] {
      active = ShowActive();
      window->FindWindow(row.id)->SetFocus();
      for (int i = 0; i < 20; ++i) wxYield();
      ASSERT_EQ(FocusedId(), row.id);
      if (!active) return;
      // The key from the display, as the keyboard sends it.
      wxUIActionSimulator keys;
      wxTEST_DIALOG(
          {
            keys.Char(WXK_RETURN);
            for (int i = 0; i < 50 && window->IsModal() && !guide; ++i) {
              wxYield();
              wxMilliSleep(10);
            }
          },
          ExpectGuide([&](CGuideDlg*) { guide = true; }).Optional());
    });
    if (!active) GTEST_SKIP() << "the display gives the window no keyboard focus";
    EXPECT_EQ(result, row.result);
    const std::string effect = row.effect;
    EXPECT_EQ(guide, effect == "guide");
    EXPECT_EQ(chooserOpenedOn.has_value(), effect == "chooser");
    EXPECT_EQ(!sink.messages.empty(), effect == "message");
    const bool launches = effect == "home page" || effect == "opened";
    const std::vector<std::string> launched = testing::TakeLaunch(launches ? 5000 : 0);
    EXPECT_EQ(!launched.empty(), launches);
    if (effect == "opened") {
      EXPECT_EQ(launched, (std::vector<std::string>{"text", web + "/a.htm"}));
    }
    EXPECT_EQ(Shown() == std::vector<std::string>{"A.HTM"}, effect == "renamed");
    if (effect == "checked") {
      wxWindow* control = window->FindWindow(row.id);
      auto* radio = dynamic_cast<wxRadioButton*>(control);
      EXPECT_TRUE(radio != nullptr ? radio->GetValue() : Control<wxCheckBox>(row.id)->GetValue());
    }
    // The radio button's own action ran: overwrite output leaves the
    // subfolder box off.
    if (row.id == 1010) {
      EXPECT_FALSE(window->FindWindow(1009)->IsEnabled());
    }
    sink.messages.clear();
    window.reset();
  }
}

// Moving the focus into the list leaves its selection as it was: with none,
// "変換開始(&R)" still has no file to convert.
TEST_F(WindowTest, TheFocusEnteringTheListSelectsNothing) {
  Touch("a.htm");
  Touch("b.htm");
  Open(web);
  if (!ShowActive()) GTEST_SKIP() << "the display gives the window no keyboard focus";
  for (const int selected : {wxNOT_FOUND, 1}) {
    SCOPED_TRACE(selected);
    List()->SetSelection(selected);
    window->FindWindow(1002)->SetFocus();
    PressKey(GDK_KEY_Tab);
    EXPECT_EQ(FocusedId(), 1003);
    EXPECT_EQ(List()->GetSelection(), selected);
    PressKey(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(FocusedId(), 1002);
    window->FindWindow(wxID_OK)->SetFocus();
    List()->SetFocus();
    EXPECT_EQ(List()->GetSelection(), selected);
  }
  // With nothing selected, the run says so.
  List()->SetSelection(wxNOT_FOUND);
  Click(1001);
  EXPECT_EQ(sink.messages, Messages{Ok("選択ファイルがありません。")});
  window->Hide();
}

// The file fontconfig gives for the font `widget` draws its text in, and
// that font's size in points.
std::pair<std::string, double> FontFileOf(GtkWidget* widget) {
  if (GTK_IS_SCROLLED_WINDOW(widget)) widget = gtk_bin_get_child(GTK_BIN(widget));
  PangoContext* context = gtk_widget_get_pango_context(widget);
  PangoFontDescription* description = pango_font_description_copy(pango_context_get_font_description(context));
  // An edit box carries its font in the attributes of its text.
  if (PangoAttrList* attributes = GTK_IS_ENTRY(widget) ? gtk_entry_get_attributes(GTK_ENTRY(widget)) : nullptr) {
    PangoAttrIterator* at = pango_attr_list_get_iterator(attributes);
    if (PangoAttribute* font = pango_attr_iterator_get(at, PANGO_ATTR_FONT_DESC)) {
      pango_font_description_merge(description, reinterpret_cast<PangoAttrFontDesc*>(font)->desc, TRUE);
    }
    pango_attr_iterator_destroy(at);
  }
  PangoFont* font = pango_context_load_font(context, description);
  std::string file;
  if (font != nullptr && PANGO_IS_FC_FONT(font)) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FILE, 0, &path) == FcResultMatch) {
      file = fs::path(reinterpret_cast<const char*>(path)).filename().string();
    }
  }
  if (font != nullptr) g_object_unref(font);
  const double points = pango_font_description_get_size(description) / double(PANGO_SCALE);
  pango_font_description_free(description);
  return {file, points};
}

// Both windows, a message box and a run's progress draw every text in the
// proportional IPA face at 9 points, whatever the language of the
// environment: the fixed-pitch face of the same family draws no underscores.
TEST_F(WindowTest, EveryControlDrawsInTheProportionalFace) {
  for (int i = 0; i < 8; ++i) Touch("f" + std::to_string(i) + ".htm");
  Open(web);
  window->Show();
  int looked = 0;
  const auto look = [&](const char* what, const wxWindowList& controls) {
    SCOPED_TRACE(what);
    ++looked;
    for (int i = 0; i < 5; ++i) wxYield();  // styles are taken when the window is drawn
    for (wxWindow* control : controls) {
      SCOPED_TRACE(control->GetName().utf8_str().data());
      SCOPED_TRACE(control->GetId());
      const auto [file, points] = FontFileOf(control->GetHandle());
      EXPECT_EQ(file, "ipagp.ttf");
      EXPECT_EQ(points, 9.0);
    }
  };
  look("main window", Controls(window.get()));
  wxTEST_DIALOG(Click(wxID_HELP), ExpectGuide([&](CGuideDlg* guide) { look("guide", Controls(guide)); }));
  {
    CMessageBox box(window.get(), "x", MessageButtons::YesNo, MessageIcon::Question);
    box.Show();
    look("message box", box.GetChildren());
  }
  struct LookAtProgress : ProgressWatch {
    std::function<void(wxWindow*)> look;
    bool ContinueRun(std::size_t index, std::size_t total, std::string_view name) override {
      if (index == 3 && ShownProgress() != nullptr) look(ShownProgress());
      return ProgressWatch::ContinueRun(index, total, name);
    }
  } watch;
  watch.look = [&](wxWindow* progress) { look("progress", progress->GetChildren()); };
  window->SetMessageSink(&watch);
  Check(1008);
  Click(1001);
  EXPECT_EQ(looked, 4);
  window->Hide();
}

// Looks at every control of a shown window as GTK laid it out: each has at
// least the room its text needs, none overlaps another, and each radio
// button lies inside the group box that frames it.
void ExpectNothingClippedOrOverlapping(wxWindow* dlg, const std::vector<std::pair<int, wxWindow*>>& framed) {
  for (int i = 0; i < 10; ++i) wxYield();
  struct Placed {
    wxWindow* control;
    GdkRectangle box;
  };
  std::vector<Placed> placed;
  GtkWidget* top = dlg->GetHandle();
  for (wxWindow* control : Controls(dlg)) {
    GtkWidget* widget = control->GetHandle();
    SCOPED_TRACE(U(control->GetLabel()) + " / " + std::to_string(control->GetId()));
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    // The least room the control needs at its width (a label that does not
    // fit its width breaks into lines that need more height).
    int minimumWidth = 0, minimumHeight = 0;
    gtk_widget_get_preferred_width(widget, &minimumWidth, nullptr);
    gtk_widget_get_preferred_height_for_width(widget, allocation.width, &minimumHeight, nullptr);
    EXPECT_GE(allocation.width, minimumWidth);
    EXPECT_GE(allocation.height, minimumHeight);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    placed.push_back({control, {x, y, allocation.width, allocation.height}});
  }
  const auto inside = [](const GdkRectangle& in, const GdkRectangle& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
           in.y + in.height <= out.y + out.height;
  };
  for (std::size_t i = 0; i < placed.size(); ++i) {
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      const Placed& a = placed[i];
      const Placed& b = placed[j];
      // A group box holds controls: only its edges may not be crossed.
      const bool aBox = a.control->IsKindOf(wxCLASSINFO(wxStaticBox));
      const bool bBox = b.control->IsKindOf(wxCLASSINFO(wxStaticBox));
      if ((aBox && inside(b.box, a.box)) || (bBox && inside(a.box, b.box))) continue;
      if (aBox && bBox) continue;
      GdkRectangle common;
      EXPECT_FALSE(gdk_rectangle_intersect(&a.box, &b.box, &common))
          << U(a.control->GetLabel()) << " (" << a.control->GetId() << ") overlaps " << U(b.control->GetLabel())
          << " (" << b.control->GetId() << "): " << a.box.x << "," << a.box.y << " " << a.box.width << "x"
          << a.box.height << " and " << b.box.x << "," << b.box.y << " " << b.box.width << "x" << b.box.height;
    }
  }
  for (const auto& [id, box] : framed) {
    const auto at = [&](wxWindow* control) {
      return std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.control == control; })->box;
    };
    EXPECT_TRUE(inside(at(dlg->FindWindow(id)), at(box))) << id << " outside " << U(box->GetLabel());
  }
}

// Whether `inner` lies wholly inside `outer`.
bool Inside(const wxRect& inner, const wxRect& outer) { return outer.Contains(inner); }

// Looks at a shown window made from a template: the window lies inside the
// work area of its screen; where the template fits there, the window is the
// template's size and does not scroll; every control lies on the page and is
// no larger than the part of it shown, so that scrolling shows it whole; a
// control that takes the focus is scrolled into view; each picture fills its
// box one way.
void ExpectEveryControlWithinReach(wxTopLevelWindow* dlg, bool scrolls, bool focusable) {
  for (int i = 0; i < 10; ++i) wxYield();
  TemplatePage* page = PageOf(dlg);
  int display = wxDisplay::GetFromWindow(dlg);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
  EXPECT_TRUE(Inside(dlg->GetScreenRect(), area)) << "window at " << dlg->GetScreenRect().x << ","
                                                  << dlg->GetScreenRect().y << " " << dlg->GetSize().x << "x"
                                                  << dlg->GetSize().y << ", work area " << area.width << "x"
                                                  << area.height;
  EXPECT_EQ(page->Scrolls(), scrolls);
  const wxSize shown = page->GetClientSize();
  if (!scrolls) {
    EXPECT_EQ(dlg->GetClientSize(), page->templateSize());
    EXPECT_EQ(shown, page->templateSize());
  }
  EXPECT_GE(page->GetVirtualSize().x, page->templateSize().x);
  EXPECT_GE(page->GetVirtualSize().y, page->templateSize().y);
  page->Scroll(0, 0);
  for (int i = 0; i < 5; ++i) wxYield();
  const wxRect virtualArea(wxPoint(0, 0), page->templateSize());
  for (wxWindow* control : page->GetChildren()) {
    SCOPED_TRACE(U(control->GetLabel()) + " / " + std::to_string(control->GetId()));
    const wxRect at(control->GetPosition(), control->GetSize());
    EXPECT_TRUE(Inside(at, virtualArea)) << at.x << "," << at.y << " " << at.width << "x" << at.height;
    EXPECT_LE(at.width, shown.x);
    EXPECT_LE(at.height, shown.y);
    if (auto* picture = dynamic_cast<wxStaticBitmap*>(control)) {
      const wxSize box = picture->GetClientSize();
      const wxSize drawn(picture->GetBitmap().GetLogicalWidth(), picture->GetBitmap().GetLogicalHeight());
      EXPECT_LE(drawn.x, box.x);
      EXPECT_LE(drawn.y, box.y);
      EXPECT_TRUE(drawn.x >= box.x - 2 || drawn.y >= box.y - 2)
          << "drawn " << drawn.x << "x" << drawn.y << " in a box of " << box.x << "x" << box.y;
    }
  }
  if (!focusable) return;
  // The focus reaches every control the keyboard can reach and shows it.
  GtkWidget* view = page->GetHandle();
  for (wxWindow* control : page->GetChildren()) {
    if (!control->IsEnabled() || !control->AcceptsFocusFromKeyboard()) continue;
    SCOPED_TRACE(U(control->GetLabel()) + " / " + std::to_string(control->GetId()));
    control->SetFocus();
    for (int i = 0; i < 10; ++i) wxYield();
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(control->GetHandle(), view, 0, 0, &x, &y));
    const wxRect seen(wxPoint(x, y), control->GetSize());
    EXPECT_TRUE(Inside(seen, wxRect(wxPoint(0, 0), shown))) << "at " << x << "," << y << " in " << shown.x << "x"
                                                            << shown.y;
  }
}

// The windows at every text size on a 1366 × 768 screen (and in the dark
// theme), or, where the environment sets a display scale, at the scale and
// text size it sets: every control inside the screen and the window, every
// text whole, no control over another. Where the template is larger than the
// screen, the window scrolls.
TEST_F(WindowTest, EveryControlFitsAndIsWithinReachAtEveryTextSize) {
  GtkSettings* settings = gtk_settings_get_default();
  gint dpi = 0;
  g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
  struct Row {
    const char* what;
    double scale;  // of the text; 0: as the environment sets it
    bool dark;
    bool mainScrolls, guideScrolls;
  };
  const bool environmentScale = std::getenv("GDK_SCALE") != nullptr;
  const std::vector<Row> rows =
      environmentScale ? std::vector<Row>{{"the environment's scales", 0, false, true, true}}
                       : std::vector<Row>{{"text size 1.0", 1.0, false, false, false},
                                          {"text size 1.25", 1.25, false, false, false},
                                          {"text size 1.5", 1.5, false, false, false},
                                          {"text size 2.0", 2.0, false, true, false},
                                          {"dark", 1.0, true, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.scale > 0) g_object_set(settings, "gtk-xft-dpi", static_cast<gint>(96 * 1024 * row.scale), nullptr);
    g_object_set(settings, "gtk-application-prefer-dark-theme", row.dark, nullptr);
    Open(std::nullopt);
    Check(1011);  // the subfolder box enabled, a tab stop
    const bool active = ShowActive();
    const auto group = [&](const char* name) { return window->FindWindow(XRCID(name)); };
    ExpectNothingClippedOrOverlapping(window.get(), {{1005, group("tag_group")}, {1006, group("tag_group")},
                                                     {1007, group("target_group")}, {1008, group("target_group")},
                                                     {1010, group("output_group")}, {1011, group("output_group")}});
    ExpectEveryControlWithinReach(window.get(), row.mainScrolls, active);
    wxTEST_DIALOG(Click(wxID_HELP), ExpectGuide([&](CGuideDlg* guide) {
                    guide->Show();
                    ExpectNothingClippedOrOverlapping(guide, {});
                    ExpectEveryControlWithinReach(guide, row.guideScrolls, false);
                    guide->Hide();
                  }));
    window->Hide();
    window.reset();
  }
  g_object_set(settings, "gtk-xft-dpi", dpi, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

// The version item's menu opens from the window's background, its group
// boxes, labels and pictures, and from the keyboard on any control but an
// edit box, which has its own menu.
TEST_F(WindowTest, TheVersionMenuOpensFromEverywhereButTheEditBoxes) {
  CConvertDlg& dlg = Open(std::nullopt);
  const std::pair<wxObject*, bool> rows[] = {
      {&dlg, true},
      {dlg.FindWindow(XRCID("tag_group")), true},
      {dlg.FindWindow(XRCID("file_name_label")), true},
      {dlg.FindWindow(XRCID("banner")), true},
      {dlg.FindWindow(wxID_OK), true},
      {dlg.FindWindow(1003), true},
      {dlg.FindWindow(1005), true},
      {dlg.FindWindow(1000), false},
      {dlg.FindWindow(1009), false},
  };
  for (const auto& [from, offered] : rows) {
    SCOPED_TRACE(U(static_cast<wxWindow*>(from)->GetLabel()));
    EXPECT_EQ(OffersVersionMenu(&dlg, from), offered);
  }
}

// Letters typed in the list move to the first name that begins with them.
TEST_F(WindowTest, TypingInTheListMovesToTheNameTyped) {
  for (const char* name : {"apple.htm", "Banana.htm", "berry.htm", "cherry.htm"}) Touch(name);
  Open(web);
  if (!ShowActive()) GTEST_SKIP() << "the display gives the window no keyboard focus";
  List()->SetFocus();
  long long now = 0;  // the time the letters are typed at, in milliseconds
  SetTypeAheadClock([&now] { return now; });
  PressKey(GDK_KEY_b);
  EXPECT_EQ(List()->GetSelection(), 1);
  now += 900;
  PressKey(GDK_KEY_e);
  EXPECT_EQ(List()->GetSelection(), 2);
  now += 1100;
  PressKey(GDK_KEY_C);
  EXPECT_EQ(List()->GetSelection(), 3);
  now += 1100;
  PressKey(GDK_KEY_b);
  PressKey(GDK_KEY_b);
  EXPECT_EQ(List()->GetSelection(), 2);
  SetTypeAheadClock(nullptr);
  window->Hide();
}

TEST_F(WindowTest, ANameThatIsNotUtf8IsShownReadablyAndWorkedOnByItsBytes) {
  const std::string name = testing::Encode("資料.htm", "SHIFT_JIS");
  Touch(name, "<p>x</p>\r\n");
  Open(web);
  EXPECT_EQ(Shown(), std::vector<std::string>{"資料.htm"});
  Check(1007);
  Click(1001);
  EXPECT_EQ(Read(name), "<P>x</P>\r\n");
  EXPECT_EQ(sink.messages, Messages{Ok(testing::Text(MessageId::SelectedConvertedUpper))});
}

TEST_F(WindowTest, TheCloseStepStopsAtATooLongFieldWithItsMessage) {
  CConvertDlg& dlg = Open(std::nullopt);
  dlg.logic().SetFolder("/" + std::string(300, 'x'));
  dlg.logic().ShowFields();
  Click(wxID_OK);  // the window is not modal here: closing would assert
  EXPECT_EQ(sink.messages, Messages{Ok("256 文字以内で入力してください。")});
  long from = 0, to = 0;
  Control<wxTextCtrl>(1000)->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 301);
}

TEST_F(WindowTest, TypingInTheSubFolderBoxStopsAtItsLimitInBytes) {
  Open(std::nullopt);
  Check(1011);
  wxTextCtrl* box = Control<wxTextCtrl>(1009);
  std::string fullWidth;
  for (int i = 0; i < 64; ++i) fullWidth += "あ";
  box->SetValue(wxString::FromUTF8(fullWidth));
  EXPECT_EQ(box->GetValue().length(), 64u);  // 128 bytes: just within
  box->AppendText("x");
  EXPECT_EQ(box->GetValue().length(), 64u);  // 129: refused
}

// Every way of closing writes the settings file once the window goes; only
// the exit button takes the fields first.
TEST_F(WindowTest, EveryWayOfClosingWritesTheSettingsFile) {
  struct Row {
    const char* what;
    std::function<void(CConvertDlg&)> close;
    int result;
  };
  const Row rows[] = {
      {"exit button", [this](CConvertDlg&) { Click(wxID_OK); }, wxID_OK},
      {"escape",
       [](CConvertDlg& dlg) {
         wxKeyEvent key(wxEVT_CHAR_HOOK);
         key.m_keyCode = WXK_ESCAPE;
         dlg.ProcessWindowEvent(key);
       },
       wxID_CANCEL},
      {"close box", [](CConvertDlg& dlg) { dlg.Close(); }, wxID_CANCEL},
      // What a desktop sends at the end of its session, and what a
      // terminal's end sends the program started from it.
      {"SIGTERM", [](CConvertDlg&) { raise(SIGTERM); }, wxID_CANCEL},
      {"SIGHUP", [](CConvertDlg&) { raise(SIGHUP); }, wxID_CANCEL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(Settings().path());
    CConvertDlg& dlg = Open(std::nullopt);
    chosen = web;
    Click(1002);
    dlg.CallAfter([&] { row.close(dlg); });
    wxTimer guard;  // should the window stay open
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dlg.EndModal(wxID_ABORT); });
    guard.StartOnce(5000);
    EXPECT_EQ(dlg.ShowModal(), row.result);
    guard.Stop();
    window.reset();
    EXPECT_EQ(SettingsText(), web + "\r\n");
  }
}

// Enter in an edit box presses the default button, "終了(&E)", whose close
// step takes the box's text.
TEST_F(WindowTest, EnterInTheSubFolderBoxPressesTheExitButton) {
  CConvertDlg& dlg = Open(std::nullopt);
  Check(1011);
  wxTextCtrl* box = Control<wxTextCtrl>(1009);
  box->ChangeValue("Typed");
  wxUIActionSimulator keys;
  bool pressed = false;
  dlg.CallAfter([&] {
    box->SetFocus();
    for (int i = 0; i < 20; ++i) wxYield();
    if (!box->HasFocus()) {
      dlg.EndModal(wxID_ABORT);
      return;
    }
    pressed = keys.Char(WXK_RETURN);
  });
  wxTimer guard;  // should the key never arrive
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dlg.EndModal(wxID_ABORT); });
  guard.StartOnce(5000);
  const int result = dlg.ShowModal();
  guard.Stop();
  if (!pressed) GTEST_SKIP() << "the display gives the box no keyboard focus";
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(dlg.logic().subFolder(), "Typed");
}

// Enter in the list opens the entry under the cursor, as a double click
// does, and leaves the window open; Space selects that entry and opens
// nothing. The entries' type has no application, so opening one shows a
// message at once.
TEST_F(WindowTest, EnterInTheFileListOpensTheEntryUnderTheCursor) {
  for (const char* name : {"a.zzzunknown", "b.zzzunknown", "c.zzzunknown"}) Touch(name, std::string("\x01\x02", 2));
  struct Row {
    const char* what;
    std::function<void()> before;  // with the focus in the list
    guint key;
    int selected;  // afterwards
    bool opened;
  };
  const Row rows[] = {
      {"the focus moved into the list", [] {}, GDK_KEY_Return, 0, true},
      {"the entry the radio button selected", [this] { List()->SetSelection(wxNOT_FOUND); Check(1007); },
       GDK_KEY_Return, 0, true},
      // The first arrow key selects the entry under the cursor, the next
      // moves on.
      {"moved down to", [this] { PressKey(GDK_KEY_Down); PressKey(GDK_KEY_Down); }, GDK_KEY_KP_Enter, 1, true},
      // Ctrl and an arrow key move the cursor alone.
      {"space",
       [this] {
         PressKey(GDK_KEY_Down);
         PressKey(GDK_KEY_Down);
         PressKey(GDK_KEY_Up, GDK_CONTROL_MASK);
       },
       GDK_KEY_space, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Open(web);
    ChooseFileType(4);
    Control<wxCheckBox>(1016)->SetValue(true);
    bool active = true;
    const int result = WhileModal([&] {
      active = ShowActive();
      if (!active) return;
      List()->SetFocus();
      for (int i = 0; i < 10; ++i) wxYield();
      row.before();
      PressKey(row.key);
    });
    if (!active) GTEST_SKIP() << "the display gives the window no keyboard focus";
    EXPECT_EQ(result, wxID_ABORT);  // still open
    EXPECT_EQ(List()->GetSelection(), row.selected);
    EXPECT_EQ(sink.messages, row.opened ? Messages{Ok("ｴﾃﾞｨﾀが起動できませんでした。")} : Messages{});
    sink.messages.clear();
    window.reset();
  }
}

std::pair<std::string, double> FontFileOf(GtkWidget* widget);

// The list's menu, from the keyboard or a right click, opens the selected
// file beside the version item; with nothing selected its item is off. It
// is drawn in the window's face.
TEST_F(WindowTest, TheFileListsMenuOpensTheSelectedFile) {
  Touch("a.zzzunknown", std::string("\x01\x02", 2));
  Open(web);
  ChooseFileType(4);
  Control<wxCheckBox>(1016)->SetValue(true);
  if (!ShowActive()) GTEST_SKIP() << "the display gives the window no keyboard focus";
  struct Seen {
    std::vector<std::string> items;
    bool openEnabled = false;
    std::vector<std::pair<std::string, double>> faces;
  };
  // The menu, once open, is looked at, its first item chosen when it is on,
  // and closed.
  Seen seen;
  window->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    wxMenu* menu = event.GetMenu();
    if (menu == nullptr) return;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
      seen.items.push_back(item->IsSeparator() ? "-" : U(item->GetItemLabel()));
    }
    seen.openEnabled = menu->IsEnabled(kOpenCommand);
    GList* entries = gtk_container_get_children(GTK_CONTAINER(menu->m_menu));
    for (GList* entry = entries; entry != nullptr; entry = entry->next) {
      GtkWidget* label = gtk_bin_get_child(GTK_BIN(entry->data));
      if (label != nullptr) seen.faces.push_back(FontFileOf(label));
    }
    g_list_free(entries);
    if (seen.openEnabled) Command(kOpenCommand, window.get());
    GtkWidget* shown = menu->m_menu;
    window->CallAfter([shown] { gtk_menu_shell_cancel(GTK_MENU_SHELL(shown)); });
  });
  for (const int selected : {0, wxNOT_FOUND}) {
    SCOPED_TRACE(selected);
    seen = Seen{};
    List()->SetSelection(selected);
    List()->SetFocus();
    for (int i = 0; i < 10; ++i) wxYield();
    PressKey(GDK_KEY_F10, GDK_SHIFT_MASK);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"開く(&O)", "-", "ZORMIN のﾊﾞｰｼﾞｮﾝ情報(&A)..."}));
    EXPECT_EQ(seen.openEnabled, selected == 0);
    EXPECT_EQ(seen.faces, (std::vector<std::pair<std::string, double>>(2, {"ipagp.ttf", 9.0})));
    EXPECT_EQ(sink.messages, selected == 0 ? Messages{Ok("ｴﾃﾞｨﾀが起動できませんでした。")} : Messages{});
    sink.messages.clear();
  }
  window->Hide();
}

TEST_F(WindowTest, TheGuideShowsItsLinesInOrderEveryTimeItOpens) {
  Open(std::nullopt);
  std::vector<std::vector<std::string>> seen;
  const auto look = [&](CGuideDlg* guide) {
    seen.push_back(Lines(guide->lines()));
    EXPECT_EQ(U(guide->GetTitle()), "ソルナ説明書＆ﾊﾞｰｼﾞｮﾝ情報");
    EXPECT_EQ(U(guide->FindWindow(XRCID("guide_version"))->GetLabel()), "ソルナ\u3000 Version 1.2");
  };
  wxTEST_DIALOG(Click(wxID_HELP), ExpectGuide(look));
  wxTEST_DIALOG(Click(wxID_HELP), ExpectGuide(look));
  // The version item of the window's menu opens it too.
  wxTEST_DIALOG(Command(kVersionCommand, window.get()), ExpectGuide(look));
  ASSERT_EQ(seen.size(), 3u);
  for (const std::vector<std::string>& lines : seen) {
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "",
                         "「ソルナ」は、HTML形式で記述されたﾌｧｲﾙの<ﾀｸﾞ>を、",
                         "大文字、または、小文字に変換するﾌﾟﾛｸﾞﾗﾑです。",
                         "",
                         "【操作方法】",
                         "・最初に変換対象ﾌｧｲﾙのﾌｫﾙﾀﾞ選択をおこなって下さい。",
                         "・ﾘｽﾄﾎﾞｯｸｽにｿｰｽﾌｧｲﾙ名が表示されます。",
                         "・ﾌｧｲﾙ種別を選択したい場合、ファイル種別で選択して下さい。",
                         "・変換したいファイルを選択して下さい。",
                         "・変換内容を選択して下さい。",
                         "・変換方法を選択して下さい。",
                         "・出力ファイルを選択して下さい。",
                         "・サブフォルダへ出力の場合、フォルダ名を入力して下さい。",
                         "・[変換開始]ﾎﾞﾀﾝをｸﾘｯｸすれば実行されます。",
                         "・ﾘｽﾄﾎﾞｯｸｽのｿｰｽﾌｧｲﾙ名をﾀﾞﾌﾞﾙｸﾘｯｸするとｴﾃﾞｨﾀで表示します。",
                         "・関連づけにてﾌｧｲﾙを開くをﾁｪｯｸすると関連づけにて開きます。",
                         "",
                         "【ボタン説明】",
                         "[▼]：　ﾌｫﾙﾀﾞ選択ﾀﾞｲｱﾛｸﾞを表示してﾌｫﾙﾀﾞ選択します。",
                         "[名前大文字]：ファイル名を大文字に変換します。",
                         "[名前小文字]：ファイル名を小文字に変換します。",
                         "[変換開始]：　指定の条件でｿｰｽﾌｧｲﾙを整形します。",
                         "[説明書]：　ﾊﾞｰｼﾞｮﾝ情報と操作説明です。",
                         "[Velskﾎｰﾑﾍﾟｰｼﾞ]：　Velsk工房のﾎｰﾑﾍﾟｰｼﾞを関連づけにて表示します。",
                         "[終了]：　ﾌﾟﾛｸﾞﾗﾑを終了します。",
                         "",
                     }));
  }
}

TEST_F(WindowTest, F1OpensAGuideAndAnotherOverIt) {
  CConvertDlg& dlg = Open(std::nullopt);
  // F1 in a guide window goes to the main window, which opens the next guide
  // over the one that asked.
  wxWindow* secondParent = nullptr;
  CGuideDlg* first = nullptr;
  wxTEST_DIALOG(Command(wxID_HELP, &dlg), ExpectGuide([&](CGuideDlg* guide) {
                  first = guide;
                  wxTEST_DIALOG(Command(wxID_HELP, guide),
                                ExpectGuide([&](CGuideDlg* second) { secondParent = second->GetParent(); }));
                }));
  EXPECT_EQ(secondParent, first);

  // The key itself, pressed in the shown window.
  dlg.Show();
  dlg.Raise();
  dlg.FindWindow(wxID_OK)->SetFocus();
  for (int i = 0; i < 20; ++i) wxYield();
  if (!dlg.IsActive()) GTEST_SKIP() << "the display gives the window no keyboard focus";
  wxUIActionSimulator keys;
  bool opened = false;
  wxTEST_DIALOG(
      {
        keys.Char(WXK_F1);
        for (int i = 0; i < 50 && !opened; ++i) {
          wxYield();
          wxMilliSleep(10);
        }
      },
      ExpectGuide([&](CGuideDlg*) { opened = true; }));
  EXPECT_TRUE(opened);
  dlg.Hide();
}

TEST_F(WindowTest, LaunchesHandTheWholeNameToTheDesktopsApplications) {
  const std::string name = "a b 'q' \"d\" $HOME 日本語 " + std::string(80, 'n') + ".htm";
  Touch(name);
  CConvertDlg& dlg = Open(web);
  DoubleClick(0);
  EXPECT_EQ(testing::TakeLaunch(), (std::vector<std::string>{"text", web + "/" + name}));
  Control<wxCheckBox>(1016)->SetValue(true);
  DoubleClick(0);
  EXPECT_EQ(testing::TakeLaunch(), (std::vector<std::string>{"html", web + "/" + name}));
  EXPECT_TRUE(sink.messages.empty());

  // The home page opens in the web browser found at start, started as its
  // desktop entry says: its own option, then the address.
  EXPECT_EQ(dlg.logic().browserPath(),
            (testing::TestHome() / "data" / "applications" / "browser-recorder.desktop").string());
  Click(1012);
  EXPECT_EQ(testing::TakeLaunch(), (std::vector<std::string>{"browser", "--flag", std::string(kHomePage)}));
  EXPECT_TRUE(sink.messages.empty());
}

// With no web browser, or one whose entry has gone, the home-page button
// starts nothing and says nothing.
TEST_F(WindowTest, TheHomePageWithNoBrowserStartsNothing) {
  GioDesktop desktop;
  for (const std::string& browser : {std::string(), web + "/gone.desktop"}) {
    SCOPED_TRACE(browser);
    desktop.OpenAddress(browser, kHomePage);
    EXPECT_EQ(testing::TakeLaunch(500), std::vector<std::string>{});
  }
}

TEST_F(WindowTest, AFileTypeWithNoApplicationCannotBeOpened) {
  Touch("x.zzzunknown", std::string("\x01\x02\x03\x00", 4));
  Open(web);
  ChooseFileType(4);
  Control<wxCheckBox>(1016)->SetValue(true);
  DoubleClick(0);
  EXPECT_EQ(sink.messages, Messages{Ok("ｴﾃﾞｨﾀが起動できませんでした。")});
}

// The real folder chooser, answered by the test: it opens on the folder
// given and gives back the one chosen, both as bytes that need not be UTF-8.
class ExpectChooser : public wxExpectModalBase<wxDirDialog, ExpectChooser> {
 public:
  ExpectChooser(std::string choose, std::string& openedOn) : m_choose(std::move(choose)), m_openedOn(&openedOn) {}

 protected:
  int OnInvoked(wxDirDialog* dialog) const override {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog->GetHandle());
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog->GetHandle())), "ﾌｫﾙﾀﾞを選択して下さい");
    *m_openedOn = CurrentFolder(chooser, {});
    if (m_choose.empty()) return wxID_CANCEL;
    gtk_file_chooser_set_current_folder(chooser, m_choose.c_str());
    CurrentFolder(chooser, m_choose);
    return wxID_OK;
  }

 private:
  // The chooser takes in a folder in the background: waits a moment for it
  // to be `expected`, or to be any folder at all.
  static std::string CurrentFolder(GtkFileChooser* chooser, const std::string& expected) {
    std::string folder;
    for (int i = 0; i < 200; ++i) {
      if (gchar* current = gtk_file_chooser_get_current_folder(chooser)) {
        folder = current;
        g_free(current);
        if (expected.empty() || folder == expected) break;
      }
      wxYield();
      wxMilliSleep(10);
    }
    return folder;
  }

  std::string m_choose;
  std::string* m_openedOn;
};

TEST_F(WindowTest, TheFolderChooserTakesAndGivesTheFoldersBytes) {
  const std::string sjis = web + "/" + testing::Encode("資料", "SHIFT_JIS");
  const std::string other = web + "/" + testing::Encode("別", "SHIFT_JIS");
  fs::create_directory(sjis);
  fs::create_directory(other);
  wxDialog owner(nullptr, wxID_ANY, "owner");
  std::string openedOn;
  std::optional<std::string> chosen;
  wxTEST_DIALOG(chosen = ChooseWithDirDialog(&owner, sjis), ExpectChooser(other, openedOn));
  EXPECT_EQ(openedOn, sjis);
  EXPECT_EQ(chosen, other);
  wxTEST_DIALOG(chosen = ChooseWithDirDialog(&owner, sjis), ExpectChooser("", openedOn));
  EXPECT_EQ(chosen, std::nullopt);
  // With no folder, or one that has gone, it opens on the home folder.
  for (const std::string& folder : {std::string(), web + "/gone"}) {
    wxTEST_DIALOG(chosen = ChooseWithDirDialog(&owner, folder), ExpectChooser("", openedOn));
    EXPECT_EQ(openedOn, testing::TestHome().string());
  }
}

// The four forms of a message box, captioned with the program's name, each
// with its picture and its buttons in Japanese; a file named in it shows
// readably.
TEST(MessageBoxTest, FourForms) {
  struct Row {
    MessageButtons buttons;
    MessageIcon icon;
    int press;
    MessageAnswer answer;
    std::vector<std::string> labels;
  };
  const Row rows[] = {
      {MessageButtons::Ok, MessageIcon::Error, wxID_OK, MessageAnswer::Ok, {"OK (&O)"}},
      {MessageButtons::YesNo, MessageIcon::Question, wxID_YES, MessageAnswer::Yes, {"はい (&Y)", "いいえ (&N)"}},
      {MessageButtons::Ok, MessageIcon::Exclamation, wxID_OK, MessageAnswer::Ok, {"OK (&O)"}},
      {MessageButtons::YesNo, MessageIcon::Exclamation, wxID_NO, MessageAnswer::No, {"はい (&Y)", "いいえ (&N)"}},
  };
  wxDialog owner(nullptr, wxID_ANY, "owner");
  MessageBoxSink sink(&owner);
  const std::string sjisName = testing::Encode("資料.htm", "SHIFT_JIS");
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.icon));
    SeenMessage seen;
    MessageAnswer answer{};
    sink.BeginFile(sjisName);
    wxTEST_DIALOG(answer = sink.ShowText("x & y\n[ " + sjisName + " ]", row.buttons, row.icon),
                  ExpectMessage(row.press, seen));
    EXPECT_EQ(answer, row.answer);
    EXPECT_EQ(seen.icon, row.icon);
    EXPECT_TRUE(seen.picture);
    EXPECT_EQ(seen.buttons, row.labels);
    EXPECT_EQ(seen.role, ATK_ROLE_ALERT);
    EXPECT_EQ(U(seen.message), "x & y\n[ 資料.htm ]");
    EXPECT_EQ(seen.caption, wxFileName(wxTheApp->argv[0]).GetName());
  }
}

// The text a widget shows: its first label's.
std::string ShownText(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  std::string text;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr && text.empty(); child = child->next) {
      text = ShownText(GTK_WIDGET(child->data));
    }
    g_list_free(children);
  }
  return text;
}

// The toolkit's own texts are Japanese whatever the language of the
// environment: the progress dialog's button, the folder chooser's buttons.
TEST(ToolkitTextTest, ProgressAndChooserSpeakJapanese) {
  wxDialog owner(nullptr, wxID_ANY, "owner");
  {
    wxProgressDialog progress("zormin", "x", 10, &owner, wxPD_CAN_ABORT);
    EXPECT_EQ(U(progress.FindWindow(wxID_CANCEL)->GetLabel()), "キャンセル (&C)");
  }
  std::vector<std::string> labels;
  class LookAtChooser : public wxExpectModalBase<wxDirDialog, LookAtChooser> {
   public:
    explicit LookAtChooser(std::vector<std::string>& labels) : m_labels(&labels) {}

   protected:
    int OnInvoked(wxDirDialog* dialog) const override {
      GtkDialog* gtk = GTK_DIALOG(dialog->GetHandle());
      for (const int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT}) {
        if (GtkWidget* button = gtk_dialog_get_widget_for_response(gtk, response)) {
          m_labels->push_back(ShownText(button));
        }
      }
      return wxID_CANCEL;
    }

   private:
    std::vector<std::string>* m_labels;
  };
  wxTEST_DIALOG(ChooseWithDirDialog(&owner, testing::TestHome().string()), LookAtChooser(labels));
  EXPECT_EQ(labels, (std::vector<std::string>{"キャンセル(C)", "開く(O)"}));
  // GTK's own texts in the chooser come from GTK's catalog.
  EXPECT_STREQ(g_dgettext("gtk30", "_Cancel"), "キャンセル(_C)");
}

}  // namespace
}  // namespace zormin
