#include "app/window_layout.h"

#include <gtk/gtk.h>
#include <wx/time.h>

#include <memory>
#include <vector>
#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/fontutil.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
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

wxIMPLEMENT_DYNAMIC_CLASS(TemplatePage, wxScrolledWindow);

void TemplatePage::SettleTabOrder() {
  RealizeTabOrder();
  m_dirtyTabOrder = false;
}

TemplatePage* PageOf(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* page = dynamic_cast<TemplatePage*>(child)) return page;
  }
  return nullptr;
}

namespace {

// The work area (the screen less panels) of the screen `window` is on, or,
// before it is placed, of the screen of its parent.
wxRect WorkArea(wxWindow* window) {
  int display = wxDisplay::GetFromWindow(window);
  if (display == wxNOT_FOUND && window->GetParent() != nullptr) display = wxDisplay::GetFromWindow(window->GetParent());
  return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

}  // namespace

void TemplatePage::FitWindow() {
  auto* window = wxDynamicCast(GetParent(), wxTopLevelWindow);
  if (window == nullptr) return;
  const wxRect area = WorkArea(window);
  // Before the window is first shown the frame is not known (taken as none).
  m_frame = window->GetSize() - window->GetClientSize();
  const wxSize room = area.GetSize() - m_frame;
  m_scrolls = m_template.x > room.x || m_template.y > room.y;
  SetVirtualSize(m_template);
  if (!m_scrolls) {
    SetScrollRate(0, 0);
    window->SetSizeHints(wxDefaultSize, wxDefaultSize);
    window->SetClientSize(m_template);
    window->SetSizeHints(window->GetSize(), window->GetSize());
  } else {
    // A scroll bar takes room beside the template where it does not fit one
    // way, which may leave it too large the other way too.
    bool across = m_template.x > room.x, down = m_template.y > room.y;
    wxSize most;
    for (;;) {
      most = m_template;
      if (down) most.x += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
      if (across) most.y += wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
      if (across == (most.x > room.x || across) && down == (most.y > room.y || down)) break;
      across = across || most.x > room.x;
      down = down || most.y > room.y;
    }
    const wxSize client(std::min(most.x, room.x), std::min(most.y, room.y));
    const int step = std::max(1, GetCharHeight());
    SetScrollRate(step, step);
    // A scroll bar that shows only while the pointer moves would hide that
    // there is more to see.
    if (GTK_IS_SCROLLED_WINDOW(GetHandle())) gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(GetHandle()), FALSE);
    window->SetSizeHints(wxDefaultSize, wxDefaultSize);
    window->SetClientSize(client);
    const wxSize least(std::min(client.x, m_template.x / 2), std::min(client.y, m_template.y / 2));
    window->SetSizeHints(least + m_frame, most + m_frame);
  }
  // A window already on the screen is kept inside its work area.
  if (window->IsShown()) {
    const wxRect frame = window->GetScreenRect();
    const int x = std::max(area.x, std::min(frame.x, area.GetRight() + 1 - frame.width));
    const int y = std::max(area.y, std::min(frame.y, area.GetBottom() + 1 - frame.height));
    if (x != frame.x || y != frame.y) window->Move(x, y);
  }
  if (!m_watching) {
    m_watching = true;
    window->Bind(wxEVT_SIZE, &TemplatePage::OnWindowSize, this);
  }
}

void TemplatePage::OnWindowSize(wxSizeEvent& event) {
  event.Skip();
  const wxWindow* window = GetParent();
  const wxSize frame = window->GetSize() - window->GetClientSize();
  if (frame.x > m_frame.x || frame.y > m_frame.y) CallAfter([this] { FitWindow(); });
}

void FitTemplate(wxTopLevelWindow* window, wxSize units) {
  TemplatePage* page = PageOf(window);
  if (page == nullptr) return;
  // Every control draws in the template's font; an edit box does not take
  // it from the window by itself.
  page->SetFont(window->GetFont());
  for (wxWindow* control : page->GetChildren()) control->SetFont(window->GetFont());
  // The template's size was set before its font; measure again in that font.
  page->m_template = page->ConvertDialogToPixels(units);
  // GTK draws controls taller than the template allows: where a control's
  // least size (as GTK measures it, in the current theme and text size) does
  // not fit its place, it gives up padding, and a radio button or check box
  // too narrow for its label takes the room it needs.
  for (wxWindow* control : page->GetChildren()) {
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
      // its closed form. (GTK keeps the size it first measured for the text
      // inside: measured again here it would not tell the new height.)
      const int room = page->ConvertDialogToPixels(wxSize(0, 14)).y;
      if (least.y > room) AddStyleWithin(control, "button { padding-top: 0; padding-bottom: 0; min-height: 0; }");
      control->SetSize(size.x, room);
    }
  }
  // Positions and sizes are rounded to pixels each on its own, so a label
  // whose template edge meets the next control may reach a pixel or two
  // into it: it ends where that control starts.
  for (wxWindow* label : page->GetChildren()) {
    if (!label->IsKindOf(wxCLASSINFO(wxStaticText))) continue;
    for (wxWindow* other : page->GetChildren()) {
      if (other == label || other->IsKindOf(wxCLASSINFO(wxStaticBox))) continue;
      const wxRect at = label->GetRect(), next = other->GetRect();
      if (!at.Intersects(next)) continue;
      if (next.x > at.x && at.GetRight() - next.x < 2) label->SetSize(next.x - at.x, at.height);
      if (next.y > at.y && at.GetBottom() - next.y < 2) label->SetSize(at.width, next.y - at.y);
    }
  }
  page->FitWindow();
}

void DrawMenuInFaceOf(wxMenu* menu, const wxWindow* window) {
  const wxFont font = window->GetFont();
  const wxNativeFontInfo* native = font.GetNativeFontInfo();
  if (menu->m_menu == nullptr || native == nullptr || native->description == nullptr) return;
  // The face's names as the window's font lists them, each quoted.
  std::string families;
  const char* names = pango_font_description_get_family(native->description);
  for (const wxString& name : wxSplit(wxString::FromUTF8(names != nullptr ? names : ""), ',', '\0')) {
    if (name.empty()) continue;
    families += (families.empty() ? "\"" : ", \"") + std::string(name.utf8_str()) + "\"";
  }
  if (families.empty()) return;
  const std::string css = "menu, menuitem, label { font-family: " + families + "; font-size: " +
                          std::to_string(font.GetPointSize()) + "pt; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  struct Walk {
    static void Style(GtkWidget* widget, gpointer provider) {
      gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), Style, provider);
    }
  };
  Walk::Style(menu->m_menu, provider);
  g_object_unref(provider);
}

void ShowPictureInBox(wxStaticBitmap* box, const char* svg, wxSize art) {
  const wxSize room = box->GetClientSize();
  const double scale = std::min(double(room.x) / art.x, double(room.y) / art.y);
  const wxSize size(std::max(1, int(art.x * scale)), std::max(1, int(art.y * scale)));
  box->SetBitmap(wxBitmapBundle::FromSVG(svg, size));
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

bool IsEnter(const wxKeyEvent& key) {
  const int code = key.GetKeyCode();
  return (code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && !key.HasAnyModifiers();
}

}  // namespace

void OpenEntriesOnEnter(wxListBox* list) {
  GtkTreeView* view = TreeViewOf(list);
  if (view == nullptr) return;
  // wx's own handler of Enter is the first of its key handlers on the view
  // (the list's, connected before those every window has): it goes, and
  // Enter reaches GTK's binding.
  const guint keyPress = g_signal_lookup("key-press-event", GTK_TYPE_WIDGET);
  std::vector<gulong> handlers;
  const auto match = GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA | G_SIGNAL_MATCH_UNBLOCKED);
  while (const gulong handler = g_signal_handler_find(view, match, keyPress, 0, nullptr, nullptr, list)) {
    handlers.push_back(handler);
    g_signal_handler_block(view, handler);
  }
  for (const gulong handler : handlers) g_signal_handler_unblock(view, handler);
  if (handlers.size() > 1) g_signal_handler_disconnect(view, *std::min_element(handlers.begin(), handlers.end()));
  list->Bind(wxEVT_KEY_DOWN, [list](wxKeyEvent& key) {
    if (key.GetKeyCode() != WXK_SPACE || key.HasAnyModifiers()) {
      key.Skip();
      return;
    }
    GtkTreeView* view = TreeViewOf(list);
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(view, &cursor, nullptr);
    if (cursor == nullptr) return;
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(view), cursor);
    gtk_tree_path_free(cursor);
  });
}

void ClickOnEnter(wxWindow* control) {
  control->Bind(wxEVT_KEY_DOWN, [control](wxKeyEvent& key) {
    if (!IsEnter(key) || !GTK_IS_BUTTON(control->GetHandle())) {
      key.Skip();
      return;
    }
    gtk_button_clicked(GTK_BUTTON(control->GetHandle()));
  });
}

namespace {

// The innermost of `parent`'s windows that holds `focus`, or nullptr.
wxWindow* Holding(wxWindow* parent, GtkWidget* focus) {
  for (wxWindow* control : parent->GetChildren()) {
    if (control->IsTopLevel()) continue;
    GtkWidget* handle = control->GetHandle();
    if (handle == nullptr || (focus != handle && !gtk_widget_is_ancestor(focus, handle))) continue;
    wxWindow* inner = Holding(control, focus);
    return inner != nullptr ? inner : control;
  }
  return nullptr;
}

}  // namespace

wxWindow* FocusedControl(wxWindow* window) {
  GtkWidget* top = window->GetHandle();
  if (top == nullptr || !GTK_IS_WINDOW(top)) return nullptr;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
  if (focus == nullptr || !gtk_widget_is_sensitive(focus) || !gtk_widget_get_visible(focus)) return nullptr;
  wxWindow* control = Holding(window, focus);
  // The page the controls lie on takes the focus only when it has none of
  // them to give it to.
  return control != nullptr && dynamic_cast<TemplatePage*>(control) == nullptr ? control : nullptr;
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

namespace {

void SetCursorKeepingSelection(GtkTreeView* view, int index) {
  // GTK selects the row it puts its cursor on; while the cursor is placed,
  // the selection takes no change.
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  gtk_tree_selection_set_select_function(selection, RefuseSelection, nullptr, nullptr);
  GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
  gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
  gtk_tree_path_free(path);
  gtk_tree_selection_set_select_function(selection, nullptr, nullptr, nullptr);
}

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
  SetCursorKeepingSelection(view, 0);
}

void MoveCursorTo(wxListBox* list, int index) {
  GtkTreeView* view = TreeViewOf(list);
  if (view == nullptr || index < 0 || static_cast<unsigned>(index) >= list->GetCount()) return;
  SetCursorKeepingSelection(view, index);
}

namespace {

std::function<long long()>& TypeAheadClock() {
  static std::function<long long()> clock;
  return clock;
}

}  // namespace

void SetTypeAheadClock(std::function<long long()> clock) { TypeAheadClock() = std::move(clock); }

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
    const wxLongLong now = TypeAheadClock() ? wxLongLong(TypeAheadClock()()) : wxGetLocalTimeMillis();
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
