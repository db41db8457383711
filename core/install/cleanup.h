#pragma once
// Clean-up of the game files that all instances share: libraries, asset
// objects and indexes, version folders and Java runtimes no instance needs
// any more, and thumbnails of albums that are gone.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/fs/prune.h"
#include "core/launcher.h"
#include "core/loaders/profile.h"

namespace launcher_core::install {

// The paths, under the data folder, that some instance still needs.
struct KeepSets {
  PathSet library_files;    // libraries/<path>
  PathSet version_folders;  // versions/<minecraft>, versions/<loader folder>
  PathSet runtime_entries;  // runtimes/<component> and runtimes/<component>.json
  PathSet index_files;      // assets/indexes/<id>.json
  PathSet object_files;     // assets/objects/<h2>/<hash>
};

// Under the install lock for its whole run: works out every instance's needs
// (refusing with Running, before anything is deleted, while one of their
// games runs), then deletes the rest. Gives the bytes freed.
Result<std::uint64_t> clean_up(const Launcher& launcher, std::stop_token stop = {});

// Starts clean_up as background work of the launcher (stopped and awaited
// when the program ends); its result is dropped.
void spawn_clean_up(const Launcher& launcher);

// The deletion itself, given what to keep. A stop leaves the rest in place.
Result<std::uint64_t> clean_up_task(const Launcher& launcher, const KeepSets& keep,
                                    std::stop_token stop = {});

// The coordinates an installer's steps read or write: bracketed data values,
// processor jars and class paths, bracketed arguments and output keys.
std::vector<std::string_view> patching_library_names(const Patching& patching);

// The text inside a leading "[" and a trailing "]", or none.
std::optional<std::string_view> strip_brackets(std::string_view text);

}  // namespace launcher_core::install
