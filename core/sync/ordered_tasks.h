#pragma once
// Runs one piece of work per item on a few threads of its own and answers the
// results in the items' order, whatever order they finish in.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/error.h"

namespace launcher_core {

// work(item, stop) → Result<R> for every item, at most `limit` at a time,
// started in item order. The failure of the earliest failing item is the
// answer: items after it are not started, and those before it still finish,
// since one of them may fail earlier in the order. A stopped token gives
// Cancelled and is handed on to the running work.
template <class T, class Work>
auto run_ordered(const std::vector<T>& items, std::size_t limit, Work work, std::stop_token stop)
    -> Result<std::vector<typename std::invoke_result_t<Work&, const T&, std::stop_token>::value_type>> {
  using R = typename std::invoke_result_t<Work&, const T&, std::stop_token>::value_type;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::vector<std::optional<R>> slots(items.size());
  std::mutex mutex;
  std::size_t next = 0;
  std::size_t failed_at = kNone;
  std::optional<LauncherError> failure;

  const auto worker = [&] {
    while (true) {
      std::size_t index;
      {
        std::lock_guard lock(mutex);
        if (stop.stop_requested() || next >= items.size() || next > failed_at) return;
        index = next++;
      }
      auto result = work(items[index], stop);
      std::lock_guard lock(mutex);
      if (result) {
        slots[index].emplace(std::move(*result));
      } else if (failed_at == kNone || index < failed_at) {
        failed_at = index;
        failure.emplace(std::move(result).error());
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    const std::size_t count = std::min(limit == 0 ? 1 : limit, items.size());
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(worker);
  }
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
  if (failure) return fail(std::move(*failure));
  std::vector<R> out;
  out.reserve(items.size());
  for (auto& slot : slots) out.push_back(std::move(*slot));
  return out;
}

}  // namespace launcher_core
