/*
 * Builds the inputs of the modpack tests: zip archives from a list of entries, SQLite files from
 * SQL text, and the texts of stored fixtures. The two writers create the parent folders
 * themselves. They report trouble through gtest's ASSERT macros, which return from the helper but
 * do not stop the calling test.
 */
#include "tests/unit/modpacks/pack_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

void write_pack(const std::filesystem::path& path, const PackEntries& entries) {
  std::filesystem::create_directories(path.parent_path());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << error;
  for (const auto& [name, bytes] : entries) {
    if (name.ends_with('/')) {
      ASSERT_GE(zip_dir_add(archive, name.substr(0, name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    // A copy the archive owns and frees once it is written.
    void* copy = std::malloc(bytes.size() + 1);
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0) << name;
  }
  // libzip reads the sources and writes the archive on closing, so write errors show up here and
  // not at the adds.
  ASSERT_EQ(zip_close(archive), 0);
}

void write_database(const std::filesystem::path& path, const std::string& sql) {
  std::filesystem::create_directories(path.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // The text is copied before SQLite's buffer is freed, and the database is closed before the
  // assert, which may return early.
  const std::string text = message != nullptr ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

std::string real_text(const std::string& relative) {
  return read_text(real_fixture(relative));
}

}  // namespace vantorel_test
