#include "app/window_language.h"

#include <wx/translation.h>

#include <libintl.h>

#include <clocale>
#include <cstdlib>

namespace zormin {

namespace {

std::optional<std::string> g_language;

}  // namespace

void UseJapaneseTexts() {
  static bool done = false;
  if (done) return;
  done = true;
  // The catalogs of GTK and of the accessibility layer follow the language
  // of messages; the other categories stay as the environment set them.
  if (const char* language = std::getenv("LANGUAGE")) g_language = language;
  bool japanese = false;
  for (const char* name : {"ja_JP.UTF-8", "ja_JP.utf8", "ja_JP"}) {
    if (std::setlocale(LC_MESSAGES, name) != nullptr) {
      japanese = true;
      break;
    }
  }
  // Without a Japanese locale on the system, the catalogs are still found
  // through LANGUAGE, which gettext reads under any locale but "C".
  if (!japanese) std::setlocale(LC_MESSAGES, "C.UTF-8");
  if (g_language || !japanese) setenv("LANGUAGE", "ja", 1);
  // The accessibility layer's catalog (the names of kinds of controls) comes
  // out in the character set of the locale unless told otherwise, which in
  // the "C" locale turns every Japanese character into "?".
  bind_textdomain_codeset("at-spi2-core", "UTF-8");
  // wxWidgets reads its own catalog (wxstd) whatever the locale.
  auto* translations = new wxTranslations;
  translations->SetLanguage(wxLANGUAGE_JAPANESE);
  translations->AddStdCatalog();
  wxTranslations::Set(translations);
}

const std::optional<std::string>& StartedWithLanguage() { return g_language; }

}  // namespace zormin
