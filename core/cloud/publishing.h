#pragma once
// Publishing an instance: the first publish creates its cloud instance and
// links the two; every publish describes each file of the chosen folders,
// uploads only what the service says it still lacks, and ends by pushing the
// instance's look.

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounts/account_services.h"
#include "core/error.h"
#include "core/instances/instance.h"
#include "core/json/json_value.h"
#include "core/launcher.h"
#include "core/progress.h"

namespace launcher_core {

struct CollectedFiles {
  // One publish entry per walked file, in walk order: the known form for a
  // file content.json traces to Modrinth, the SHA-256 form for any other.
  std::vector<nlohmann::json> entries;
  // The game folder the paths are below.
  std::filesystem::path game;
  // The file to upload for each SHA-256, below the game folder; of equal
  // files, the one walked last.
  std::map<std::string, std::filesystem::path, std::less<>> paths;
};

// Walks the publication's folders of the instance in their stored order.
// Every file is opened below the game folder without following a link on
// the way (a pipe, a device or a link put in the place of a walked file or
// folder is Io) and hashed afresh. Data for a
// folder name that is not one safe segment; Cancelled when `stop` is asked.
Result<CollectedFiles> collect_publish_files(const Launcher& launcher, const Instance& instance,
                                             std::stop_token stop = {});

struct PublishReply {
  std::string status;
  std::vector<std::string> files;
  std::vector<std::string> missing;
};
Result<PublishReply> read_publish_reply(const json::Value& value);

struct Published {
  std::string status;
  std::vector<std::string> files;
};
// {"status", "files"} in that order.
nlohmann::ordered_json published_to_json(const Published& published);

// Refused while the game runs and for a joined instance. The link to the
// cloud instance is saved before the files are collected, so a publish that
// fails later is continued by the next one; nothing that succeeded is undone.
Result<Published> publish_instance(const Launcher& launcher, const AccountServices& services,
                                   std::string_view id, const std::vector<std::string>& folders,
                                   const std::string& visibility, const ProgressFn& progress,
                                   std::stop_token stop = {});

}  // namespace launcher_core
