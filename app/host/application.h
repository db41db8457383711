#pragma once
// The application: a single-instance GtkApplication with window "main" on the
// page's own scheme, the program's other schemes, the command channel and the
// window services commands use.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_bridge.h"
#include "app/host/host_context.h"
#include "app/scheme_bridge.h"
#include "core/error.h"

namespace vantorel::host {

class MainWindow;

struct HostOptions {
  // Lets WebKitWebDriver drive the window. The application is then not
  // single-instance, so a driven copy never hands over to a running one.
  bool automation = false;
};

// Called on the main loop with the command name and the JSON text of its arguments.
using CommandHandler = std::function<void(std::string_view name, std::string_view args_json, ReplyPtr reply)>;

class Host {
 public:
  Host(HostOptions options, HostContext context);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Events, dialogs and the opener; usable from any thread once run starts.
  AppHandle app_handle() const { return app_; }

  void set_command_handler(CommandHandler handler) { commands_ = std::move(handler); }
  void add_scheme(std::string scheme, SchemeHandler handler) {
    schemes_.emplace_back(std::move(scheme), std::move(handler));
  }
  // Runs once while the application is built, before the window exists; its
  // failure stops the start.
  void set_setup_hook(std::function<launcher_core::Status()> hook) { setup_ = std::move(hook); }

  // Runs the event loop until the window closes and gives the loop's exit
  // code; in a second launch it hands over to the running one and ends. The
  // error is the description of a failed build.
  std::expected<int, std::string> run(const char* program_name);

 private:
  static void on_startup(GApplication*, gpointer self);
  static void on_activate(GApplication*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);

  void build();
  void on_message(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply);
  void run_operation(std::string_view name, ReplyPtr reply);

  HostOptions options_;
  HostContext context_;
  AppHandle app_;
  CommandHandler commands_;
  std::vector<std::pair<std::string, SchemeHandler>> schemes_;
  std::function<launcher_core::Status()> setup_;
  GtkApplication* application_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::string bridge_key_;
  std::unique_ptr<MainWindow> window_;
  bool activated_ = false;
  std::optional<std::string> failure_;
};

}  // namespace vantorel::host
