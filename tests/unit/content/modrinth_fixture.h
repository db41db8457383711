#pragma once
// Replies of a scripted Modrinth repository, as JSON texts.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vantorel_test {

struct FakeFile {
  std::string filename;
  std::string sha1;
  std::string url;
  bool primary = true;
  std::uint64_t size = 0;
};

struct FakeDependency {
  std::string project;  // empty: none
  std::string version;  // empty: none
  std::string type = "required";
};

nlohmann::json project_json(const std::string& id, const std::string& title, const std::string& type = "mod",
                            const std::string& icon = "");
nlohmann::json version_json(const std::string& id, const std::string& project, const std::string& number,
                            const std::string& type, const std::vector<FakeFile>& files,
                            const std::vector<FakeDependency>& deps = {});

}  // namespace vantorel_test

#include "core/modrinth/records.h"
#include "tests/support/fixture_server.h"

namespace vantorel_test {

// A scripted repository on a fixture server: projects, their versions
// (newest first) and the files they point at.
class FakeRepository {
 public:
  explicit FakeRepository(FixtureServer& server) : server_(server) {}

  // Versions added from here on name their files on the repository's real
  // file host, as the real answers do; the launcher's address table must
  // bring such addresses to the server.
  bool files_on_real_host = false;

  void add_project(const std::string& id, const std::string& title, const std::string& type = "mod");
  // A version with one primary file served by the server; answers the file's sha1.
  std::string add_version(const std::string& project, const std::string& id, const std::string& number,
                          const std::string& type, const std::string& filename, const std::string& bytes,
                          const std::vector<FakeDependency>& deps = {});
  // Registers every route; call after the last add.
  void serve();

  // Files live under their version, so two versions may share a file name.
  static std::string file_path(const std::string& version, const std::string& filename) {
    return "/files/" + version + "/" + filename;
  }
  std::string file_url(const std::string& version, const std::string& filename) const {
    return server_.url(file_path(version, filename));
  }
  nlohmann::json version(const std::string& id) const { return versions_.at(id); }
  // The version as the client reads it.
  launcher_core::modrinth::Version record(const std::string& id) const;

 private:
  FixtureServer& server_;
  std::map<std::string, nlohmann::json> projects_;
  std::map<std::string, std::vector<std::string>> project_versions_;
  std::map<std::string, nlohmann::json> versions_;
  std::map<std::string, std::string> files_;
};

}  // namespace vantorel_test
