#include "app/host/page_reply.h"

#include <nlohmann/json.hpp>

#include "app/host/main_loop.h"

namespace vantorel::host {

class PageReply::Handle {
 public:
  Handle(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~Handle() {
    const auto release = [reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (on_main_thread()) {
      release();
    } else {
      run_on_main(release);
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Main loop only.
  void return_value(const std::string& envelope) {
    JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : handle_(std::make_shared<Handle>(reply, context)) {}

PageReply::~PageReply() {
  // A call that was never answered still settles the page's promise.
  if (!answered_.load()) {
    run_on_main(
        [handle = std::move(handle_)] { handle->return_value(R"({"error":"the call was dropped"})"); });
  }
}

void PageReply::ok(std::string json) {
  answer("{\"ok\":" + json + "}");
}

void PageReply::error(std::string json) {
  answer("{\"error\":" + json + "}");
}

void PageReply::refused(std::string text) {
  answer("{\"error\":" + nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "}");
}

void PageReply::answer(std::string envelope) {
  if (answered_.exchange(true)) return;
  run_on_main([handle = handle_, envelope = std::move(envelope)] { handle->return_value(envelope); });
}

}  // namespace vantorel::host
