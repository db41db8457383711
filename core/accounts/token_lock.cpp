/*
 * Hands out one FIFO mutex per account id from a shared registry that holds only weak references.
 */
#include "core/accounts/token_lock.h"

#include <map>
#include <mutex>
#include <string>

namespace launcher_core {

Result<TokenLock> lock_account_tokens(std::string_view account_id, std::stop_token stop) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::weak_ptr<FifoMutex>, std::less<>> registry;
  std::shared_ptr<FifoMutex> mutex;
  {
    std::lock_guard lock(registry_mutex);
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = registry[std::string(account_id)];
    mutex = slot.lock();
    if (!mutex) {
      mutex = std::make_shared<FifoMutex>();
      slot = mutex;
    }
  }
  // The wait starts after registry_mutex is released, so a long wait for one account does not hold
  // up callers for others.
  LC_TRY_ASSIGN(FifoMutex::Guard guard, mutex->lock(stop));
  return TokenLock(std::move(mutex), std::move(guard));
}

}  // namespace launcher_core
