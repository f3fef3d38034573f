#pragma once
// The window speaks Japanese whatever the language of the environment: its
// own texts are Japanese, and so are the toolkit's (the buttons of message
// boxes, the progress dialog and the folder chooser, and the names a screen
// reader says for each kind of control), taken from their catalogs.

#include <optional>
#include <string>

namespace zormin {

// Once, before any window is made.
void UseJapaneseTexts();

// The LANGUAGE setting of the environment the program was started in, if
// it had one: the programs the window starts get it back, so that they speak
// the user's language rather than the window's.
const std::optional<std::string>& StartedWithLanguage();

}  // namespace zormin
