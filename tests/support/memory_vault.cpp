/*
 * Keeps the entries in a map, with one mutex guarding the map, the failure texts and the write
 * count, so the test and the code under test may use it from different threads. Each vault
 * operation looks at its set failure before it touches the map, so a failed call leaves the
 * entries as they were.
 */
#include "tests/support/memory_vault.h"

namespace vantorel_test {

using launcher_core::ErrorKind;
using launcher_core::fail;

launcher_core::Result<std::optional<std::string>> MemoryVault::get(std::string_view entry) {
  std::lock_guard lock(mutex_);
  if (get_failure_) return fail(ErrorKind::Vault, *get_failure_);
  auto it = entries_.find(entry);
  // An absent entry is a success that holds no text, which callers can tell from a failed read.
  if (it == entries_.end()) return std::optional<std::string>{};
  return std::optional<std::string>(it->second);
}

launcher_core::Status MemoryVault::set(std::string_view entry, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (set_failure_) return fail(ErrorKind::Vault, *set_failure_);
  entries_.insert_or_assign(std::string(entry), std::string(text));
  // Counts successful writes only; writing the same text again counts too.
  ++set_count_;
  return {};
}

launcher_core::Status MemoryVault::remove(std::string_view entry) {
  std::lock_guard lock(mutex_);
  if (remove_failure_) return fail(ErrorKind::Vault, *remove_failure_);
  // Removing an entry that is not there succeeds as well.
  if (auto it = entries_.find(entry); it != entries_.end()) entries_.erase(it);
  return {};
}

launcher_core::Status MemoryVault::remove_all() {
  std::lock_guard lock(mutex_);
  if (remove_failure_) return fail(ErrorKind::Vault, *remove_failure_);
  entries_.clear();
  return {};
}

// The failure lasts as long as the object, since no method clears it; another call only changes
// the text.
void MemoryVault::fail_get(std::string text) {
  std::lock_guard lock(mutex_);
  get_failure_ = std::move(text);
}
void MemoryVault::fail_set(std::string text) {
  std::lock_guard lock(mutex_);
  set_failure_ = std::move(text);
}
void MemoryVault::fail_remove(std::string text) {
  std::lock_guard lock(mutex_);
  remove_failure_ = std::move(text);
}

// Ignores a failure set for get, so a test can see what is stored even while reads are made to
// fail.
std::optional<std::string> MemoryVault::entry(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::size_t MemoryVault::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

int MemoryVault::set_count() const {
  std::lock_guard lock(mutex_);
  return set_count_;
}

}  // namespace vantorel_test
