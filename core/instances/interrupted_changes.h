#pragma once
// What start-up does about deletions of instances that a kill or a failure
// cut short, before the page can list anything.

#include <filesystem>

namespace launcher_core {

// A kept album beside a living instance of the same id is a deletion that
// stopped before the instance left its name (instance and album names are
// otherwise kept apart). Its screenshots go back to the instance and its
// album record goes, so the instance is whole again and no album shares its
// id. A screenshot that cannot go back stays in the album with its record.
// An album folder that is a link is not entered (what it leads to is the
// player's); the instance's own folders may be links.
void restore_interrupted_deletions(const std::filesystem::path& data);

}  // namespace launcher_core
