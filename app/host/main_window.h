#pragma once
// Window "main": an undecorated GTK window holding the webview, created
// hidden; the page shows it when its start-up is done. The webview stays on
// the page's own origin, opens no other window, grants no permission, and
// turns file drops into the page's drag-and-drop events.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/page/host_config.h"

namespace vantorel::host {

// A script message of the page with its reply handle (main loop only).
using MessageHandler =
    std::function<void(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply)>;

class MainWindow {
 public:
  // `bridge_key` is the key the injected bridge presents with every call.
  MainWindow(GtkApplication* app, WebKitWebContext* context, const WindowConfig& config, bool automation,
             std::string_view bridge_key, MessageHandler on_message);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Null once the window is gone.
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  void load(const std::string& uri);

  // The window operations the page may call.
  void show();
  void minimize();
  void toggle_maximize();
  void close();
  void start_dragging();

  // A second launch: out of the minimised state and focused, when the page has shown the window.
  void focus();

  // Delivers an event to the page's listeners (payload: JSON text).
  void emit(std::string_view event, std::string_view payload_json);

 private:
  struct Press {
    bool held = false;
    guint button = 0;
    gdouble x_root = 0, y_root = 0;
    guint32 time = 0;
  };
  struct Drag {
    bool entered = false;
    bool dropping = false;
    bool leave_pending = false;
    gint x = 0, y = 0;
  };

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest*, gpointer);
  static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
  static gboolean on_press(GtkWidget*, GdkEventButton*, gpointer);
  static gboolean on_release(GtkWidget*, GdkEventButton*, gpointer);
  static void on_view_close(WebKitWebView*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
  static void on_drag_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint,
                           gpointer);
  static gboolean emit_pending_leave(gpointer);

  bool offers_files(GdkDragContext* context) const;
  void follow_drag(gint x, gint y);
  void emit_drag(std::string_view type, const std::vector<std::string>* paths);
  GdkWindowEdge edge_at(gdouble x, gdouble y, bool* on_edge) const;

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  MessageHandler on_message_;
  Press press_;
  Drag drag_;
};

}  // namespace vantorel::host
