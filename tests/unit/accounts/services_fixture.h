#pragma once
// One fixture server standing in for Microsoft's token endpoint, Xbox Live,
// XSTS and the game services, with a launcher pointed at it and an in-memory
// vault. Every route answers as a working account would until a test changes it.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/accounts/account_services.h"
#include "core/launcher.h"
#include "tests/support/fixture_server.h"
#include "tests/support/memory_vault.h"
#include "tests/support/temp_dir.h"

namespace vantorel_test {

inline constexpr const char* kTestClientId = "01234567-89ab-cdef-0123-456789abcdef";
inline constexpr const char* kTokenPath = "/consumers/oauth2/v2.0/token";
inline constexpr const char* kUserPath = "/user/authenticate";
inline constexpr const char* kXstsPath = "/xsts/authorize";
inline constexpr const char* kGameLoginPath = "/authentication/login_with_xbox";
inline constexpr const char* kProfilePath = "/minecraft/profile";

// The profile id the default answers belong to, and the default profile.
inline constexpr const char* kProfileId = "4c7b0e3a9f2d4b6e8a1c5d7f9b3e2a10";
inline constexpr const char* kProfileJson =
    R"({"id":"4c7b0e3a9f2d4b6e8a1c5d7f9b3e2a10","name":"Steve","skins":[{"id":"s1","state":"ACTIVE",)"
    R"("url":"http://textures.minecraft.net/texture/abc"}],"capes":[]})";

class ServicesFixture {
 public:
  ServicesFixture();

  const launcher_core::Launcher& launcher() const { return *launcher_; }
  launcher_core::AccountServices services();
  const std::filesystem::path& data_dir() const { return dir_.path(); }

  // The default answers: Microsoft's tokens, the two Xbox tokens, the game
  // token (lifetime 86400 s) and a profile.
  void answer_tokens(const std::string& access, const std::string& refresh);
  void answer_profile(const nlohmann::json& profile);
  void answer_game_token(const std::string& token, std::uint64_t lifetime);

  // The request bodies the server received for a path, in order.
  std::vector<std::string> bodies(const std::string& path) const;
  // The form pairs of the n-th token request.
  std::vector<std::pair<std::string, std::string>> token_form(std::size_t n = 0) const;

  FixtureServer server;
  std::shared_ptr<MemoryVault> vault = std::make_shared<MemoryVault>();
  std::atomic<std::uint64_t> now{1'700'000'000};
  std::string client_id = kTestClientId;

 private:
  TempDir dir_;
  std::optional<launcher_core::Launcher> launcher_;
};

// A JSON answer with another status than 200.
Answer json_with_status(int status, std::string body);

// Compares token texts without printing them.
::testing::AssertionResult same_token(const std::string& actual, const std::string& expected);

}  // namespace vantorel_test
