#include "app/host/page_reply.h"

#include <nlohmann/json.hpp>

#include "app/host/main_loop.h"

namespace vantorel::host {

namespace {
// Values handed back are plain strings; any context can make them, and one
// kept for the life of the process saves making one per answer.
JSCContext* answer_context() {
  static JSCContext* context = jsc_context_new();
  return context;
}
}  // namespace

PageReply::PageReply(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}

PageReply::~PageReply() {
  WebKitScriptMessageReply* reply = reply_;
  const bool answered = answered_.load();
  run_on_main([reply, answered] {
    // A call that was never answered still settles the page's promise.
    if (!answered) webkit_script_message_reply_return_error_message(reply, "the call was dropped");
    webkit_script_message_reply_unref(reply);
  });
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
  // The handle is referenced and released only on the main loop; the release
  // queued by the destructor runs after this answer.
  run_on_main([reply = reply_, envelope = std::move(envelope)] {
    JSCValue* value = jsc_value_new_string(answer_context(), envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  });
}

}  // namespace vantorel::host
