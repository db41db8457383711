#pragma once
// A vault in memory, for tests of the code that keeps tokens. A failure can
// be set for each operation.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/accounts/vault.h"

namespace vantorel_test {

class MemoryVault final : public launcher_core::Vault {
 public:
  launcher_core::Result<std::optional<std::string>> get(std::string_view entry) override;
  launcher_core::Status set(std::string_view entry, std::string_view text) override;
  launcher_core::Status remove(std::string_view entry) override;
  // Fails as remove does.
  launcher_core::Status remove_all() override;

  // Every later call of that operation fails with Vault and this text.
  void fail_get(std::string text);
  void fail_set(std::string text);
  void fail_remove(std::string text);

  std::optional<std::string> entry(const std::string& name) const;
  std::size_t size() const;
  int set_count() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> entries_;
  std::optional<std::string> get_failure_, set_failure_, remove_failure_;
  int set_count_ = 0;
};

}  // namespace vantorel_test
