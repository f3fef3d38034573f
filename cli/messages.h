#pragma once
// The command line's messages in the user's language, through gettext. The
// command line speaks English, and the core's messages through their English
// texts (messages/message_texts.h), so that a Japanese locale gets exactly the
// window's texts back from the catalog.

#include <libintl.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "messages/message.h"
#include "messages/message_texts.h"

// Marks a text for the catalog where it is not translated at once.
#define N_(text) text

namespace zormin::cli {

// The catalog's domain: zormin-cli.mo under <dir>/<language>/LC_MESSAGES/.
inline constexpr const char* kTextDomain = "zormin-cli";

// The text in the user's language.
inline const char* _(const char* english) { return ::dgettext(kTextDomain, english); }

// The text for `count` things in the user's language, its number still to
// be filled in: in English `one` for one thing and `other` for any other
// number (the catalogs' plural forms say which for their language).
inline const char* P_(const char* one, const char* other, std::size_t count) {
  return ::dngettext(kTextDomain, one, other, count);
}
// P_ with the "%s" of the text replaced by the number.
std::string Counted(const char* one, const char* other, std::size_t count);

// Takes the language and the character set from the environment (the other
// parts of the locale stay "C", so sorting and case never depend on it) and
// reads the catalogs from the build tree when the program runs from there,
// else from the installed tree the program is in.
void SetUpMessages();

// Reads the catalogs from `localeDir` (tests).
void BindMessages(const char* localeDir);

// A message of the core in the user's language: its English text through
// the catalog, its file name shown through `showName` where one is given.
std::string LocalText(const Message& message, std::string (*showName)(std::string_view) = nullptr);
inline std::string LocalText(MessageId id) { return LocalText(Message{id, {}}); }

// A message of the command line as one line, without its line feed:
// "zormin-cli: NAME: WHAT (REASON)", each part that is empty left out with
// its punctuation.
std::string MessageLine(std::string_view name, std::string_view what, std::string_view reason = {});
// Writes MessageLine(name, what, reason) and a line feed to standard error,
// in one write.
void Say(std::string_view name, std::string_view what, std::string_view reason = {});

}  // namespace zormin::cli
