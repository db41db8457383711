/*
 * Carries work from other threads onto GLib's default main context, optionally blocking the caller
 * until it has run.
 */
#include "app/host/main_loop.h"

#include <glib.h>

#include <future>

namespace vantorel::host {

namespace {
gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}
// GLib calls this once the source is done, which frees the copy made in run_on_main.
void destroy(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}
}  // namespace

void run_on_main(std::function<void()> work) {
  g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, run_once,
                             new std::function<void()>(std::move(work)), destroy);
}

void run_on_main_and_wait(std::function<void()> work) {
  // Waiting here would block the very loop that has to run the work.
  if (on_main_thread()) {
    work();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  run_on_main([&] {
    work();
    done.set_value();
  });
  finished.wait();
}

bool on_main_thread() {
  return g_main_context_is_owner(g_main_context_default());
}

}  // namespace vantorel::host
