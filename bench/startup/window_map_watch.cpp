/*
 * Watches for newly shown windows over an X connection of its own, subscribed from construction
 * on, so a window mapped before wait_for_map is called still counts unless forget() drops it
 * first.
 */
#include "bench/startup/window_map_watch.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <stdexcept>

namespace bench {

struct WindowMapWatch::Connection {
  Display* display = nullptr;
};

WindowMapWatch::WindowMapWatch() : connection_(std::make_unique<Connection>()) {
  connection_->display = XOpenDisplay(nullptr);
  if (connection_->display == nullptr) throw std::runtime_error("no display (run under xvfb-run)");
  XSelectInput(connection_->display, DefaultRootWindow(connection_->display), SubstructureNotifyMask);
  XFlush(connection_->display);
}

WindowMapWatch::~WindowMapWatch() {
  XCloseDisplay(connection_->display);
}

void WindowMapWatch::forget() {
  Display* display = connection_->display;
  // The round trip brings every event the server has already generated into the local queue, so
  // the drain below removes those too.
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent stale;
    XNextEvent(display, &stale);
  }
}

bool WindowMapWatch::wait_for_map(std::chrono::milliseconds limit) {
  Display* display = connection_->display;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      // Override-redirect windows, such as menus and tooltips, do not count.
      if (event.type == MapNotify && !event.xmap.override_redirect) return true;
    }
    // Sleeps at most 5 ms, so the limit is checked again even when no event comes.
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&fd, 1, 5);
  }
  return false;
}

}  // namespace bench
