#pragma once
// Making the windows from their templates look right on GTK.

#include <functional>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace zormin {

// Loads the embedded templates and pictures; once, before any window.
void InitWindowResources();

// The page a window made from a template holds its controls on, at the
// template's places (XRC class "TemplatePage", the window's one child). Where
// the template, at the text size and display scale in use, fits the work
// area of the screen the window is on, the window is the template's size and
// no other. Where it does not, the window is as large as the work area allows,
// can be resized up to the template's size, and the page scrolls: every
// control can be reached, and one that takes the focus is scrolled into view.
class TemplatePage : public wxScrolledWindow {
 public:
  TemplatePage() = default;

  // The template's size in pixels, as FitTemplate measured it.
  wxSize templateSize() const { return m_template; }
  // Whether the template did not fit and the page scrolls.
  bool Scrolls() const { return m_scrolls; }

  // Lays down the tab order now rather than at the next idle time: GTK's
  // focus chain, and the label wx ties to the control after it, which the
  // window then replaces with its own (ForgetGuessedLabels, LabelBy).
  void SettleTabOrder();

 private:
  friend void FitTemplate(wxTopLevelWindow* window, wxSize units);
  // Sizes the window for the template, or for the work area and scrolling.
  void FitWindow();
  // The window's frame is known only once the window is shown: when it
  // turns out larger than assumed, the window is fitted again.
  void OnWindowSize(wxSizeEvent& event);

  wxSize m_template;  // pixels
  wxSize m_frame;     // the window's frame (size less client size) fitted for
  bool m_scrolls = false;
  bool m_watching = false;
  wxDECLARE_DYNAMIC_CLASS(TemplatePage);
};

// The page of `window` (its TemplatePage), or nullptr.
TemplatePage* PageOf(wxWindow* window);

// Gives the page of `window` the size `units` (dialog units of the window's
// font), lets a control that GTK cannot draw in its template height keep its
// natural height, and fits the window to the template or the screen.
void FitTemplate(wxTopLevelWindow* window, wxSize units);

// Shows `svg` (drawn at `art` pixels) in `box` as large as the box allows,
// keeping its proportions: at a larger text size the boxes grow, and the
// pictures with them.
void ShowPictureInBox(wxStaticBitmap* box, const char* svg, wxSize art);

// Lets `list` hold a hundred thousand entries without GTK measuring each
// one: rows of one height, the column as wide as the box (a name wider than
// the box is cut at its edge).
void UseFixedRows(wxListBox* list);

// Puts `list`'s cursor on its first row, unless it has one, and leaves the
// selection as it is. A GTK list that gets the focus with no cursor puts one
// on its first row and selects that row: a Tab into the list would choose a
// file.
void PlaceCursorWithoutSelecting(wxListBox* list);

// Letters typed in `list` move to the first entry that begins with them
// (ignoring case), as typed within a second of each other; the same letter
// again moves on to the next entry that begins with it.
void EnableTypeAhead(wxListBox* list);
// The clock the letters' times are read from, in milliseconds: the
// system's, unless a test sets one of its own (empty: the system's again).
void SetTypeAheadClock(std::function<long long()> clock);

// Puts `list`'s cursor on entry `index` and leaves the selection as it is,
// so that the keyboard goes on from the entry the program selected.
void MoveCursorTo(wxListBox* list, int index);

// Enter pressed in `list` without Shift, Ctrl or Alt opens the entry under
// its cursor, as a double click opens the entry clicked: GTK selects the
// entry and activates it, which wx reports as a double click. (wx by itself
// reports a double click on the selected entry and then presses the
// window's default button.) Space selects the entry under the cursor and
// opens nothing.
void OpenEntriesOnEnter(wxListBox* list);

// Enter pressed on `control`, a radio button or check box, without Shift,
// Ctrl or Alt, does what Space does there: it checks the radio button or
// turns the check box over, rather than pressing the window's default
// button.
void ClickOnEnter(wxWindow* control);

// Draws `menu` (a popup menu of `window`'s) in `window`'s face and size; a
// menu is otherwise drawn in the desktop's default face.
void DrawMenuInFaceOf(wxMenu* menu, const wxWindow* window);

// The control of `window` that holds its keyboard focus (GTK's focus widget
// of the window, whether or not the window has the keyboard just now), or
// nullptr when none holds a focus it can use.
wxWindow* FocusedControl(wxWindow* window);

// For the length of a command: notes the control with the focus, and when
// the command leaves no control with one (a dialog that disabled the window
// while it was up takes the focus away), gives it back to that control, or to
// `fallback` when that one can no longer take it. Without a focus, Enter
// would press the default button.
class FocusKeeper {
 public:
  FocusKeeper(wxWindow* window, wxWindow* fallback);
  ~FocusKeeper();
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

 private:
  wxWindow* m_window;
  wxWindow* m_fallback;
  wxWindow* m_before;
};

// While it lives, `list`'s rows are apart from the view that shows them, so
// that clearing and filling a long list does not update the view row by row.
// Only entries are removed and added meanwhile; nothing is selected.
class DetachedRows {
 public:
  explicit DetachedRows(wxListBox* list);
  ~DetachedRows();
  DetachedRows(const DetachedRows&) = delete;
  DetachedRows& operator=(const DetachedRows&) = delete;

 private:
  void* m_view = nullptr;   // GtkTreeView
  void* m_model = nullptr;  // GtkTreeModel, one reference held
};

}  // namespace zormin
