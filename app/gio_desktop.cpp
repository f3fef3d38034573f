#include "app/gio_desktop.h"

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "app/window_language.h"

#include <memory>

namespace zormin {

namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFree>;

GPtr<GAppInfo> DefaultFor(const char* contentType) {
  return GPtr<GAppInfo>(g_app_info_get_default_for_type(contentType, FALSE));
}

// How applications are started from the window: on its display, and with
// the language setting the program was started with, not the window's own.
GPtr<GAppLaunchContext> LaunchContext() {
  GdkDisplay* display = gdk_display_get_default();
  GPtr<GAppLaunchContext> context(display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                                     : g_app_launch_context_new());
  if (const std::optional<std::string>& language = StartedWithLanguage()) {
    g_app_launch_context_setenv(context.get(), "LANGUAGE", language->c_str());
  } else {
    g_app_launch_context_unsetenv(context.get(), "LANGUAGE");
  }
  return context;
}

// Starts `app` on the file at `path`. GIO hands the file over as one
// argument (or a URI), whatever bytes its name holds.
bool Launch(GAppInfo* app, const std::string& path) {
  if (app == nullptr) return false;
  GPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GList files{file.get(), nullptr, nullptr};
  GError* error = nullptr;
  const bool started = g_app_info_launch(app, &files, LaunchContext().get(), &error);
  if (error != nullptr) g_error_free(error);
  return started;
}

// The file's type from its contents and name; from the name alone when the
// file cannot be read.
GText ContentType(const std::string& path) {
  GPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                         nullptr, nullptr));
  if (info && g_file_info_get_content_type(info.get()) != nullptr) {
    return GText(g_strdup(g_file_info_get_content_type(info.get())));
  }
  return GText(g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
}

}  // namespace

// The handler of https addresses: the browser the desktop opens web pages in.
std::string GioDesktop::WebBrowser() {
  GPtr<GAppInfo> app(g_app_info_get_default_for_uri_scheme("https"));
  if (!app || !G_IS_DESKTOP_APP_INFO(app.get())) return {};
  const char* entry = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app.get()));
  return entry != nullptr ? std::string(entry) : std::string();
}

bool GioDesktop::OpenAsText(const std::string& path) { return Launch(DefaultFor("text/plain").get(), path); }

bool GioDesktop::OpenWithOwnApplication(const std::string& path) {
  const GText type = ContentType(path);
  return type && Launch(DefaultFor(type.get()).get(), path);
}

// GIO reads the entry's command line itself: its field codes, its own
// arguments (a wrapper's options stay where they are), a terminal if it asks
// for one.
void GioDesktop::OpenAddress(const std::string& browser, std::string_view address) {
  if (browser.empty()) return;
  GPtr<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(browser.c_str()));
  if (!app) return;
  const std::string uri(address);
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  GError* error = nullptr;
  (void)g_app_info_launch_uris(G_APP_INFO(app.get()), &uris, LaunchContext().get(), &error);
  if (error != nullptr) g_error_free(error);
}

}  // namespace zormin
