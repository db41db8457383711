#pragma once
// The launch profile of a Forge or NeoForge version, built from its installer:
// the jar is fetched into the loader's folder (kept while its SHA-1 matches
// the repository's), then read in its newer or its older shape.

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/fs/zip_archive.h"
#include "core/launcher.h"
#include "core/loaders/installer_documents.h"
#include "core/loaders/loader_kind.h"
#include "core/loaders/profile.h"

namespace launcher_core {

// The installer's address for a Forge or NeoForge version.
std::string forge_installer_url(const Endpoints& endpoints, LoaderKind kind, std::string_view minecraft,
                                std::string_view loader_version);

// An older installer's profile: its loader jar copied from entry filePath to
// libraries/, its client libraries with their addresses and digests.
Result<Profile> legacy_installer_profile(const Launcher& launcher, const LegacyProfile& legacy,
                                         const ZipArchive& archive, std::stop_token stop = {});

// Fetches <folder>/installer.jar and reads it. Files a newer installer carries
// go to <folder>/data/ and libraries/.
Result<Profile> forge_installer_profile(const Launcher& launcher, LoaderKind kind, std::string_view minecraft,
                                        std::string_view loader_version, const std::filesystem::path& folder,
                                        std::stop_token stop = {});

}  // namespace launcher_core
