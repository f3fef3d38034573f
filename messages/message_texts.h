#pragma once
// The texts of the core's messages: the Japanese the window shows, byte for
// byte, and the English the command line shows (and takes from its
// catalogs in the user's language). "%s" in a text stands for the message's
// file name, or in a message that counts, for the number its name holds.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "messages/message.h"

namespace zormin {

struct MessageText {
  MessageId id;
  std::string_view japanese;
  const char* english;  // the catalogs' key
  // A message that counts: the English for any number but one (`english`
  // being for one), the key of the catalogs' plural forms. nullptr for the
  // others.
  const char* englishPlural = nullptr;
};

// Every message, in the order of MessageId.
std::span<const MessageText> MessageTexts();
const MessageText& TextOf(MessageId id);

// `format` with each "%s" replaced by the next of `values`, in order (by
// nothing once they run out).
std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values);

// The window's text of `message`, its name filled in.
std::string JapaneseText(const Message& message);

}  // namespace zormin
