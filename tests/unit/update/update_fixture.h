#pragma once
// A data folder whose update feed is a fixture server, signed with a key
// made for the test, and the setup the update commands take.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/update_commands.h"
#include "core/net/digest.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/update/test_signer.h"

namespace vantorel_test {

inline constexpr const char* kFeedPath = "/updates/latest-linux.json";
inline constexpr const char* kFilePath = "/files/Vantorel.AppImage";

inline std::string sha256_of(const std::string& bytes) {
  auto hasher = launcher_core::hasher_for_hex(64);
  hasher->update(bytes);
  return hasher->finish_hex();
}

// The start of an AppImage file (ELF, with the type 2 mark at offset 8), then the text.
inline std::string app_image_bytes(const std::string& text) {
  return std::string(
             "\x7f"
             "ELF\x02\x01\x01\x00"
             "AI\x02",
             11) +
         text;
}

class UpdateFixture : public ::testing::Test {
 protected:
  std::string url(const std::string& path) const { return server_.url(path); }

  // The payload of an update of the served file, with the given version.
  nlohmann::ordered_json update_of(const std::string& version) const {
    return {
        {"version", version}, {"url", url(kFilePath)}, {"sha256", sha256_of(file_)}, {"size", file_.size()}};
  }
  void offer_payload(const std::string& payload) {
    server_.on(kFeedPath, Answer::json(signer_.feed(payload)));
  }
  void offer(const nlohmann::ordered_json& update) { offer_payload(update.dump()); }

  vantorel::commands::UpdateSetup setup() {
    vantorel::commands::UpdateSetup s;
    s.public_key = signer_.public_key_base64();
    s.app_image = {app_image_, app_dir_, executable_};
    s.relaunch = [this](const std::filesystem::path& path) -> launcher_core::Status {
      relaunched_.push_back(path);
      return {};
    };
    return s;
  }

  std::string error_json(const vantorel::commands::BodyResult& r) const {
    return r ? std::string("a value: ") + r->dump() : launcher_core::error_to_json(r.error()).dump();
  }

  TempDir dir_;
  FixtureServer server_;
  TestSigner signer_;
  launcher_core::Launcher launcher_ = launcher_at(dir_ / "data", server_);
  std::string file_ = "#!/bin/sh\necho new version\n";
  // $APPIMAGE, $APPDIR where the image is mounted, and the program run from there.
  std::optional<std::filesystem::path> app_image_;
  std::optional<std::filesystem::path> app_dir_ = dir_ / "mount";
  std::filesystem::path executable_ = dir_ / "mount/usr/bin/vantorel";
  std::vector<std::filesystem::path> relaunched_;
};

}  // namespace vantorel_test
