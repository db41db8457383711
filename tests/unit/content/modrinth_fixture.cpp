/*
 * Builds Modrinth-shaped JSON and serves it from a fixture server. The two free functions make
 * single project and version objects; the repository stores them by id, keeps each project's
 * version ids in a separate list, and holds file bytes by path. Adding only fills these maps, and
 * serve() then turns them into routes. Version and file routes are fixed at that moment, so they
 * must be added before it.
 */
#include "tests/unit/content/modrinth_fixture.h"

namespace vantorel_test {

nlohmann::json project_json(const std::string& id, const std::string& title, const std::string& type,
                            const std::string& icon) {
  nlohmann::json p = {{"id", id}, {"title", title}, {"project_type", type}, {"slug", id}};
  // An empty icon becomes an explicit null, so the key is present either way.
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
    // The sha512 is a fixed filler; only the sha1 comes from the caller.
    v["files"].push_back({{"hashes", {{"sha1", f.sha1}, {"sha512", "x"}}},
                          {"url", f.url},
                          {"filename", f.filename},
                          {"primary", f.primary},
                          {"size", f.size}});
  }
  v["dependencies"] = nlohmann::json::array();
  for (const auto& d : deps) {
    nlohmann::json dep = {{"dependency_type", d.type}};
    // An empty project or version id is written as null rather than as an empty text, so a reader
    // sees no id at all.
    dep["project_id"] = d.project.empty() ? nlohmann::json(nullptr) : nlohmann::json(d.project);
    dep["version_id"] = d.version.empty() ? nlohmann::json(nullptr) : nlohmann::json(d.version);
    v["dependencies"].push_back(dep);
  }
  return v;
}

}  // namespace vantorel_test

#include <gtest/gtest.h>

#include "core/json/json_value.h"
#include "core/net/form_encoding.h"
#include "tests/unit/content/content_fixture.h"

namespace vantorel_test {

void FakeRepository::add_project(const std::string& id, const std::string& title, const std::string& type) {
  projects_[id] = project_json(id, title, type, "https://cdn/" + id + ".png");
  // Indexing creates an empty list if there is none yet, so serve() also registers a versions
  // route for a project without versions, answering [].
  project_versions_[id];
}

std::string FakeRepository::add_version(const std::string& project, const std::string& id,
                                        const std::string& number, const std::string& type,
                                        const std::string& filename, const std::string& bytes,
                                        const std::vector<FakeDependency>& deps) {
  const std::string sha1 = sha1_hex(bytes);
  // Both forms of the address end in the same path and differ only in the host, so the bytes
  // stored below suit either. The size and sha1 come from those bytes and therefore match what is
  // served.
  versions_[id] = version_json(id, project, number, type,
                               {{filename, sha1, files_on_real_host ? "https://cdn.modrinth.com" + file_path(id, filename) : file_url(id, filename), true, bytes.size()}}, deps);
  // Ids are appended, so the order of the calls is the order of the reply: add the newest version
  // first.
  project_versions_[project].push_back(id);
  files_[file_path(id, filename)] = bytes;
  return sha1;
}

// Takes the same parse and read_version route as a reply would, so tests compare against what the
// client really produces. An unknown id makes at() throw.
launcher_core::modrinth::Version FakeRepository::record(const std::string& id) const {
  auto value = launcher_core::json::parse(versions_.at(id).dump());
  EXPECT_TRUE(value);
  auto version = launcher_core::modrinth::read_version(*value);
  EXPECT_TRUE(version);
  return *version;
}

void FakeRepository::serve() {
  // The handler keeps this pointer and looks up projects_ on each request, so the repository must
  // outlive the server's use of it.
  server_.handle("/v2/projects", [this](const LoggedRequest& request) {
    const std::string query = launcher_core::form_decode(request.query);
    // A query such as ids=%5B%22A%22%5D decodes to ids=["A"], and the part after the first equals
    // sign is the JSON list.
    const auto ids = nlohmann::json::parse(query.substr(query.find('=') + 1));
    nlohmann::json out = nlohmann::json::array();
    for (const auto& id : ids) {
      const auto found = projects_.find(id.get<std::string>());
      // Unknown ids are skipped without an error, so the reply can be shorter than the request.
      // Known ones come in the order asked for, repeated if asked for twice.
      if (found != projects_.end()) out.push_back(found->second);
    }
    return Answer::json(out.dump());
  });
  for (const auto& [project, ids] : project_versions_) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& id : ids) list.push_back(versions_.at(id));
    server_.on("/v2/project/" + project + "/version", Answer::json(list.dump()));
  }
  for (const auto& [id, version] : versions_) server_.on("/v2/version/" + id, Answer::json(version.dump()));
  for (const auto& [path, bytes] : files_) server_.on(path, Answer::ok(bytes));
}

}  // namespace vantorel_test
