#pragma once
// Events to window "main", from any thread.

#include <functional>
#include <string>

#include "app/command_bridge.h"

namespace vantorel::host {

class MainWindow;

class PageEvents final : public EventSink {
 public:
  // The window is looked up on the main loop at each event; none yet or none
  // any more drops the event.
  explicit PageEvents(std::function<MainWindow*()> window) : window_(std::move(window)) {}
  void emit(const std::string& event, const std::string& payload_json) override;

 private:
  std::function<MainWindow*()> window_;
};

}  // namespace vantorel::host
