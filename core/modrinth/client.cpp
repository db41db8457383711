/*
 * Builds Modrinth API addresses, sends the requests and turns the JSON replies into Project and
 * Version records. The GET calls share get_json, which chains api_url, send_get and json::parse;
 * the caller then hands the document to the record readers. post_version_files runs the same chain
 * itself, since it needs a method, a header and a body. The first step that fails ends the call
 * with its error, and the base address and the HTTP client both come from the Launcher.
 */
#include "core/modrinth/client.h"

#include <curl/curl.h>

#include <memory>

#include "core/fs/files.h"
#include "core/json/read.h"
#include "core/launcher.h"
#include "core/net/requests.h"
#include "core/net/status_text.h"
#include "core/net/url_segment.h"

namespace launcher_core::modrinth {

namespace {

// Parses the address with libcurl's URL parser and sends nothing. With flags 0, an address that
// has no scheme, or one libcurl does not support, is an error. The unique_ptr frees the handle on
// every return.
Status check_address(const std::string& address) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return fail(ErrorKind::Data, "the address could not be parsed");
  const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0);
  if (code != CURLUE_OK) return fail(ErrorKind::Data, curl_url_strerror(code));
  return {};
}

Result<json::Value> get_json(const Launcher& launcher, std::string_view path, const FormPairs& pairs) {
  LC_TRY_ASSIGN(const std::string address, api_url(launcher, path, pairs));
  LC_TRY_ASSIGN(const HttpResponse response, send_get(launcher.client(), address));
  return json::parse(response.body);
}

}  // namespace

Result<std::string> api_url(const Launcher& launcher, std::string_view path, const FormPairs& pairs) {
  std::string address = launcher.endpoints().modrinth + "/v2/" + std::string(path);
  // The check covers the base and the path; the query is added afterwards, already form-encoded.
  LC_TRY(check_address(address));
  if (!pairs.empty()) address += "?" + form_encode_pairs(pairs);
  return address;
}

// {"a","b"} becomes ["a","b"] with the quotes included; form encoding for the query is left to
// api_url.
std::string json_list(const std::vector<std::string>& values) {
  return compact_json(nlohmann::json(values));
}

Result<std::vector<Project>> get_projects(const Launcher& launcher, const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<Project>{};
  LC_TRY_ASSIGN(const json::Value doc, get_json(launcher, "projects", {{"ids", json_list(ids)}}));
  return json::read_list<Project>(doc, read_project);
}

Result<std::map<std::string, Project, std::less<>>> project_map(const Launcher& launcher,
                                                                const std::vector<std::string>& ids) {
  LC_TRY_ASSIGN(std::vector<Project> projects, get_projects(launcher, ids));
  std::map<std::string, Project, std::less<>> map;
  for (auto& project : projects) {
    // The id is copied first because the project is moved into the map in the same call; moving
    // project.id out as the key would leave the stored project without its id.
    std::string id = project.id;
    map.insert_or_assign(std::move(id), std::move(project));
  }
  return map;
}

Result<std::vector<Version>> get_project_versions(const Launcher& launcher, std::string_view project,
                                                  std::string_view game_version,
                                                  const std::vector<std::string>& loaders) {
  FormPairs pairs{{"game_versions", json_list({std::string(game_version)})}};
  // An empty list leaves the pair out, so the request does not narrow by loader instead of asking
  // for "[]".
  if (!loaders.empty()) pairs.emplace_back("loaders", json_list(loaders));
  // Encoding keeps an id with a slash in it a single path segment.
  const std::string path = "project/" + percent_encode_segment(project) + "/version";
  LC_TRY_ASSIGN(const json::Value doc, get_json(launcher, path, pairs));
  return json::read_list<Version>(doc, read_version);
}

Result<Version> get_version(const Launcher& launcher, std::string_view version_id) {
  LC_TRY_ASSIGN(const json::Value doc,
                get_json(launcher, "version/" + percent_encode_segment(version_id), {}));
  return read_version(doc);
}

Result<std::map<std::string, Version, std::less<>>> post_version_files(const Launcher& launcher,
                                                                       std::string_view path,
                                                                       const nlohmann::json& body) {
  LC_TRY_ASSIGN(const std::string address, api_url(launcher, path, {}));
  HttpRequest request;
  request.method = "POST";
  request.url = address;
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = compact_json(body);
  LC_TRY_ASSIGN(const HttpResponse response, launcher.client().perform(request));
  // A 4xx or 5xx reply becomes a Network error before its body could be read as a map of versions.
  if (response.status >= 400 && response.status <= 599) {
    return fail(ErrorKind::Network, status_text(response.status));
  }
  LC_TRY_ASSIGN(const json::Value doc, json::parse(response.body));
  return json::read_text_map<Version>(doc, read_version);
}

}  // namespace launcher_core::modrinth
