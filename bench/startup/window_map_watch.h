#pragma once
// Sees windows being shown on the display: the screen's root tells of every
// window mapped on it. Kept apart because Xlib's macros clash with common names.

#include <chrono>
#include <memory>

namespace bench {

class WindowMapWatch {
 public:
  // Throws when there is no display.
  WindowMapWatch();
  ~WindowMapWatch();
  WindowMapWatch(const WindowMapWatch&) = delete;
  WindowMapWatch& operator=(const WindowMapWatch&) = delete;

  // Forgets the windows mapped until now.
  void forget();
  // Waits for the next top-level window mapped, up to the limit.
  bool wait_for_map(std::chrono::milliseconds limit);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace bench
