#pragma once
// Newer versions of identified files, and moving one file to another version.
// A file the user moved to a version that is not the newest of its channel
// class is held: updates leave it alone until it is moved to the newest again.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/content/content_kind.h"
#include "core/error.h"
#include "core/modrinth/records.h"

namespace launcher_core {

class Launcher;

// The channels a file installed from `channel` may move to: a release stays
// on releases, a beta may take releases and betas, anything else any channel.
std::vector<std::string> allowed_channels(const std::optional<std::string>& channel);

// (file name, newer version) for every identified, unheld file whose newest
// fitting version has another primary file. One look-up per kind and channel list.
Result<std::vector<std::pair<std::string, modrinth::Version>>> find_updates(const Launcher& launcher,
                                                                            std::string_view id);
// [{"file", "version"}] in the order of find_updates.
Result<nlohmann::ordered_json> content_updates_json(const Launcher& launcher, std::string_view id);

// Replaces the named files that have an update; other names are ignored.
Status update_files(const Launcher& launcher, std::string_view id, const std::vector<std::string>& files);

// The versions of a file's project that fit the instance, newest first, as
// [{"id", "number", "channel", "date", "changelog", "current", "recommended"}].
Result<nlohmann::ordered_json> content_releases(const Launcher& launcher, std::string_view id,
                                                ContentKind kind, std::string_view file);

// Installs the chosen version (and the dependencies the instance lacks) in
// place of the file, and pins or unpins it.
Status change_file_version(const Launcher& launcher, std::string_view id, ContentKind kind,
                           std::string_view file, std::string_view version_id);

// Installs `version` in place of `file`, keeping the file's disabled state,
// and answers the new file name.
Result<std::string> replace_content(const Launcher& launcher, std::string_view id, ContentKind kind,
                                    std::string_view file, const modrinth::Version& version);

}  // namespace launcher_core
