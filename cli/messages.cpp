#include "cli/messages.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "files/file_io.h"
#include "messages/message_texts.h"

namespace zormin::cli {

void BindMessages(const char* localeDir) {
  ::bindtextdomain(kTextDomain, localeDir);
}

namespace {

// The locale the environment names for the messages, as the C library reads
// it: LC_ALL, else LC_MESSAGES, else LANG (empty ones do not count).
std::pair<const char*, std::string_view> MessagesLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return {variable, value};
  }
  return {nullptr, {}};
}

// Japanese asked for where the system has no such locale (it was never
// generated): the messages can only be English, which is said once, with why.
void TellMissingJapanese() {
  static bool told = false;
  const auto [variable, locale] = MessagesLocale();
  const bool japanese = locale.starts_with("ja") && (locale.size() == 2 || std::string_view("_.@").find(locale[2]) !=
                                                                               std::string_view::npos);
  if (told || !japanese) return;
  told = true;
  Say(std::string(variable) + "=" + std::string(locale),
      "this locale is not generated on this system, so messages are in English; "
      "'man zormin-cli' (ENVIRONMENT) says how to generate it");
}

}  // namespace

void SetUpMessages() {
  std::setlocale(LC_CTYPE, "");
  if (std::setlocale(LC_MESSAGES, "") == nullptr) TellMissingJapanese();
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    BindMessages(ZORMIN_LOCALEDIR);
  } else if (std::filesystem::equivalent(exe.parent_path(), ZORMIN_BUILD_DIR, ec)) {
    BindMessages(ZORMIN_BUILD_DIR "/locale");
  } else {
    // Beside the program as installed (bin/../share/locale), wherever the
    // tree was put: the prefix it was built for may not be where it is.
    BindMessages((exe.parent_path() / ZORMIN_LOCALEDIR_FROM_BINDIR).c_str());
  }
}

std::string MessageLine(std::string_view name, std::string_view what, std::string_view reason) {
  std::string line = "zormin-cli: ";
  if (!name.empty()) line.append(name).append(": ");
  line.append(what);
  if (!reason.empty()) line.append(" (").append(reason).append(")");
  return line;
}

void Say(std::string_view name, std::string_view what, std::string_view reason) {
  const std::string line = MessageLine(name, what, reason) + '\n';
  // A message that cannot be written has no one to tell.
  (void)WriteAll(STDERR_FILENO, line.data(), line.size());
}

std::string Counted(const char* one, const char* other, std::size_t count) {
  return FillIn(P_(one, other, count), {std::to_string(count)});
}

std::string LocalText(const Message& message, std::string (*showName)(std::string_view)) {
  const MessageText& text = TextOf(message.id);
  if (text.englishPlural != nullptr) {
    return Counted(text.english, text.englishPlural, std::strtoull(message.name.c_str(), nullptr, 10));
  }
  return FillIn(_(text.english), {showName != nullptr ? showName(message.name) : message.name});
}

}  // namespace zormin::cli
