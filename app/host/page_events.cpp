/*
 * Copies the window lookup and both strings into a main-loop task, so the task needs neither
 * caller nor PageEvents.
 */
#include "app/host/page_events.h"

#include "app/host/main_loop.h"
#include "app/host/main_window.h"

namespace vantorel::host {

void PageEvents::emit(const std::string& event, const std::string& payload_json) {
  run_on_main([window = window_, event, payload_json] {
    if (MainWindow* main = window(); main != nullptr) main->emit(event, payload_json);
  });
}

}  // namespace vantorel::host
