/*
 * Gives a test a folder of its own, which lasts as long as its TempDir object, along with helpers
 * to write, read and list files.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/stop_test.h"

namespace vantorel_test {

TempDir::TempDir() {
  // mkdtemp writes the name it chose over the six X's in place, so this has to be a modifiable
  // string and holds the real path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken rights away from the folder, and without them its entries could not be
  // removed. Errors go into ec because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(path_, ec);
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  // A bare file name has no parent folder to create.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that cannot be opened gives an empty text, the same as an empty file, so a test that
// cares must check that the file exists.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::set<std::string> entry_names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::filesystem::path real_fixture(const std::string& relative) {
  const std::filesystem::path path = std::filesystem::path(VANTOREL_REAL_FIXTURES_DIR) / relative;
  // stop_test does not return, so a path given back was there when checked.
  if (!std::filesystem::exists(path)) stop_test("missing real fixture " + path.string());
  return path;
}

}  // namespace vantorel_test
