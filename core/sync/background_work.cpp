#include "core/sync/background_work.h"

#include <system_error>

namespace launcher_core {

bool BackgroundWork::start(std::function<void(std::stop_token)> work) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  // Finished pieces are joined here (at once, they have ended), so the list
  // stays as short as the work still running.
  std::erase_if(pieces_, [](const Piece& piece) { return piece.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    pieces_.push_back(Piece{done, std::jthread([work = std::move(work), done](std::stop_token stop) {
                              work(stop);
                              done->store(true);
                            })});
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void BackgroundWork::stop_and_wait() {
  std::vector<Piece> running;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    running.swap(pieces_);
  }
  for (auto& piece : running) piece.thread.request_stop();
  for (auto& piece : running) {
    // The work that drops the last owner ends the set from its own thread;
    // it cannot wait for itself.
    if (piece.thread.get_id() == std::this_thread::get_id()) {
      piece.thread.detach();
    } else if (piece.thread.joinable()) {
      piece.thread.join();
    }
  }
}

}  // namespace launcher_core
