#pragma once
// What screen readers read of the windows: every control with its name and
// the label that labels it, and no relation the layout did not mean.

#include <string_view>
#include <wx/window.h>

namespace zormin {

// Drops every label relation the toolkit guessed in `window` and the
// windows inside it (a label tied
// to whatever control follows it in the template, which for the group boxes
// is another group's radio button).
void ForgetGuessedLabels(wxWindow* window);

// `label` (a label, or a group box's caption) labels `control`, which is
// named by the label's text unless it has a text of its own.
void LabelBy(wxWindow* control, wxWindow* label);

// The name a screen reader says for `control`: for a picture, or a button
// whose text is a sign.
void NameFor(wxWindow* control, std::string_view name);

// Tells the toolkit that the texts of `window` and of everything in it are
// Japanese, as they are whatever the locale: a screen reader is told their
// language, which otherwise follows the locale of the process, "c" when the
// program leaves it untouched.
void MarkTextsJapanese(wxWindow* window);

// `window` is a dialog to a screen reader, which then reads its title and
// the texts in it that label nothing (a window is otherwise a frame, of
// which only the title and the control with the focus are read).
void AnnounceAsDialog(wxWindow* window);

}  // namespace zormin
