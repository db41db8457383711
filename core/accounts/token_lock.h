#pragma once
// One account's tokens are changed by one writer at a time. Microsoft rotates
// the refresh token on every use, so two refreshes running at once would
// leave whichever wrote last, possibly a token that was already replaced.

#include <memory>
#include <stop_token>
#include <string_view>

#include "core/error.h"
#include "core/sync/fifo_mutex.h"

namespace launcher_core {

class TokenLock {
 public:
  TokenLock(std::shared_ptr<FifoMutex> mutex, FifoMutex::Guard guard)
      : mutex_(std::move(mutex)), guard_(std::move(guard)) {}

 private:
  std::shared_ptr<FifoMutex> mutex_;  // outlives the guard
  FifoMutex::Guard guard_;
};

// Waits in arrival order for the account's lock; Cancelled when stopped first.
Result<TokenLock> lock_account_tokens(std::string_view account_id, std::stop_token stop);

}  // namespace launcher_core
