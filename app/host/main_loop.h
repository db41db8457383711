#pragma once
// The GTK main loop owns the window and the webview; work from other threads
// reaches them only through here.

#include <functional>

namespace vantorel::host {

// Runs the work on the main loop: at once when called there, else queued.
void run_on_main(std::function<void()> work);

// Runs the work on the main loop and waits for it (never call while holding
// something the main loop needs).
void run_on_main_and_wait(std::function<void()> work);

bool on_main_thread();

}  // namespace vantorel::host
