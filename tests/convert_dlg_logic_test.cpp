// The main window's rules, driven through fake controls: no display needed.

#include "app/convert_dlg_logic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/legacy_text.h"
#include "app/window_texts.h"
#include "files/folder_name.h"
#include "test_util.h"
#include "window_folder_test.h"

namespace zormin {
namespace {

namespace fs = std::filesystem;
using testing::ShownMessage;

// Stands in for the window's controls. Tests set its public fields to play what the user typed or
// checked, and read them back to see what the logic showed, focused or disabled.
class FakeControls : public ConvertDlgControls {
 public:
  FileList& Files() override { return list; }
  WindowMessages& Messages() override { return sink; }
  std::string FolderText() const override { return folderBox; }
  std::string SubFolderText() const override { return subFolderBox; }
  // A set fileTypeText wins over the item, so a text that no item has can be fed in. Otherwise the
  // item indexes window_text::kFileTypes, and -1 reads as an empty text.
  std::string FileTypeText() const override {
    if (fileTypeText) return *fileTypeText;
    return fileTypeItem >= 0 ? std::string(window_text::kFileTypes[fileTypeItem]) : "";
  }
  // Records what the logic put in the three fields and counts each call in `shown`.
  void ShowFields(const std::string& folder, const std::string& subFolder, int item) override {
    folderBox = folder;
    subFolderBox = subFolder;
    fileTypeItem = item;
    ++shown;
  }
  bool UpperChecked() const override { return upper; }
  bool SelectedOnlyChecked() const override { return selectedOnly; }
  bool OverwriteChecked() const override { return overwrite; }
  bool OpenByAssociationChecked() const override { return byAssociation; }
  // Only these three checks are set; byAssociation stays as it was.
  void CheckDefaults() override { upper = selectedOnly = overwrite = true; }
  void EnableSubFolder(bool enable) override { subFolderEnabled = enable; }
  void FocusField(Field field) override { focused = field; }
  // Remembers which folder the chooser opened on and answers with `chosen`. An empty `chosen`
  // plays a cancelled chooser.
  std::optional<std::string> ChooseFolder(const std::string& folder) override {
    chooserOpenedOn = folder;
    return chosen;
  }
  void SetBusy(bool) override {}

  VectorFileList list;
  testing::RecordingSink sink;
  std::string folderBox, subFolderBox;
  int fileTypeItem = -1;
  std::optional<std::string> fileTypeText;  // a text no item has
  int shown = 0;
  // subFolderEnabled starts true, so a false value after Start can only come from the logic
  // disabling the box.
  bool upper = false, selectedOnly = false, overwrite = false, byAssociation = false, subFolderEnabled = true;
  std::optional<Field> focused;
  std::optional<std::string> chosen, chooserOpenedOn;
};

// Records each launch as "<how> <path>" in `launches` and answers with launchWorks, so a test can
// make a launch fail.
class FakeDesktop : public Desktop {
 public:
  std::string WebBrowser() override { return "/usr/share/applications/browser.desktop"; }
  bool OpenAsText(const std::string& path) override { return Record("text", path); }
  bool OpenWithOwnApplication(const std::string& path) override { return Record("own", path); }
  // An address is recorded under the browser's path, which takes the place of "how".
  void OpenAddress(const std::string& browser, std::string_view address) override {
    Record(browser, std::string(address));
  }
  bool Record(const std::string& how, const std::string& what) {
    launches.push_back(how + " " + what);
    return launchWorks;
  }
  std::vector<std::string> launches;
  bool launchWorks = true;
};

class ConvertDlgLogicTest : public testing::WindowFolderTest {
 protected:
  // Starts the window with `folder` in its settings file.
  ConvertDlgLogic& Start(const std::optional<std::string>& folder) {
    if (folder) Settings().Write(*folder);
    logic.emplace(controls, desktop, Settings());
    logic->Init();
    return *logic;
  }

  FakeControls controls;
  FakeDesktop desktop;
  std::optional<ConvertDlgLogic> logic;
};

TEST_F(ConvertDlgLogicTest, StartsWithTheDefaultsAndTheFolderOfTheSettingsFile) {
  Touch("b.htm");
  Touch("A.htm");
  Touch("c.txt");
  // With "A.htm", "b.htm" and "c.txt" present, the first item's pattern keeps only the two .htm
  // files, and "A.htm" comes before "b.htm".
  ConvertDlgLogic& window = Start(web);
  EXPECT_TRUE(controls.upper && controls.selectedOnly && controls.overwrite);
  EXPECT_FALSE(controls.subFolderEnabled);
  EXPECT_EQ(controls.folderBox, web);
  EXPECT_EQ(controls.subFolderBox, "NewFolder");
  EXPECT_EQ(controls.fileTypeItem, 0);
  EXPECT_EQ(controls.list.names(), (std::vector<std::string>{"A.htm", "b.htm"}));
  EXPECT_EQ(controls.list.Selected(), -1);  // although "selected file only" is checked
  // Init also moves the working directory into the folder. Without a folder, the directory stays
  // where it was.
  EXPECT_EQ(fs::current_path(), fs::path(web));
  EXPECT_EQ(window.browserPath(), "/usr/share/applications/browser.desktop");
}

TEST_F(ConvertDlgLogicTest, StartsWithNoFolderWithoutASettingsFile) {
  Start(std::nullopt);
  EXPECT_EQ(controls.folderBox, "");
  EXPECT_EQ(controls.list.Count(), 0u);
  EXPECT_EQ(fs::current_path(), oldCwd());
}

// With no folder, StartConversion still stores the typed subfolder name before it fails on the
// folder with one NoFolder error.
TEST_F(ConvertDlgLogicTest, TheRunTakesTheSubFolderNameBeforeItChecksTheFolder) {
  ConvertDlgLogic& window = Start(std::nullopt);
  controls.subFolderBox = "Typed";
  window.StartConversion();
  EXPECT_EQ(window.subFolder(), "Typed");
  EXPECT_EQ(controls.sink.messages,
            (std::vector<ShownMessage>{{testing::Text(MessageId::NoFolder), MessageButtons::Ok, MessageIcon::Error}}));
}

// The copies go into one folder inside the chosen one: any other name gets
// one message, and nothing is written anywhere.
TEST_F(ConvertDlgLogicTest, ASubFolderNameThatIsNotOneFolderStopsTheRunWithOneMessage) {
  Touch("a.htm", "<P>x</P>\r\n");
  ConvertDlgLogic& window = Start(web);
  controls.overwrite = false;
  controls.selectedOnly = false;
  controls.upper = false;
  // Here web is dir()/web, so ".." would put the copy in dir(). The check at 145 proves no copy
  // landed there, and the count at 144 proves nothing new appeared in web.
  for (const std::string name : {".", "..", "", "../out", "a/b", "/tmp/out"}) {
    SCOPED_TRACE(name);
    controls.sink.messages.clear();
    controls.subFolderBox = name;
    window.StartConversion();
    EXPECT_EQ(controls.sink.messages, (std::vector<ShownMessage>{{std::string(window_text::kSubFolderNotOneFolder),
                                                                  MessageButtons::Ok, MessageIcon::Exclamation}}));
    EXPECT_EQ(Read("a.htm"), "<P>x</P>\r\n");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(web), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(dir() / "a.htm"));
  controls.sink.messages.clear();
  controls.subFolderBox = "out";
  window.StartConversion();
  // A plain name is accepted. The copy gets lower-case tags, and its CR LF ends stay as they were
  // read.
  EXPECT_EQ(testing::ReadFileBytes(fs::path(web) / "out" / "a.htm"), "<p>x</p>\r\n");
}

TEST_F(ConvertDlgLogicTest, HandlersThatShowTheFieldsReplaceUnusedTypingInTheSubFolderBox) {
  Touch("a.htm");
  // Pairs each handler with a label, so one loop can call every handler through its member
  // pointer.
  struct Row {
    const char* what;
    void (ConvertDlgLogic::*handler)();
  };
  const Row rows[] = {
      {"overwrite", &ConvertDlgLogic::OverwriteClicked},
      {"subfolder output", &ConvertDlgLogic::SubFolderOutputClicked},
      {"file type", &ConvertDlgLogic::FileTypeChanged},
      {"browse", &ConvertDlgLogic::BrowseFolder},
  };
  ConvertDlgLogic& window = Start(web);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    controls.subFolderBox = "Typed";
    (window.*row.handler)();
    // Each handler re-shows the fields from the stored value, which replaces "Typed" with
    // "NewFolder".
    EXPECT_EQ(controls.subFolderBox, "NewFolder");
  }
}

TEST_F(ConvertDlgLogicTest, RadiosSetTheSelectionAndTheSubFolderBox) {
  Touch("a.htm");
  Touch("b.htm");
  ConvertDlgLogic& window = Start(web);
  window.SelectedOnlyClicked();
  EXPECT_EQ(controls.list.Selected(), 0);
  window.AllFilesClicked();
  EXPECT_EQ(controls.list.Selected(), -1);

  controls.overwrite = false;  // 1011 checked
  // With overwrite unchecked, the subfolder click enables the box. With overwrite checked, the
  // overwrite click disables it again.
  window.SubFolderOutputClicked();
  EXPECT_TRUE(controls.subFolderEnabled);
  controls.overwrite = true;
  window.OverwriteClicked();
  EXPECT_FALSE(controls.subFolderEnabled);
}

TEST_F(ConvertDlgLogicTest, AFileTypeChangeRebuildsTheListWithNothingSelected) {
  Touch("a.htm");
  Touch("b.html");
  ConvertDlgLogic& window = Start(web);
  controls.list.Select(0);
  // Item 1 is "*.html", so only b.html is listed, and the selection made at 194 is dropped with
  // the old list.
  controls.fileTypeItem = 1;
  window.FileTypeChanged();
  EXPECT_EQ(window.fileType(), "*.html");
  EXPECT_EQ(controls.list.names(), std::vector<std::string>{"b.html"});
  EXPECT_EQ(controls.list.Selected(), -1);
}

TEST_F(ConvertDlgLogicTest, ACancelledChooserStillRebuildsTheList) {
  Touch("a.htm");
  ConvertDlgLogic& window = Start(web);
  controls.list.Select(0);
  // A cancelled chooser keeps the folder, yet the list is still rebuilt and its selection cleared.
  controls.chosen.reset();
  window.BrowseFolder();
  EXPECT_EQ(controls.chooserOpenedOn, web);
  EXPECT_EQ(window.folder(), web);
  EXPECT_EQ(controls.list.Count(), 1u);
  EXPECT_EQ(controls.list.Selected(), -1);
}

TEST_F(ConvertDlgLogicTest, TheCloseStepChecksEachFieldInExchangeOrder) {
  const std::string fullWidth = "あ";   // 2 bytes in Shift_JIS
  const std::string halfWidth = "ｱ";   // 1 byte
  const auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Row {
    const char* what;
    std::string folder, subFolder;
    std::optional<Field> failed;
    std::size_t limit;
    std::optional<std::string> fileType = std::nullopt;
  };
  // The limits are 256 bytes for the folder, 128 for the subfolder and 32 for the file type. For
  // example, "all within" has a folder of 1 + 127×2 + 1 = 256 bytes and a subfolder of 128
  // one-byte characters, both exactly at their limits. A subfolder of 65 two-byte characters is
  // 130 bytes, which is over 128. "*." plus 15 two-byte characters is 32 bytes, which is allowed.
  const Row rows[] = {
      {"all within", "/" + repeat(fullWidth, 127) + "x", repeat(halfWidth, 128), std::nullopt, 0},
      {"folder of 257 bytes", "/" + repeat("x", 256), "sub", Field::Folder, 256},
      {"subfolder of 130 bytes", "/web", repeat(fullWidth, 65), Field::SubFolder, 128},
      {"both too long: the folder is named", repeat("x", 300), repeat("x", 300), Field::Folder, 256},
      {"file type of 33 bytes", "/web", "sub", Field::FileType, 32, "*." + repeat("x", 31)},
      {"file type of 32 bytes", "/web", "sub", std::nullopt, 0, "*." + repeat(fullWidth, 15)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh FakeControls per row keeps one row's focus and messages out of the next. Item 2
    // reads as "*.cgi" when no text is set.
    controls = FakeControls();
    ConvertDlgLogic& window = Start(std::nullopt);
    controls.folderBox = row.folder;
    controls.subFolderBox = row.subFolder;
    controls.fileTypeItem = 2;
    controls.fileTypeText = row.fileType;
    EXPECT_EQ(window.TakeFields(), !row.failed);
    EXPECT_EQ(controls.focused, row.failed);
    EXPECT_EQ(window.folder(), row.folder);  // the failing field is taken too
    if (!row.failed) {
      EXPECT_TRUE(controls.sink.messages.empty());
      EXPECT_EQ(window.subFolder(), row.subFolder);
      EXPECT_EQ(window.fileType(), row.fileType.value_or("*.cgi"));
      continue;
    }
    EXPECT_EQ(controls.sink.messages, (std::vector<ShownMessage>{{TooLongMessage(row.limit), MessageButtons::Ok,
                                                                   MessageIcon::Exclamation}}));
    // Fields after the failing one are not taken.
    EXPECT_EQ(window.fileType(), row.failed == Field::FileType ? *row.fileType : "*.htm");
    if (row.failed == Field::Folder) {
      EXPECT_EQ(window.subFolder(), "NewFolder");
    }
  }
  // TooLongMessage puts the limit, written in digits, at the front of a fixed text.
  EXPECT_EQ(TooLongMessage(256), "256 文字以内で入力してください。");
}

TEST_F(ConvertDlgLogicTest, AFolderThatIsNotUtf8KeepsItsBytesThroughTheBoxAndTheSettingsFile) {
  // The folder's last part is Shift_JIS bytes, not UTF-8.
  const std::string sjis = web + "/" + testing::Encode("資料", "SHIFT_JIS");
  fs::create_directory(sjis);
  testing::WriteFileBytes(fs::path(sjis) / "a.htm", "<P>x</P>\n");
  {
    ConvertDlgLogic& window = Start(sjis);
    // The box shows the name in readable form, but TakeFields maps it back to the original bytes.
    // Destroy then writes those bytes to the settings file, followed by CR LF.
    EXPECT_EQ(controls.folderBox, web + "/資料");
    EXPECT_EQ(controls.list.Count(), 1u);
    ASSERT_TRUE(window.TakeFields());
    EXPECT_EQ(window.folder(), sjis);
    window.Destroy();
  }
  EXPECT_EQ(testing::ReadFileBytes(Settings().path()), sjis + "\r\n");
}

TEST_F(ConvertDlgLogicTest, TheFolderKeepsItsCase) {
  fs::create_directory(dir() / "web" / "MixedCase");
  const std::string folder = web + "/MixedCase";
  ConvertDlgLogic& window = Start(folder);
  ASSERT_TRUE(window.TakeFields());
  window.Destroy();
  EXPECT_EQ(testing::ReadFileBytes(Settings().path()), folder + "\r\n");
}

TEST_F(ConvertDlgLogicTest, ALaunchGetsTheWholeNameInTheFolder) {
  // The name has 90 'n's, spaces, quotes, "$HOME" and Japanese. It must reach the desktop
  // unchanged, joined to the folder with a "/".
  const std::string longName = std::string(90, 'n') + " 'q' \"d\" $HOME 日本.htm";
  Touch(longName);
  ConvertDlgLogic& window = Start(web);
  controls.list.Select(0);
  // The first open, with byAssociation unchecked, goes through OpenAsText ("text"). The next two
  // go through OpenWithOwnApplication ("own").
  window.OpenListedFile();
  controls.byAssociation = true;
  window.OpenListedFile();
  // Only this third, failing launch produces a message, so exactly one kEditorNotStarted appears.
  desktop.launchWorks = false;
  window.OpenListedFile();
  EXPECT_EQ(desktop.launches, (std::vector<std::string>{"text " + web + "/" + longName, "own " + web + "/" + longName,
                                                        "own " + web + "/" + longName}));
  EXPECT_EQ(controls.sink.messages, (std::vector<ShownMessage>{{std::string(window_text::kEditorNotStarted),
                                                                MessageButtons::Ok, MessageIcon::Exclamation}}));
}

TEST_F(ConvertDlgLogicTest, ALaunchWithNoFolderIsRefused) {
  ConvertDlgLogic& window = Start(std::nullopt);
  // Without a folder, nothing is launched and the same NoFolder error as a run is shown.
  window.OpenListedFile();
  EXPECT_TRUE(desktop.launches.empty());
  EXPECT_EQ(controls.sink.messages,
            (std::vector<ShownMessage>{{testing::Text(MessageId::NoFolder), MessageButtons::Ok, MessageIcon::Error}}));
}

TEST_F(ConvertDlgLogicTest, TheHomePageOpensInTheProgramFoundAtStart) {
  // The home page opens in the browser that Init found, with kHomePage as the address.
  Start(std::nullopt).OpenHomePage();
  EXPECT_EQ(desktop.launches, std::vector<std::string>{"/usr/share/applications/browser.desktop " + std::string(kHomePage)});
}

TEST(FileTypeItemTest, TheFirstItemThatBeginsWithTheTextIgnoringCase) {
  // The match is the first item that begins with the text, ignoring case. "*.h" therefore picks
  // item 0 ("*.htm") before item 1, and "*.txt" begins no item, giving -1.
  const std::pair<const char*, int> rows[] = {
      {"*.htm", 0}, {"*.HTML", 1}, {"*.CGI", 2}, {"*.pl", 3}, {"*.*", 4}, {"*.h", 0}, {"*.txt", -1},
  };
  for (const auto& [text, item] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FindFileTypeItem(text), item);
  }
}

TEST(LegacyTextTest, LengthsCountAsShiftJisBytes) {
  // "ｱｲｳﾞ" is four one-byte characters, the voiced mark counting on its own. "é" has no Shift_JIS
  // form and is counted as two bytes.
  const std::pair<std::string, std::size_t> rows[] = {
      {"abc", 3},
      {"ｱｲｳﾞ", 4},                                 // half-width katakana
      {"日本語", 6},                                 // full-width
      {"é", 2},                                     // no Shift_JIS form: counted as two
      {testing::Encode("日本", "SHIFT_JIS"), 4},    // already Shift_JIS: its bytes
  };
  for (const auto& [text, length] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(AnsiLength(text), length);
  }
}

TEST(LegacyTextTest, NamesAreShownReadably) {
  // UTF-8 is shown as it is and Shift_JIS is decoded. Any other byte, and the backslash, is
  // written as \xHH, so a shown "\x" can only be an escape.
  const std::pair<std::string, std::string> rows[] = {
      {"index.htm", "index.htm"},
      {"資料.htm", "資料.htm"},
      {testing::Encode("資料ｱ.htm", "SHIFT_JIS"), "資料ｱ.htm"},
      {"a\xFF\x80\\b", "a\\xFF\\x80\\x5Cb"},  // neither: escaped, the backslash too
  };
  for (const auto& [bytes, shown] : rows) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(ReadableName(bytes), shown);
  }
}

}  // namespace
}  // namespace zormin

namespace zormin {
namespace {

// WithThousands puts a comma before each group of three digits from the right, e.g. 1234567 gives
// "1,234,567". RunStoppedMessage uses it for both the done and total counts.
TEST(WithThousandsTest, DigitsInThrees) {
  const std::pair<std::size_t, const char*> rows[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {100000, "100,000"}, {1234567, "1,234,567"}};
  for (const auto& [count, text] : rows) EXPECT_EQ(WithThousands(count), text);
  EXPECT_EQ(RunStoppedMessage(2999, 3000), "2,999 / 3,000 ファイルを処理したところで中止しました。");
}

}  // namespace
}  // namespace zormin
