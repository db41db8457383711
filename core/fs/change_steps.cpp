/*
 * Holds the watcher in one atomic pointer; each step loads it once, so the null check and the call
 * see the same value.
 */
#include "core/fs/change_steps.h"

#include <atomic>

namespace launcher_core {

namespace {

std::atomic<ChangeStepWatcher> watcher{nullptr};

}  // namespace

void change_step(std::string_view step) {
  if (const ChangeStepWatcher watching = watcher.load(std::memory_order_acquire)) watching(step);
}

void watch_change_steps(ChangeStepWatcher watching) {
  watcher.store(watching, std::memory_order_release);
}

}  // namespace launcher_core
