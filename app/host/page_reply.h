#pragma once
// The answer to one script message of the page: the webview's reply handle,
// answered once from any thread and always used and released on the main loop.
//
// The answer's value is made in the JavaScript context of the message it
// answers. WebKit serializes a reply value in the value's own context and
// reads it back in the context it delivers messages in; a value from any
// other context (another virtual machine, with an atom table of its own)
// leaves that table holding strings freed under the other one, and the
// process dies later in JavaScriptCore's allocator.

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/command_bridge.h"

namespace vantorel::host {

class PageReply final : public Reply {
 public:
  // Called on the main loop, where the message arrived.
  explicit PageReply(WebKitScriptMessageReply* reply);
  ~PageReply() override;
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  void ok(std::string json) override;
  void error(std::string json) override;
  void refused(std::string text) override;

 private:
  // One reference of the webview's handle. Every queued answer holds the
  // handle too, so the last holder releases it, and always on the main loop.
  class Handle;
  void answer(std::string envelope);
  std::shared_ptr<Handle> handle_;
  std::atomic<bool> answered_{false};
};

}  // namespace vantorel::host
