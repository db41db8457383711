#pragma once
// An instance in a fresh data folder, with helpers to lay out its content
// files, build ZIP archives and read its content.json.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/content/content_store.h"
#include "core/launcher.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace vantorel_test {

// name -> bytes of each entry.
using ZipEntries = std::map<std::string, std::string>;

// Writes a ZIP archive, creating its folders.
void write_zip(const std::filesystem::path& path, const ZipEntries& entries);
// A PNG of the given size (solid colour).
std::string png_bytes(int width, int height);
// The SHA-1 of bytes as lower-case hexadecimal.
std::string sha1_hex(const std::string& bytes);

class ContentFixture {
 public:
  // Instance "inst" on the given game version and loader word; with a
  // server every service points at it.
  explicit ContentFixture(const std::string& minecraft = "1.20.1", const std::string& loader = "fabric",
                          const FixtureServer* server = nullptr);

  const launcher_core::Launcher& launcher() const { return *launcher_; }
  const std::filesystem::path& data() const { return dir_.path(); }
  std::filesystem::path game() const { return dir_.path() / "instances/inst/minecraft"; }
  std::filesystem::path file(const std::string& relative) const { return game() / relative; }

  // Writes a content file under the game folder.
  void put(const std::string& relative, const std::string& bytes) const;
  ContentFixture(const ContentFixture&) = delete;
  ContentFixture& operator=(const ContentFixture&) = delete;
  ~ContentFixture();

  // Links the instance to a cloud library instance (Managed).
  void make_managed() const;
  // Starts a child named "java" and records it as the instance's game (Running).
  void make_running();
  void write_store(const launcher_core::ContentStore& store) const;
  launcher_core::ContentStore store() const;
  std::string instance_json() const;

 private:
  TempDir dir_;
  std::optional<launcher_core::Launcher> launcher_;
  int game_pid_ = 0;
  std::string minecraft_;
  std::string loader_;
};

// A store entry with only a digest and a size.
launcher_core::Known known(const std::string& sha1, std::uint64_t size);
// A Modrinth source.
launcher_core::Source source(const std::string& project, const std::string& title,
                             const std::string& channel = "release");

}  // namespace vantorel_test
