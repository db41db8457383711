#pragma once
// Where the loaders' metadata services and repositories keep what the
// installer reads. The hosts come from `Endpoints`; the paths are the
// services' own.

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/net/endpoints.h"

namespace launcher_core {

// The version bases of the Fabric (…/v2/versions) and Quilt (…/v3/versions) metadata services.
std::string fabric_meta_base(const Endpoints& endpoints);
std::string quilt_meta_base(const Endpoints& endpoints);
// The Forge repository's list of every published version.
std::string forge_maven_metadata_url(const Endpoints& endpoints);
// The Forge files host's recommended and latest versions per game version.
std::string forge_promotions_url(const Endpoints& endpoints);
// The NeoForge versions API for its group (…/net/neoforged).
std::string neoforge_versions_base(const Endpoints& endpoints);
// The NeoForge repository of released artifacts.
std::string neoforge_releases(const Endpoints& endpoints);

// repository/group/path/version/artifact-version-installer.jar, the artifact
// being the group path's last segment.
std::string installer_url(std::string_view repository, std::string_view group_path, std::string_view version);

// base/loader/segment/... with each segment percent-encoded as one path
// segment; "." and ".." are left out, so no segment can climb out of the base.
// Data when the base is no absolute address that can carry a path.
Result<std::string> loader_meta_url(std::string_view base, const std::vector<std::string>& segments);

}  // namespace launcher_core
