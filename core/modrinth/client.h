#pragma once
// Every conversation with the Modrinth API v2: the address builder, the three
// GETs (with the program's retry rule) and the one hash look-up POST (sent
// once). Nothing is stored or cached here.

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/modrinth/records.h"
#include "core/net/form_encoding.h"

namespace launcher_core {
class Launcher;
}

namespace launcher_core::modrinth {

// "<modrinth base>/v2/<path>" with the pairs form-encoded as its query (no
// "?" without pairs). Data when the result is not a valid address. Callers
// percent-encode the ids they put into the path.
Result<std::string> api_url(const Launcher& launcher, std::string_view path, const FormPairs& pairs);

// A list as the query value the API expects: compact JSON strings.
std::string json_list(const std::vector<std::string>& values);

// The projects the repository knows, in its order; no request for no ids.
Result<std::vector<Project>> get_projects(const Launcher& launcher, const std::vector<std::string>& ids);
// Keyed by id; a repeated id keeps the later project.
Result<std::map<std::string, Project, std::less<>>> project_map(const Launcher& launcher,
                                                                const std::vector<std::string>& ids);
// The versions of a project for one game version (and the loaders, when
// there are any), newest first.
Result<std::vector<Version>> get_project_versions(const Launcher& launcher, std::string_view project,
                                                  std::string_view game_version,
                                                  const std::vector<std::string>& loaders);
Result<Version> get_version(const Launcher& launcher, std::string_view version_id);
// POST of a JSON body (keys written in byte order) to "version_files" or
// "version_files/update": hash -> version.
Result<std::map<std::string, Version, std::less<>>> post_version_files(const Launcher& launcher,
                                                                       std::string_view path,
                                                                       const nlohmann::json& body);

}  // namespace launcher_core::modrinth
