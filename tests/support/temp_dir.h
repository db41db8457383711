#pragma once
// A fresh folder for one test, removed afterwards.

#include <filesystem>
#include <set>
#include <string>

namespace vantorel_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes a whole file, creating its folders.
void write_text(const std::filesystem::path& path, const std::string& text);
std::string read_text(const std::filesystem::path& path);
// The names of the folder's entries, links not followed.
std::set<std::string> entry_names(const std::filesystem::path& folder);
// A file of the real documents kept under tests/fixtures/real ("" gives the
// folder itself). A missing one stops the test with a failure naming its path.
std::filesystem::path real_fixture(const std::string& relative);

}  // namespace vantorel_test
