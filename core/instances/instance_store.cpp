/*
 * Maps instance ids to records on disk and back. Loading and saving both get their path from
 * instance_file, and load_instance is the base of the other reads: list_instances drops its
 * errors, load_instance_for_change adds two refusals. Nothing is cached here, so each call sees
 * the disk as it is, and a change is a load, an edit and a save under the same id.
 */
#include "core/instances/instance_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/instances/transient_folders.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {
namespace fs = std::filesystem;

// A record created at 200 and last played at 150 counts as 200; one without a last played time
// counts by its creation.
std::uint64_t recency(const Instance& instance) {
  return instance.last_played ? std::max(*instance.last_played, instance.created) : instance.created;
}
}  // namespace

Result<fs::path> instance_file(const fs::path& data, std::string_view id) {
  LC_TRY_ASSIGN(const fs::path dir, instance_dir(data, id));
  return dir / "instance.json";
}

Result<Instance> load_instance(const fs::path& data, std::string_view id) {
  LC_TRY_ASSIGN(const fs::path path, instance_file(data, id));
  // A folder on its way in or out is no instance yet, or no longer.
  if (is_transient_folder_name(id) || !path_exists(path)) return fail(ErrorKind::NotFound, std::string(id));
  LC_TRY_ASSIGN(const std::string text, read_file(path));
  LC_TRY_ASSIGN(Instance instance, parse_instance(text));
  instance.id = std::string(id);
  return instance;
}

// The folder comes from the record's own id, so a record must keep the id that load_instance gave
// it.
Status save_instance(const fs::path& data, const Instance& instance) {
  LC_TRY_ASSIGN(const fs::path path, instance_file(data, instance.id));
  return write_json_atomic(path, instance_to_json(instance));
}

std::vector<Instance> list_instances(const fs::path& data) {
  std::vector<Instance> out;
  std::error_code ec;
  fs::directory_iterator it(data / "instances", ec);
  // Without a readable instances folder the list is simply empty.
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // The name becomes the id, and nlohmann::json throws when it dumps text that is not UTF-8.
    if (!is_valid_utf8(name)) continue;
    auto instance = load_instance(data, name);
    if (instance) out.push_back(std::move(*instance));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Instance& a, const Instance& b) { return recency(a) > recency(b); });
  return out;
}

bool is_game_running(std::uint32_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string target(4096, '\0');
  // readlink adds no terminating zero, so the text is cut to the returned length below.
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n <= 0) return false;
  target.resize(static_cast<std::size_t>(n));
  return fs::path(target).filename() == "java";
}

Result<Instance> load_instance_for_change(const fs::path& data, std::string_view id) {
  LC_TRY_ASSIGN(Instance instance, load_instance(data, id));
  // A pid left over from a game that has ended does not block the change, since the process is
  // looked up now.
  if (instance.process && is_game_running(*instance.process)) return fail(ErrorKind::Running);
  if (instance.remote) return fail(ErrorKind::Managed);
  return instance;
}

nlohmann::ordered_json instances_to_json(const std::vector<Instance>& instances) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& instance : instances) out.push_back(instance_to_json(instance));
  return out;
}

}  // namespace launcher_core
