/*
 * Builds the undecorated window with its webview and links the two to the page. Page messages go
 * through on_message to the handler given at construction, and events go back through emit, which
 * evaluates a script in the view. Because the window has no frame, the mouse handlers supply
 * resizing at the edges and remember the press that start_dragging later needs. The drag handlers
 * share drag_ and turn GTK's signals into enter, over, drop and leave events. Once the window is
 * destroyed, window_ and view_ are null, which is why the public operations test them first.
 */
#include "app/host/main_window.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "app/host/bridge_script.h"

namespace vantorel::host {

namespace {

constexpr int kResizeBorder = 4;
constexpr const char* kUriList = "text/uri-list";
constexpr std::string_view kDragDropEvent = "window:drag-drop";

std::vector<std::string> dropped_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (path != nullptr) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

// Colours the window itself; the view's own ground is set separately in the constructor, so that
// neither shows another colour before the page has drawn.
void apply_background(GtkWidget* window, const WindowConfig& config) {
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = "window { background-color: rgb(" + std::to_string(config.red) + "," +
                           std::to_string(config.green) + "," + std::to_string(config.blue) + "); }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

}  // namespace

// Leaves the window hidden: just the view inside is shown here, and the window appears when show
// is called. The signal handlers get this object as their data, so it must stay at the same
// address while they are connected.
MainWindow::MainWindow(GtkApplication* app, WebKitWebContext* context, const WindowConfig& config,
                       bool automation, std::string_view bridge_key, MessageHandler message_handler)
    : on_message_(std::move(message_handler)) {
  GtkWidget* window = gtk_application_window_new(app);
  window_ = GTK_WINDOW(window);
  gtk_window_set_title(window_, std::string(config.title).c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_resizable(window_, TRUE);
  apply_background(window, config);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(bridge_key).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // Connected before the channel is registered, so no message can arrive without a receiver.
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kBridgeChannel).c_str(),
                   G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeChannel, nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  // Automation sessions start only on a view built for them.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content, "settings", settings, "is-controlled-by-automation",
                                       automation ? TRUE : FALSE, nullptr));
  // The view holds its own references by now; these calls give up the ones from creation.
  g_object_unref(settings);
  g_object_unref(content);

  // GdkRGBA takes channels from 0 to 1, so a configured 51 becomes 51 / 255 = 0.2.
  GdkRGBA ground{config.red / 255.0, config.green / 255.0, config.blue / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &ground);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_release), this);
  g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data), this);
  // Clears the pointers however the window ends, by the page, the user or the program.
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
}

void MainWindow::load(const std::string& uri) {
  if (view_ != nullptr) webkit_web_view_load_uri(view_, uri.c_str());
}

void MainWindow::show() {
  if (window_ != nullptr) gtk_window_present(window_);
}

void MainWindow::minimize() {
  if (window_ != nullptr) gtk_window_iconify(window_);
}

void MainWindow::toggle_maximize() {
  if (window_ == nullptr) return;
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

// Asks for closing as a window manager's close button does; the pointers are cleared later, when
// destroy is signalled.
void MainWindow::close() {
  if (window_ != nullptr) gtk_window_close(window_);
}

void MainWindow::start_dragging() {
  // The press may already be over when the page's call arrives; a move begun
  // then would follow the pointer until the next click.
  if (window_ == nullptr || !press_.held) return;
  // The window manager needs the button, root position and time of the original press, which
  // on_press has kept.
  gtk_window_begin_move_drag(window_, static_cast<gint>(press_.button), static_cast<gint>(press_.x_root),
                             static_cast<gint>(press_.y_root), press_.time);
  // The window manager has the pointer from here on, so the release may never reach on_release.
  press_.held = false;
}

void MainWindow::focus() {
  // Presenting a window the page has not shown yet would show it before the
  // page has drawn; the page shows it itself at the end of its start-up.
  if (window_ == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
}

// Sends one event to the page's deliver function and does not wait for a result. A payload that is
// not valid JSON is dropped without notice.
void MainWindow::emit(std::string_view event, std::string_view payload_json) {
  if (view_ == nullptr) return;
  // Only data reaches the script: the payload is parsed and written again, so
  // no text can become code.
  const auto payload = nlohmann::ordered_json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return;
  const auto dump = [](const nlohmann::ordered_json& value) {
    // Compact output; bytes that are not valid UTF-8 become the replacement character, where the
    // default setting would throw.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  // The event "a" with payload {"b": 1} ends in the call ("a",{"b":1}). The test before it makes
  // this a no-op in a document where the bridge script has not run.
  const std::string script = "window.__VANTOREL_DELIVER__ && window.__VANTOREL_DELIVER__(" +
                             dump(nlohmann::ordered_json(std::string(event))) + "," + dump(payload) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Returning TRUE tells WebKit that the decision has been made here; FALSE leaves it to WebKit's
// default handling.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Every frame's navigation comes here: nothing but the page's own
      // origin is ever loaded, so no other content can reach the bridge.
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && is_page_address(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    // A link or script that asks for another window gets none.
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// Refuses every request, such as camera or location; TRUE keeps WebKit's default handler from
// running.
gboolean MainWindow::on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean MainWindow::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  me->on_message_(me->view_, message, reply);
  // TRUE tells WebKit that the reply is taken care of, so the handler may answer after this
  // returns.
  return TRUE;
}

// Runs ahead of the webview's own handling. A primary press on the border of a window that is not
// maximized starts a resize, and TRUE hides it from the page; other primary presses are noted for
// start_dragging and passed on.
gboolean MainWindow::on_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
  // GDK reports a double press as a separate event type, which skips the edge test and is just
  // noted.
  if (event->type == GDK_BUTTON_PRESS && me->window_ != nullptr && !gtk_window_is_maximized(me->window_)) {
    bool on_edge = false;
    const GdkWindowEdge edge = me->edge_at(event->x, event->y, &on_edge);
    if (on_edge) {
      gtk_window_begin_resize_drag(me->window_, edge, static_cast<gint>(event->button),
                                   static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                   event->time);
      return TRUE;
    }
  }
  me->press_ = Press{true, event->button, event->x_root, event->y_root, event->time};
  return FALSE;
}

gboolean MainWindow::on_release(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (event->button == me->press_.button) me->press_.held = false;
  return FALSE;
}

// With a view 800 wide, x = 3 is on the left edge and 4 is not; 796 is on the right edge and 795
// is not. The return value means something only when on_edge is set, since a point inside also
// falls through to the last return.
GdkWindowEdge MainWindow::edge_at(gdouble x, gdouble y, bool* on_edge) const {
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(view_));
  const int height = gtk_widget_get_allocated_height(GTK_WIDGET(view_));
  const bool left = x < kResizeBorder, right = x >= width - kResizeBorder;
  const bool top = y < kResizeBorder, bottom = y >= height - kResizeBorder;
  *on_edge = left || right || top || bottom;
  // Corners come before sides, because a corner point satisfies both side tests as well.
  if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
  if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
  if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  return GDK_WINDOW_EDGE_EAST;
}

// Reached when the page closes itself with window.close(). It destroys the window directly, which
// in turn runs on_destroy.
void MainWindow::on_view_close(WebKitWebView*, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (me->window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(me->window_));
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  me->window_ = nullptr;
  me->view_ = nullptr;
}

bool MainWindow::offers_files(GdkDragContext* context) const {
  const GdkAtom uri_list = gdk_atom_intern_static_string(kUriList);
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    // Atoms are interned, so equal names give the same atom and no text needs comparing.
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  }
  return false;
}

void MainWindow::follow_drag(gint x, gint y) {
  drag_.x = x;
  drag_.y = y;
  // Still over the window: a leave noted before this is not the end of the drag.
  drag_.leave_pending = false;
}

// An enter or drop carries paths and position, an over just the position, and a leave neither. An
// enter at 10, 20 reads {"type":"enter","paths":["/tmp/a"],"position":{"x":10,"y":20}}.
void MainWindow::emit_drag(std::string_view type, const std::vector<std::string>* paths) {
  nlohmann::ordered_json payload = {{"type", type}};
  if (paths != nullptr) payload["paths"] = *paths;
  if (type != "leave") payload["position"] = {{"x", drag_.x}, {"y", drag_.y}};
  // File names need not be UTF-8. Replacing bad bytes here keeps emit able to parse the text,
  // where it would otherwise drop the event.
  emit(kDragDropEvent, payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Drags of files are taken away from the webview, which would otherwise open
// a dropped file itself; other drags (inside the page) stay the webview's.
gboolean MainWindow::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                    gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (!me->offers_files(context)) return FALSE;
  me->follow_drag(x, y);
  // The first motion knows no paths yet, so it requests them, and on_drag_data reports the enter
  // when they arrive. Later motions report over.
  if (!me->drag_.entered) {
    me->drag_.entered = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
  } else {
    me->emit_drag("over", nullptr);
  }
  // Tells the drag source that a copy would be accepted here; without a status the drop would be
  // refused.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void MainWindow::on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (!me->offers_files(context)) return;
  // Keeps the webview from seeing the end of a drag whose motions were withheld from it.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends a leave right before every drop; only a leave that no drop
  // follows is one for the page.
  if (me->drag_.entered && !me->drag_.leave_pending) {
    me->drag_.leave_pending = true;
    // The idle callback runs after GTK has had the chance to signal the drop, which decides
    // whether this leave counts.
    g_idle_add(emit_pending_leave, me);
  }
}

gboolean MainWindow::emit_pending_leave(gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  // When a drop follows, on_drag_drop has cleared leave_pending through follow_drag and set
  // dropping, so nothing is sent. When the pointer has truly left, both tests hold and the page
  // gets its leave.
  if (me->drag_.leave_pending && !me->drag_.dropping) {
    // Forgets the drag, so that the next motion counts as a new enter.
    me->drag_ = Drag{};
    me->emit_drag("leave", nullptr);
  }
  me->drag_.leave_pending = false;
  return G_SOURCE_REMOVE;
}

gboolean MainWindow::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                  gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  if (!me->offers_files(context)) return FALSE;
  me->follow_drag(x, y);
  // Set before the data is requested, because on_drag_data tells a drop from an enter by this
  // flag.
  me->drag_.dropping = true;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
  return TRUE;
}

void MainWindow::on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                              guint, guint time, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  // Data that belongs to no file drag followed here is left to the webview, so the signal is not
  // stopped.
  if (!me->drag_.entered && !me->drag_.dropping) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const auto paths = dropped_paths(data);
  // Tested first, since entered is normally still set when the drop comes.
  if (me->drag_.dropping) {
    // Must precede the reset, because emit_drag reads the position from drag_.
    me->emit_drag("drop", &paths);
    me->drag_ = Drag{};
    // Reports success without asking the source to delete its data, so the dropped files stay
    // where they are.
    gtk_drag_finish(context, TRUE, FALSE, time);
  } else {
    me->emit_drag("enter", &paths);
  }
}

}  // namespace vantorel::host
