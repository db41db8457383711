#include "app/host/application.h"

#include <fmt/format.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/host/desktop_opener.h"
#include "app/host/main_window.h"
#include "app/host/native_dialogs.h"
#include "app/host/page_events.h"
#include "app/host/page_reply.h"
#include "app/host/uri_schemes.h"
#include "app/page/page_scheme.h"
#include "core/json/json_value.h"
#include "core/text/random_uuid.h"

namespace vantorel {
extern const char kVersion[];
}

namespace vantorel::host {

Host::Host(HostOptions options, HostContext context) : options_(options), context_(std::move(context)) {
  app_.events = std::make_shared<PageEvents>([this] { return window_.get(); });
  app_.dialogs = std::make_shared<NativeDialogs>([this] { return window_ ? window_->window() : nullptr; });
  app_.opener = std::make_shared<DesktopOpener>();
}

Host::~Host() {
  window_.reset();
  if (web_context_ != nullptr) g_object_unref(web_context_);
}

std::expected<int, std::string> Host::run(const char* program_name) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
  const auto flags = options_.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  application_ = gtk_application_new(std::string(kApplicationId).c_str(), flags);
  g_signal_connect(application_, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(application_, "activate", G_CALLBACK(on_activate), this);
  // The program's own options never reach GApplication, which refuses what it does not know.
  char* argv[] = {const_cast<char*>(program_name), nullptr};
  const int status = g_application_run(G_APPLICATION(application_), 1, argv);
  window_.reset();
  g_object_unref(application_);
  application_ = nullptr;
  if (failure_) return std::unexpected(*failure_);
  return status;
}

// Only the first process of a launch gets here; a second one hands its launch
// to this one through activate.
void Host::on_startup(GApplication*, gpointer self) {
  static_cast<Host*>(self)->build();
}

void Host::build() {
  if (setup_) {
    auto done = setup_();
    if (!done) {
      failure_ = done.error().debug();
      return;
    }
  }
  // Ephemeral: the webview keeps no cache or storage of its own outside the data folder.
  web_context_ = webkit_web_context_new_ephemeral();
  register_scheme(web_context_, std::string(kPageScheme),
                  page_scheme_handler(context_.files, context_.content_security_policy));
  for (auto& [scheme, handler] : schemes_) {
    // The page fetches pictures from its own origin, which another scheme is not.
    register_scheme(web_context_, scheme, handler,
                    {{"Access-Control-Allow-Origin", std::string(kPageOrigin)}});
  }
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  // A fresh key for each start: only the bridge script of this window knows it.
  auto key = launcher_core::random_uuid_hex();
  if (!key) {
    failure_ = key.error().debug();
    return;
  }
  bridge_key_ = std::move(*key);
  window_ = std::make_unique<MainWindow>(
      application_, web_context_, context_.window, options_.automation, bridge_key_,
      [this](WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply) {
        on_message(view, message, reply);
      });
  window_->load(std::string(kPageOrigin) + std::string(kPageEntry));
}

void Host::on_activate(GApplication*, gpointer self) {
  auto* me = static_cast<Host*>(self);
  // The first activation is the launch that built the window; every later one
  // is a second launch of the program.
  if (!me->activated_) {
    me->activated_ = true;
    return;
  }
  if (me->window_) me->window_->focus();
}

void Host::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(kVersion, "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

WebKitWebView* Host::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  auto* me = static_cast<Host*>(self);
  return me->window_ ? me->window_->view() : nullptr;
}

namespace {

constexpr const char* kNotUnderstood = "the call is not understood";
constexpr const char* kForeignCaller = "calls are accepted only from the launcher's own page";

// The message text as the page sent it, NUL characters included.
std::string message_text(JSCValue* message) {
  GBytes* bytes = jsc_value_to_string_as_bytes(message);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data == nullptr ? "" : data, size);
  g_bytes_unref(bytes);
  return text;
}

// Compares without an early exit, so the time taken tells nothing of the key.
bool same_key(std::string_view given, std::string_view key) {
  if (given.size() != key.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ key[i]);
  return difference == 0;
}

std::optional<std::string> string_member(const launcher_core::json::Value& call, std::string_view key) {
  const auto* member = call.find(key);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return member->text;
}

}  // namespace

void Host::on_message(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* raw_reply) {
  auto reply = std::make_shared<PageReply>(raw_reply);
  const gchar* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || !is_page_address(uri)) {
    reply->refused(kForeignCaller);
    return;
  }
  if (!jsc_value_is_string(message)) {
    reply->refused(kNotUnderstood);
    return;
  }
  // The strict reader refuses a NUL anywhere and nesting past its depth
  // limit without recursing, so no message can exhaust the stack here.
  const auto call = launcher_core::json::parse(message_text(message));
  if (!call || !call->is_object()) {
    reply->refused(kNotUnderstood);
    return;
  }
  const auto key = string_member(*call, "key");
  if (!key || !same_key(*key, bridge_key_)) {
    reply->refused(kForeignCaller);
    return;
  }
  const auto kind = string_member(*call, "kind");
  if (kind == "invoke") {
    const auto command = string_member(*call, "command");
    if (!command) {
      reply->refused(kNotUnderstood);
      return;
    }
    const auto* args = call->find("args");
    const std::string args_json =
        args == nullptr
            ? "{}"
            : args->to_ordered_json().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (commands_) {
      commands_(*command, args_json, reply);
    } else {
      reply->refused(fmt::format("Command {} not found", *command));
    }
    return;
  }
  if (kind == "operation") {
    const auto name = string_member(*call, "name");
    if (!name || !operation_allowed(*name)) {
      reply->refused(fmt::format("the operation {} is not allowed", name.value_or("")));
      return;
    }
    run_operation(*name, reply);
    return;
  }
  reply->refused(kNotUnderstood);
}

void Host::run_operation(std::string_view name, ReplyPtr reply) {
  if (window_) {
    if (name == "window.show") window_->show();
    if (name == "window.minimize") window_->minimize();
    if (name == "window.toggle_maximize" || name == "window.internal_toggle_maximize")
      window_->toggle_maximize();
    if (name == "window.start_dragging") window_->start_dragging();
    if (name == "window.close") {
      // Answer first: closing destroys the view that would carry the answer.
      reply->ok("null");
      window_->close();
      return;
    }
  }
  // event.listen and event.unlisten: subscriptions live in the page; the host
  // only checks that they are allowed.
  reply->ok("null");
}

}  // namespace vantorel::host
