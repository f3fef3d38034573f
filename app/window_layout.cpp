#include "app/window_layout.h"

#include <gtk/gtk.h>
#include <wx/time.h>

#include <memory>
#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

// Made by wxrc from res/zormin.xrc and its pictures.
extern void InitXmlResource();

namespace zormin {

void InitWindowResources() {
  static bool done = false;
  if (done) return;
  done = true;
  wxInitAllImageHandlers();
  wxXmlResource::Get()->InitAllHandlers();
  InitXmlResource();
}

namespace {

// Styles a control so that it fits the place its template gives it.
void AddStyle(wxWindow* control, const char* css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(control->GetHandle()), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

// Styles a control and every widget inside it (a drop-down list's button).
void AddStyleWithin(wxWindow* control, const char* css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  struct Walk {
    static void Style(GtkWidget* widget, gpointer provider) {
      gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), Style, provider);
    }
  };
  Walk::Style(control->GetHandle(), provider);
  g_object_unref(provider);
}

// The least size GTK will draw `control` in.
wxSize LeastSize(wxWindow* control) {
  int width = 0, height = 0;
  gtk_widget_get_preferred_width(control->GetHandle(), &width, nullptr);
  gtk_widget_get_preferred_height(control->GetHandle(), &height, nullptr);
  return wxSize(width, height);
}

}  // namespace

void FitTemplate(wxWindow* dialog, wxSize units) {
  // Every control draws in the template's font; an edit box does not take
  // it from the window by itself.
  for (wxWindow* control : dialog->GetChildren()) control->SetFont(dialog->GetFont());
  // The template's size was set before its font; measure again in that font.
  dialog->SetClientSize(dialog->ConvertDialogToPixels(units));
  // GTK draws controls taller than the template allows: where a control's
  // least size (as GTK measures it, in the current theme and text size) does
  // not fit its place, it gives up padding, and a radio button or check box
  // too narrow for its label takes the room it needs.
  for (wxWindow* control : dialog->GetChildren()) {
    const wxSize least = LeastSize(control), size = control->GetSize();
    // IsKindOf, not wxDynamicCast: that casts the pointer to the type it asks
    // about before it asks, which is undefined for a control of another type.
    const bool mark = control->IsKindOf(wxCLASSINFO(wxRadioButton)) || control->IsKindOf(wxCLASSINFO(wxCheckBox));
    if (mark) {
      AddStyle(control, "radiobutton, checkbutton { padding-top: 0; padding-bottom: 0; }");
      const wxSize natural = control->GetBestSize();
      if (natural.x > size.x) control->SetSize(natural.x, size.y);
    } else if (control->IsKindOf(wxCLASSINFO(wxButton))) {
      if (least.y > size.y) AddStyle(control, "button { padding-top: 0; padding-bottom: 0; min-height: 0; }");
      if (least.x > size.x) AddStyle(control, "button { padding-left: 0; padding-right: 0; min-width: 0; }");
    } else if (control->IsKindOf(wxCLASSINFO(wxTextCtrl)) && least.y > size.y) {
      AddStyle(control, "entry { padding-top: 0; padding-bottom: 0; min-height: 0; }");
    } else if (control->IsKindOf(wxCLASSINFO(wxChoice))) {
      // The template gives a drop-down list the height of an edit box for
      // its closed form.
      const int room = dialog->ConvertDialogToPixels(wxSize(0, 14)).y;
      if (least.y > room) AddStyleWithin(control, "button { padding-top: 0; padding-bottom: 0; min-height: 0; }");
      control->SetSize(size.x, std::min(least.y, room));
    }
  }
}

namespace {

// The GTK view inside a list box, or nullptr.
GtkTreeView* TreeViewOf(wxListBox* list) {
  GtkWidget* scrolled = list->GetHandle();
  if (!GTK_IS_BIN(scrolled) || !GTK_IS_TREE_VIEW(gtk_bin_get_child(GTK_BIN(scrolled)))) return nullptr;
  return GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(scrolled)));
}

}  // namespace

namespace {

gboolean ClickOnEnter(GtkWidget*, GdkEventKey* key, gpointer data) {
  const bool enter = key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter || key->keyval == GDK_KEY_ISO_Enter;
  if (!enter || (key->state & gtk_accelerator_get_default_mod_mask()) != 0) return FALSE;
  auto* button = static_cast<wxWindow*>(data);
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->ProcessWindowEvent(click);
  return TRUE;
}

}  // namespace

void PassEnterTo(wxListBox* list, wxWindow* button) {
  GtkTreeView* view = TreeViewOf(list);
  if (view == nullptr) return;
  g_signal_connect(view, "key-press-event", G_CALLBACK(ClickOnEnter), button);
}

wxWindow* FocusedControl(wxWindow* window) {
  GtkWidget* top = window->GetHandle();
  if (top == nullptr || !GTK_IS_WINDOW(top)) return nullptr;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
  if (focus == nullptr || !gtk_widget_is_sensitive(focus) || !gtk_widget_get_visible(focus)) return nullptr;
  for (wxWindow* control : window->GetChildren()) {
    GtkWidget* handle = control->GetHandle();
    if (handle != nullptr && (focus == handle || gtk_widget_is_ancestor(focus, handle))) return control;
  }
  return nullptr;
}

FocusKeeper::FocusKeeper(wxWindow* window, wxWindow* fallback)
    : m_window(window), m_fallback(fallback), m_before(FocusedControl(window)) {}

FocusKeeper::~FocusKeeper() {
  if (FocusedControl(m_window) != nullptr) return;
  wxWindow* to = m_before != nullptr && m_before->IsEnabled() && m_before->IsShown() ? m_before : m_fallback;
  if (to == nullptr) return;
  to->SetFocus();
  // wx may still count the control as focused from before it lost the focus.
  if (FocusedControl(m_window) == nullptr && to->GetHandle() != nullptr) {
    GtkWidget* widget = to->GetHandle();
    if (GTK_IS_SCROLLED_WINDOW(widget) && gtk_bin_get_child(GTK_BIN(widget)) != nullptr) {
      widget = gtk_bin_get_child(GTK_BIN(widget));
    }
    gtk_widget_grab_focus(widget);
  }
}

bool KeyInHand() {
  GdkEvent* event = gtk_get_current_event();
  if (event == nullptr) return false;
  const bool key = event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE;
  gdk_event_free(event);
  return key;
}

DetachedRows::DetachedRows(wxListBox* list) {
  GtkTreeView* view = TreeViewOf(list);
  if (view == nullptr || gtk_tree_view_get_model(view) == nullptr) return;
  m_view = view;
  m_model = g_object_ref(gtk_tree_view_get_model(view));
  gtk_tree_view_set_model(view, nullptr);
}

DetachedRows::~DetachedRows() {
  if (m_view == nullptr) return;
  gtk_tree_view_set_model(GTK_TREE_VIEW(m_view), GTK_TREE_MODEL(m_model));
  g_object_unref(m_model);
}

namespace {

gboolean RefuseSelection(GtkTreeSelection*, GtkTreeModel*, GtkTreePath*, gboolean, gpointer) { return FALSE; }

}  // namespace

void PlaceCursorWithoutSelecting(wxListBox* list) {
  GtkTreeView* view = TreeViewOf(list);
  if (view == nullptr || list->IsEmpty()) return;
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(view, &cursor, nullptr);
  if (cursor != nullptr) {
    gtk_tree_path_free(cursor);
    return;
  }
  // GTK selects the row it puts its cursor on; while the cursor is placed,
  // the selection takes no change.
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  gtk_tree_selection_set_select_function(selection, RefuseSelection, nullptr, nullptr);
  GtkTreePath* first = gtk_tree_path_new_first();
  gtk_tree_view_set_cursor(view, first, nullptr, FALSE);
  gtk_tree_path_free(first);
  gtk_tree_selection_set_select_function(selection, nullptr, nullptr, nullptr);
}

void EnableTypeAhead(wxListBox* list) {
  struct Typed {
    wxString text;
    wxLongLong at = 0;
  };
  auto typed = std::make_shared<Typed>();
  list->Bind(wxEVT_CHAR, [list, typed](wxKeyEvent& event) {
    const wxChar key = event.GetUnicodeKey();
    if (key == WXK_NONE || key <= ' ' || event.HasAnyModifiers()) {
      event.Skip();
      return;
    }
    const wxLongLong now = wxGetLocalTimeMillis();
    if (now - typed->at > 1000) typed->text.clear();
    typed->at = now;
    typed->text += wxString(key).Lower();
    const int count = static_cast<int>(list->GetCount());
    if (count == 0) return;
    // One letter, or the same letter again: the next entry with it.
    const bool sameLetter = typed->text.find_first_not_of(typed->text[0]) == wxString::npos;
    const wxString prefix = sameLetter ? wxString(typed->text[0]) : typed->text;
    const int current = list->GetSelection();
    const int from = current == wxNOT_FOUND ? 0 : (sameLetter ? current + 1 : current);
    for (int step = 0; step < count; ++step) {
      const int at = (from + step) % count;
      if (!list->GetString(at).Lower().StartsWith(prefix)) continue;
      if (GtkTreeView* view = TreeViewOf(list)) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(at, -1);
        gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
        gtk_tree_path_free(path);
      } else {
        list->SetSelection(at);
      }
      return;
    }
  });
}

void UseFixedRows(wxListBox* list) {
  GtkTreeView* view = TreeViewOf(list);
  if (view == nullptr) return;
  for (guint i = 0; i < gtk_tree_view_get_n_columns(view); ++i) {
    GtkTreeViewColumn* column = gtk_tree_view_get_column(view, static_cast<gint>(i));
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, list->GetClientSize().x);
  }
  gtk_tree_view_set_fixed_height_mode(view, TRUE);
}

}  // namespace zormin
