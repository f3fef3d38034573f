// The command line's catalog: each message of the core is its English text
// in the "C" locale and exactly the window's Japanese under a Japanese one,
// its file name filled in either way.

#include "cli/messages.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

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
    EXPECT_EQ(LocalText({text.id, "Index.HTM"}), FillIn(text.english, {"Index.HTM"}));
  }
  if (!UseLocale("ja_JP.UTF-8")) GTEST_SKIP() << "the locale ja_JP.UTF-8 is not installed";
  for (const MessageText& text : MessageTexts()) {
    SCOPED_TRACE(text.english);
    const Message message{text.id, "資料 %s.htm"};
    EXPECT_EQ(LocalText(message), JapaneseText(message));
  }
}

}  // namespace
}  // namespace zormin::cli
