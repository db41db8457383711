/*
 * Works out which game versions can be chosen and which loaders go with each. list_game_versions
 * fetches the manifest on one thread while loader_support asks the four loaders on threads of
 * their own; game_version_list then joins both results without any request. A loader whose request
 * fails is missing from every version's loaders, while a failed manifest fails the whole call. The
 * tasks hold `launcher` and `stop` by reference, so their futures must be awaited before the
 * starting function returns.
 */
#include "core/install/game_versions.h"

#include <future>

#include "core/loaders/loader_urls.h"
#include "core/loaders/loader_versions.h"
#include "core/loaders/neoforge_version.h"
#include "core/net/requests.h"

namespace launcher_core::install {

namespace {

using Versions = std::vector<std::string>;

// Several loader versions can share one game version, so the list may hold duplicates; they vanish
// when as_set makes a set of it.
Result<Versions> forge_game_versions(const Launcher& launcher, std::stop_token stop) {
  LC_TRY_ASSIGN(const auto pairs, forge_maven_versions(launcher, stop));
  Versions out;
  for (const auto& pair : pairs) out.push_back(pair.minecraft);
  return out;
}

// NeoForge serves 1.20.1 from a separate artifact the versions API does not
// list, so that version is always supported while the API answers.
Result<Versions> neoforge_game_versions(const Launcher& launcher, std::stop_token stop) {
  LC_TRY_ASSIGN(const MavenVersions answer,
                get_maven_versions(launcher.client(),
                                   neoforge_versions_base(launcher.endpoints()) + "/neoforge", stop));
  Versions out;
  for (const auto& version : answer.versions) {
    // A version that maps to no game version is skipped rather than failing the list.
    if (auto game = neoforge_minecraft_version(version)) out.push_back(std::move(*game));
  }
  out.push_back("1.20.1");
  return out;
}

template <class F>
std::future<Result<Versions>> start(F fetch) {
  // The explicit async policy matters: with the default one the library may put the work off until
  // get(), and the requests would then run one after another.
  return std::async(std::launch::async, std::move(fetch));
}

std::unordered_set<std::string> as_set(std::future<Result<Versions>>& pending) {
  auto versions = pending.get();
  // The error ends here, which is what lets one loader's failure leave the other three lists
  // usable.
  if (!versions) return {};
  return {std::make_move_iterator(versions->begin()), std::make_move_iterator(versions->end())};
}

}  // namespace

LoaderSupport loader_support(const Launcher& launcher, std::stop_token stop) {
  auto fabric =
      start([&] { return fabric_game_versions(launcher, fabric_meta_base(launcher.endpoints()), stop); });
  auto quilt =
      start([&] { return fabric_game_versions(launcher, quilt_meta_base(launcher.endpoints()), stop); });
  auto forge = start([&] { return forge_game_versions(launcher, stop); });
  auto neoforge = start([&] { return neoforge_game_versions(launcher, stop); });
  LoaderSupport support;
  support["fabric"] = as_set(fabric);
  support["forge"] = as_set(forge);
  support["neoforge"] = as_set(neoforge);
  support["quilt"] = as_set(quilt);
  return support;
}

std::vector<GameVersion> game_version_list(const minecraft::Manifest& manifest,
                                           const LoaderSupport& support) {
  std::vector<GameVersion> out;
  for (const auto& entry : manifest.versions) {
    if (entry.type != "release" && entry.type != "snapshot") continue;
    GameVersion version{entry.id, entry.type == "release", {}};
    // The map iterates in name order, and that alone gives `loaders` its order: an id found in the
    // quilt and fabric sets gets "fabric", then "quilt".
    for (const auto& [name, versions] : support) {
      if (versions.contains(entry.id)) version.loaders.push_back(name);
    }
    out.push_back(std::move(version));
  }
  return out;
}

Result<std::vector<GameVersion>> list_game_versions(const Launcher& launcher, std::stop_token stop) {
  auto manifest =
      std::async(std::launch::async, [&] { return minecraft::load_version_manifest(launcher, stop); });
  const LoaderSupport support = loader_support(launcher, stop);
  LC_TRY_ASSIGN(const minecraft::Manifest loaded, manifest.get());
  return game_version_list(loaded, support);
}

nlohmann::ordered_json game_version_to_json(const GameVersion& version) {
  return {{"id", version.id}, {"release", version.release}, {"loaders", version.loaders}};
}

}  // namespace launcher_core::install
