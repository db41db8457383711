#pragma once
// Replies of a scripted Modrinth repository, as JSON texts.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
