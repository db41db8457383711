#include "app/host/page_reply.h"

#include <nlohmann/json.hpp>

#include "app/host/main_loop.h"

namespace vantorel::host {

class PageReply::Handle {
 public:
  explicit Handle(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}
  ~Handle() {
    WebKitScriptMessageReply* reply = reply_;
    if (on_main_thread()) {
      webkit_script_message_reply_unref(reply);
    } else {
      run_on_main([reply] { webkit_script_message_reply_unref(reply); });
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Main loop only. The answer travels as text through the reply's error
  // message, so no JavaScript value is ever made on this side: a value needs a
  // context, and a context of our own is a second virtual machine whose atom
  // strings WebKit's serializer mixes with those of its own, which corrupts
  // JavaScriptCore's heap. Holding WebKit's context is no way out either: it
  // is let go after a while without messages and made anew, and a call that
  // lasts longer would be answered in the old one. The page's bridge reads
  // the envelope from the rejection, as it reads every answer.
  void return_text(const std::string& envelope) {
    webkit_script_message_reply_return_error_message(reply_, envelope.c_str());
  }

 private:
  WebKitScriptMessageReply* reply_;
};

PageReply::PageReply(WebKitScriptMessageReply* reply) : handle_(std::make_shared<Handle>(reply)) {}

PageReply::~PageReply() {
  // A call that was never answered still settles the page's promise.
  if (!answered_.load()) {
    run_on_main(
        [handle = std::move(handle_)] { handle->return_text(R"({"error":"the call was dropped"})"); });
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
  run_on_main([handle = handle_, envelope = std::move(envelope)] { handle->return_text(envelope); });
}

}  // namespace vantorel::host
