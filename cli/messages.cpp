#include "cli/messages.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/file_io.h"
#include "core/texts.h"

namespace zormin::cli {

namespace {

// Every text of the core, with its English version. po/ja.po gives each
// English version back as the core's text, byte for byte.
constexpr CoreText kCoreTexts[] = {
    {text::kInputNotOpened, N_("cannot open the file")},
    {text::kOutputNotOpened, N_("cannot open the output file")},
    {text::kOutputNotWritten, N_("cannot write the output file")},
    {text::kInputNotRead, N_("cannot read the file")},
    {text::kReadOnly, N_("a read-only file is not overwritten")},
    {text::kNotText, N_("not text: skipped")},
    {text::kSymbolicLink, N_("a symbolic link: not converted")},
    {text::kXhtmlUpper, N_("XHTML: upper-case names would make it invalid")},
    {text::kHardLinksKeepOldText, N_("converted; its other hard links keep the old text")},
    {text::kFolderBusy, N_("another run is working in that folder: nothing done")},
    {text::kNoFolder, N_("no folder selected")},
    {text::kNoFiles, N_("no files to convert")},
    {text::kNothingSelected, N_("no file selected")},
    {text::kConfirmAllFiles, N_("Every file of the folder is converted.\nAre they all HTML files?")},
    {text::kAllConvertedLower, N_("the tags of all files are now lower case")},
    {text::kAllConvertedUpper, N_("the tags of all files are now upper case")},
    {text::kSelectedConvertedLower, N_("the tags of the file are now lower case")},
    {text::kSelectedConvertedUpper, N_("the tags of the file are now upper case")},
    {text::kFolderNotReadCompletely, N_("the folder was not read completely")},
    {text::kRenameFailed, N_("cannot rename\n[ %s ]")},
    {text::kRenameLeftover, N_("a file waits under the temporary name of an earlier renaming: give it its name by hand")},
    {text::kRenameFailedStop, N_("cannot rename\n[ %s ]\nStop here?")},
};

}  // namespace

std::span<const CoreText> CoreTexts() { return kCoreTexts; }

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
  const std::string line = "zormin-cli: " + std::string(variable) + "=" + std::string(locale) +
                           ": this locale is not generated on this system, so messages are in English; "
                           "'man zormin-cli' (ENVIRONMENT) says how to generate it\n";
  (void)WriteFull(STDERR_FILENO, line.data(), line.size());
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

std::string FillIn(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string text;
  const std::string_view* value = values.begin();
  std::size_t from = 0;
  for (std::size_t at; value != values.end() && (at = format.find("%s", from)) != std::string_view::npos; ++value) {
    text.append(format.substr(from, at - from)).append(*value);
    from = at + 2;
  }
  return text.append(format.substr(from));
}

std::string LocalText(std::string_view coreText, std::string (*showName)(std::string_view)) {
  for (const CoreText& known : kCoreTexts) {
    const std::size_t at = known.core.find("%s");
    if (at == std::string_view::npos) {
      if (coreText == known.core) return _(known.english);
      continue;
    }
    const std::string_view before = known.core.substr(0, at);
    const std::string_view after = known.core.substr(at + 2);
    if (coreText.size() >= before.size() + after.size() && coreText.starts_with(before) &&
        coreText.ends_with(after)) {
      const std::string_view name = coreText.substr(before.size(), coreText.size() - before.size() - after.size());
      return FillIn(_(known.english), {showName != nullptr ? showName(name) : std::string(name)});
    }
  }
  return std::string(coreText);
}

}  // namespace zormin::cli
