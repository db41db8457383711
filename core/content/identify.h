#pragma once
// Identification: which Modrinth project and version each content file is,
// found by SHA-1. Files the repository does not know are described by their
// own metadata instead. The result is saved in content.json.

#include <string_view>
#include <vector>

#include "core/content/content_list.h"
#include "core/modrinth/records.h"

namespace launcher_core {

// The one way a Source is made from repository records; NotFound (the
// version id) when the version has no files.
Result<Source> source_of(const modrinth::Version& version, const modrinth::Project& project);

// Identifies the content of the instance, saves content.json and answers the
// fresh listing. A failed look-up still lets the metadata step run and save
// before the failure is answered.
Result<std::vector<ContentItem>> identify_files(const Launcher& launcher, std::string_view id);

}  // namespace launcher_core
