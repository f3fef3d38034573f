// The command line's catalog: each message of the core is its English text
// in the "C" locale and exactly the window's Japanese under a Japanese one,
// its file name (or its number) filled in either way.

#include "cli/messages.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "messages/message_texts.h"

namespace zormin::cli {
namespace {

// Sets the language and character set for one test, and the catalog of the
// build tree; back to "C" afterwards.
class CatalogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BindMessages(ZORMIN_TEST_LOCALEDIR); }
  void TearDown() override { UseLocale("C"); }
  static bool UseLocale(const char* name) {
    return std::setlocale(LC_CTYPE, name) != nullptr && std::setlocale(LC_MESSAGES, name) != nullptr;
  }
};

TEST_F(CatalogTest, CoreMessagesAreEnglishUnderCAndTheWindowsJapaneseUnderJapanese) {
  ASSERT_TRUE(UseLocale("C.UTF-8"));
  for (const MessageText& text : MessageTexts()) {
    SCOPED_TRACE(text.english);
    if (text.englishPlural == nullptr) {
      EXPECT_EQ(LocalText({text.id, "Index.HTM"}), FillIn(text.english, {"Index.HTM"}));
    } else {
      // A message that counts holds its number, and says one thing and
      // several in their own forms.
      EXPECT_EQ(LocalText({text.id, "1"}), FillIn(text.english, {"1"}));
      EXPECT_EQ(LocalText({text.id, "12"}), FillIn(text.englishPlural, {"12"}));
    }
  }
  if (!UseLocale("ja_JP.UTF-8")) GTEST_SKIP() << "the locale ja_JP.UTF-8 is not installed";
  for (const MessageText& text : MessageTexts()) {
    SCOPED_TRACE(text.english);
    const std::vector<std::string> names =
        text.englishPlural == nullptr ? std::vector<std::string>{"資料 %s.htm"} : std::vector<std::string>{"1", "12"};
    for (const std::string& name : names) {
      const Message message{text.id, name};
      EXPECT_EQ(LocalText(message), JapaneseText(message));
    }
  }
}

}  // namespace
}  // namespace zormin::cli
