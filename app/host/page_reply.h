#pragma once
// The answer to one script message of the page: the webview's reply handle,
// answered once from any thread and always released on the main loop.

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "app/command_bridge.h"

namespace vantorel::host {

class PageReply final : public Reply {
 public:
  explicit PageReply(WebKitScriptMessageReply* reply);
  ~PageReply() override;
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  void ok(std::string json) override;
  void error(std::string json) override;
  void refused(std::string text) override;

 private:
  void answer(std::string envelope);
  WebKitScriptMessageReply* reply_;
  std::atomic<bool> answered_{false};
};

}  // namespace vantorel::host
