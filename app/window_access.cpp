#include "app/window_access.h"

#include <gtk/gtk.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace zormin {

namespace {

// The widget a screen reader meets for `control`: a list's view, not the
// scrolled frame around it.
GtkWidget* Reached(wxWindow* control) {
  GtkWidget* widget = control->GetHandle();
  if (widget != nullptr && GTK_IS_SCROLLED_WINDOW(widget) && gtk_bin_get_child(GTK_BIN(widget)) != nullptr) {
    return gtk_bin_get_child(GTK_BIN(widget));
  }
  return widget;
}

// The label widget of a label or of a group box's caption.
GtkWidget* LabelWidget(wxWindow* label) {
  GtkWidget* widget = label->GetHandle();
  if (widget != nullptr && GTK_IS_FRAME(widget)) return gtk_frame_get_label_widget(GTK_FRAME(widget));
  return widget;
}

void ForgetIn(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) gtk_label_set_mnemonic_widget(GTK_LABEL(widget), nullptr);
  if (GTK_IS_FRAME(widget)) {
    if (GtkWidget* caption = gtk_frame_get_label_widget(GTK_FRAME(widget))) ForgetIn(caption);
  }
  AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(widget));
  for (const AtkRelationType type : {ATK_RELATION_LABEL_FOR, ATK_RELATION_LABELLED_BY}) {
    while (AtkRelation* relation = atk_relation_set_get_relation_by_type(relations, type)) {
      atk_relation_set_remove(relations, relation);
    }
  }
  g_object_unref(relations);
}

}  // namespace

void ForgetGuessedLabels(wxWindow* window) {
  for (wxWindow* control : window->GetChildren()) {
    if (control->IsTopLevel()) continue;
    if (GtkWidget* widget = control->GetHandle()) ForgetIn(widget);
    if (GtkWidget* inner = Reached(control); inner != nullptr && inner != control->GetHandle()) ForgetIn(inner);
    ForgetGuessedLabels(control);
  }
}

void LabelBy(wxWindow* control, wxWindow* label) {
  GtkWidget* labelWidget = LabelWidget(label);
  GtkWidget* controlWidget = Reached(control);
  if (labelWidget == nullptr || controlWidget == nullptr) return;
  AtkObject* labelObject = gtk_widget_get_accessible(labelWidget);
  AtkObject* controlObject = gtk_widget_get_accessible(controlWidget);
  atk_object_add_relationship(labelObject, ATK_RELATION_LABEL_FOR, controlObject);
  atk_object_add_relationship(controlObject, ATK_RELATION_LABELLED_BY, labelObject);
  // A control without a text of its own (an edit box, a list, a choice) is
  // named by its label.
  if (control->IsKindOf(wxCLASSINFO(wxTextCtrl)) || control->IsKindOf(wxCLASSINFO(wxChoice)) ||
      control->IsKindOf(wxCLASSINFO(wxListBox))) {
    atk_object_set_name(controlObject, wxControl::RemoveMnemonics(label->GetLabel()).utf8_str());
  }
}

void NameFor(wxWindow* control, std::string_view name) {
  GtkWidget* widget = Reached(control);
  if (widget == nullptr) return;
  atk_object_set_name(gtk_widget_get_accessible(widget), std::string(name).c_str());
}

namespace {

// A list's rows take it from their view's context too. (Not from their text
// renderer's "language": GTK 3 releases that as if it were an object when
// the renderer goes, and crashes.)
void MarkJapanese(GtkWidget* widget, gpointer language) {
  pango_context_set_language(gtk_widget_get_pango_context(widget), static_cast<PangoLanguage*>(language));
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), MarkJapanese, language);
}

}  // namespace

void MarkTextsJapanese(wxWindow* window) {
  if (GtkWidget* widget = window->GetHandle()) MarkJapanese(widget, pango_language_from_string("ja-jp"));
}

void AnnounceAsDialog(wxWindow* window) {
  if (GtkWidget* widget = window->GetHandle()) atk_object_set_role(gtk_widget_get_accessible(widget), ATK_ROLE_DIALOG);
}

}  // namespace zormin
