#pragma once
// Where the files of a library live under libraries/, and the downloads that
// bring them there.

#include <filesystem>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/minecraft/version.h"
#include "core/net/download_item.h"
#include "core/net/endpoints.h"

namespace launcher_core::install {

// The library's own artifact, then its Linux natives artifact, those present.
std::vector<const minecraft::Artifact*> library_artifacts(const minecraft::Library& library);

// <data>/libraries/<path>, the path checked segment by segment.
Result<std::filesystem::path> library_file(const std::filesystem::path& data_dir, std::string_view path);

// One item per artifact that has a path and an address, for every library
// (only those that apply on this platform when `only_applicable`).
Result<std::vector<DownloadItem>> library_downloads(const std::filesystem::path& data_dir,
                                                    const Endpoints& endpoints,
                                                    std::span<const minecraft::Library> libraries,
                                                    bool only_applicable);

}  // namespace launcher_core::install
