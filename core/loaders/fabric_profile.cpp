/*
 * Fetches a loader's profile document, parses it and turns its libraries into downloadable
 * entries. Parsing is kept apart from the network, so parse_remote_profile works on text alone.
 * Each library is then resolved in its own task, which may ask the repository for a missing
 * digest, and one failed step fails the whole profile.
 */
#include "core/loaders/fabric_profile.h"

#include <fmt/format.h>

#include "core/json/read.h"
#include "core/loaders/loader_urls.h"
#include "core/loaders/maven.h"
#include "core/net/requests.h"
#include "core/sync/ordered_tasks.h"

namespace launcher_core {

namespace {

using json::ObjectReader;

Result<RemoteLibrary> read_remote_library(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct RemoteLibrary"));
  RemoteLibrary out;
  LC_TRY_ASSIGN(out.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(out.url, r.required<std::string>("url", json::read_string));
  // Digest and size may both be absent: resolve_library looks up a missing digest, while a missing
  // size stays unset in the artifact.
  LC_TRY_ASSIGN(out.sha1, r.optional<std::string>("sha1", json::read_string));
  LC_TRY_ASSIGN(out.size, r.optional<std::uint64_t>("size", json::read_u64));
  return out;
}

// Joins the repository base and the Maven path into the address. For "org.demo:lib:1.0" the
// standard layout gives org/demo/lib/1.0/lib-1.0.jar, placed after the base with a single slash.
Result<minecraft::Library> resolve_library(const Launcher& launcher, const RemoteLibrary& remote,
                                           std::stop_token stop) {
  LC_TRY_ASSIGN(const std::string path, maven_path(remote.name));
  const std::string address = fmt::format("{}/{}", without_trailing_slashes(remote.url), path);
  std::string digest;
  if (remote.sha1) {
    digest = *remote.sha1;
  } else {
    // Only the look-up goes through route(); the artifact below keeps the unrouted address, so a
    // stored profile does not depend on the endpoints in use today.
    LC_TRY_ASSIGN(digest, get_sha1(launcher.client(), launcher.endpoints().route(address), stop));
  }
  minecraft::Library library;
  library.name = remote.name;
  library.downloads.artifact = minecraft::Artifact{path, std::move(digest), remote.size, address};
  return library;
}

}  // namespace

// Returns a view into the argument, so the caller's text must outlive it. "repo//" becomes "repo",
// and a base made of slashes alone becomes empty.
std::string_view without_trailing_slashes(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return base;
}

Result<RemoteProfile> parse_remote_profile(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct RemoteProfile"));
  RemoteProfile out;
  LC_TRY_ASSIGN(out.main_class, r.required<std::string>("mainClass", json::read_string));
  LC_TRY_ASSIGN(out.arguments,
                r.or_default<minecraft::Arguments>("arguments", minecraft::read_arguments, {}));
  LC_TRY_ASSIGN(out.libraries, r.required<std::vector<RemoteLibrary>>(
                                   "libraries", json::list_of<RemoteLibrary>(read_remote_library)));
  return out;
}

Result<Profile> fabric_loader_profile(const Launcher& launcher, std::string_view base,
                                      std::string_view minecraft, std::string_view loader_version,
                                      std::stop_token stop) {
  LC_TRY_ASSIGN(
      const std::string url,
      loader_meta_url(base, {std::string(minecraft), std::string(loader_version), "profile", "json"}));
  LC_TRY_ASSIGN(const HttpResponse response, send_get(launcher.client(), url, stop));
  LC_TRY_ASSIGN(RemoteProfile remote, parse_remote_profile(response.body));
  LC_TRY_ASSIGN(std::vector<minecraft::Library> libraries,
                run_ordered(
                    remote.libraries, kLibraryLookups,
                    [&](const RemoteLibrary& library, std::stop_token task_stop) {
                      // Uses the stop token given to the task, not the outer one, which goes to
                      // run_ordered itself.
                      return resolve_library(launcher, library, task_stop);
                    },
                    stop));
  Profile profile;
  profile.main_class = std::move(remote.main_class);
  profile.arguments = std::move(remote.arguments);
  profile.libraries = std::move(libraries);
  return profile;
}

}  // namespace launcher_core
