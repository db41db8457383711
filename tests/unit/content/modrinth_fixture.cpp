#include "tests/unit/content/modrinth_fixture.h"

namespace vantorel_test {

nlohmann::json project_json(const std::string& id, const std::string& title, const std::string& type,
                            const std::string& icon) {
  nlohmann::json p = {{"id", id}, {"title", title}, {"project_type", type}, {"slug", id}};
  p["icon_url"] = icon.empty() ? nlohmann::json(nullptr) : nlohmann::json(icon);
  return p;
}

nlohmann::json version_json(const std::string& id, const std::string& project, const std::string& number,
                            const std::string& type, const std::vector<FakeFile>& files,
                            const std::vector<FakeDependency>& deps) {
  nlohmann::json v = {{"id", id},
                      {"project_id", project},
                      {"version_number", number},
                      {"version_type", type},
                      {"date_published", "2024-01-01T00:00:00Z"},
                      {"changelog", "Changes of " + number}};
  v["files"] = nlohmann::json::array();
  for (const auto& f : files) {
    v["files"].push_back({{"hashes", {{"sha1", f.sha1}, {"sha512", "x"}}},
                          {"url", f.url},
                          {"filename", f.filename},
                          {"primary", f.primary},
                          {"size", f.size}});
  }
  v["dependencies"] = nlohmann::json::array();
  for (const auto& d : deps) {
    nlohmann::json dep = {{"dependency_type", d.type}};
    dep["project_id"] = d.project.empty() ? nlohmann::json(nullptr) : nlohmann::json(d.project);
    dep["version_id"] = d.version.empty() ? nlohmann::json(nullptr) : nlohmann::json(d.version);
    v["dependencies"].push_back(dep);
  }
  return v;
}

}  // namespace vantorel_test
