/*
 * Gets the list of game versions from a cache file or the vendor. load_version_manifest tries a
 * fresh cache copy without locking, then takes a process-wide lock, looks at the cache again and
 * only then fetches. The cache file is the shared state: its modification time gives the age of
 * the copy, and an old copy still serves when the fetch fails. Since parse_manifest reads both the
 * vendor's document and the cache, what manifest_to_json writes must stay readable by it.
 */
#include "core/minecraft/manifest.h"

#include <sys/stat.h>

#include <optional>

#include "core/fs/files.h"
#include "core/json/read.h"
#include "core/net/requests.h"
#include "core/sync/fifo_mutex.h"

namespace launcher_core::minecraft {

namespace {

namespace chrono = std::chrono;
using json::ObjectReader;

constexpr std::string_view kManifestUrlPath = "/mc/game/version_manifest_v2.json";

Result<Latest> read_latest(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Latest"));
  Latest out;
  LC_TRY_ASSIGN(out.release, r.required<std::string>("release", json::read_string));
  LC_TRY_ASSIGN(out.snapshot, r.required<std::string>("snapshot", json::read_string));
  return out;
}

Result<VersionEntry> read_entry(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct VersionEntry"));
  VersionEntry out;
  LC_TRY_ASSIGN(out.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(out.type, r.required<std::string>("type", json::read_string));
  LC_TRY_ASSIGN(out.url, r.required<std::string>("url", json::read_string));
  LC_TRY_ASSIGN(out.sha1, r.required<std::string>("sha1", json::read_string));
  return out;
}

// Fresh implies that a manifest is present, which lets callers dereference it after testing the
// flag alone. A manifest without the flag is the fallback for a failed fetch.
struct CachedCopy {
  std::optional<Manifest> manifest;
  bool fresh = false;
};

// Any failure to read the cache only means there is no copy to use.
CachedCopy read_cache(const std::filesystem::path& path, chrono::system_clock::time_point now) {
  CachedCopy out;
  auto text = read_file(path);
  if (!text) return out;
  auto parsed = parse_manifest(*text);
  if (!parsed) return out;
  // Set before the age is known, so a copy whose age cannot be read is still usable as a fallback.
  out.manifest = std::move(*parsed);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return out;
  const auto since_epoch = chrono::seconds(st.st_mtim.tv_sec) + chrono::nanoseconds(st.st_mtim.tv_nsec);
  const chrono::system_clock::time_point modified(
      chrono::duration_cast<chrono::system_clock::duration>(since_epoch));
  // A time in the future, for example after the clock was set back, would give a negative age and
  // pass as fresh until the clock caught up.
  if (modified > now) return out;
  // The age is cut to whole seconds: 1799.9 seconds counts as 1799 and is fresh, 1800 is not.
  out.fresh = chrono::duration_cast<chrono::seconds>(now - modified).count() < kManifestFreshSeconds;
  return out;
}

Result<Manifest> fetch_manifest(const Launcher& launcher, std::stop_token stop) {
  const std::string url = launcher.endpoints().vendor_meta + std::string(kManifestUrlPath);
  LC_TRY_ASSIGN(const HttpResponse response, send_get(launcher.client(), url, stop));
  return parse_manifest(response.body);
}

// One fetch-and-save at a time in the process: a second caller waits and then
// finds the copy the first one saved.
FifoMutex& fetch_lock() {
  static FifoMutex lock;
  return lock;
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct Manifest"));
  Manifest out;
  LC_TRY_ASSIGN(out.latest, r.required<Latest>("latest", read_latest));
  LC_TRY_ASSIGN(out.versions, r.required<std::vector<VersionEntry>>("versions", [](const json::Value& v) {
    return json::read_list<VersionEntry>(v, read_entry);
  }));
  return out;
}

// Writes just the fields that parse_manifest requires; anything else in the vendor's document is
// dropped. A field made required there has to be added here too, or every saved copy would fail to
// parse.
nlohmann::ordered_json manifest_to_json(const Manifest& manifest) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["latest"] = nlohmann::ordered_json::object();
  out["latest"]["release"] = manifest.latest.release;
  out["latest"]["snapshot"] = manifest.latest.snapshot;
  out["versions"] = nlohmann::ordered_json::array();
  for (const auto& entry : manifest.versions) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["id"] = entry.id;
    item["type"] = entry.type;
    item["url"] = entry.url;
    item["sha1"] = entry.sha1;
    out["versions"].push_back(std::move(item));
  }
  return out;
}

std::filesystem::path manifest_cache_path(const std::filesystem::path& data_dir) {
  return data_dir / "cache" / "versions.json";
}

Result<Manifest> load_version_manifest(const Launcher& launcher, std::stop_token stop,
                                       const WallClock& clock) {
  // An empty clock means the system clock. The time is taken anew for each cache read, because the
  // wait for the lock may be long.
  const auto now = [&clock] { return clock ? clock() : chrono::system_clock::now(); };
  const std::filesystem::path cache = manifest_cache_path(launcher.data_dir());
  CachedCopy cached = read_cache(cache, now());
  if (cached.fresh) return std::move(*cached.manifest);

  LC_TRY_ASSIGN(const FifoMutex::Guard guard, fetch_lock().lock(stop));
  // Another caller may have saved a copy during the wait. This read also refreshes the fallback
  // used below.
  cached = read_cache(cache, now());
  if (cached.fresh) return std::move(*cached.manifest);

  auto fetched = fetch_manifest(launcher, stop);
  if (!fetched) {
    // A cancelled caller gets the cancellation, not an old list that would let its work go on.
    if (fetched.error().kind() == ErrorKind::Cancelled) return fail(std::move(fetched).error());
    // Reached for any other failure, including a reply that does not parse, however old the copy
    // is.
    if (cached.manifest) return std::move(*cached.manifest);
    return fail(std::move(fetched).error());
  }
  // A lost or torn copy is fetched again, so it is not worth a flush.
  LC_TRY(write_json_atomic(cache, manifest_to_json(*fetched), Flush::Skipped));
  return std::move(*fetched);
}

// The pointer leads into the caller's vector, so it is valid only while that vector lives and is
// not changed. The id is matched exactly, including case.
Result<const VersionEntry*> find_game_version(const std::vector<VersionEntry>& versions,
                                              std::string_view id) {
  for (const auto& entry : versions) {
    if (entry.id == id) return &entry;
  }
  return fail(ErrorKind::UnsupportedVersion, std::string(id));
}

}  // namespace launcher_core::minecraft
