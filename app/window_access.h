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

}  // namespace zormin
