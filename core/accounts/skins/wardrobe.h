#pragma once
// The player's skins and capes as the game services' profile lists them, and
// the program's own record of them for the page.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/closet/skin_model.h"
#include "core/error.h"

namespace launcher_core {

struct ProfileSkin {
  std::string state;  // "ACTIVE" marks the worn skin
  std::string url;
  std::string variant;  // "SLIM" marks the slim model
};

struct ProfileCape {
  std::string id;
  std::string state;  // "ACTIVE" marks a shown cape
  std::string url;
  std::string alias;
};

// The parts of the profile reply this program reads.
struct SkinProfile {
  std::vector<ProfileSkin> skins;
  std::vector<ProfileCape> capes;
};

struct WornSkin {
  std::string url;
  SkinModel model = SkinModel::Classic;
  bool operator==(const WornSkin&) const = default;
};

struct OwnedCape {
  std::string id;
  std::string name;
  std::string url;
  bool active = false;
  bool operator==(const OwnedCape&) const = default;
};

struct Wardrobe {
  std::optional<WornSkin> skin;
  std::vector<OwnedCape> capes;
  bool operator==(const Wardrobe&) const = default;
};

// One JSON value with white space around it; Data with the reader's message otherwise.
Result<SkinProfile> parse_skin_profile(std::string_view body);

// The texture host also serves plain http; the page only loads https.
std::string rewrite_texture_address(std::string url);

// The first active skin is the worn one; every cape keeps its own state.
Wardrobe wardrobe_of(const SkinProfile& profile);

// {"skin": null or {"url", "model"}, "capes": [{"id", "name", "url", "active"}]}
nlohmann::ordered_json wardrobe_to_json(const Wardrobe& wardrobe);

}  // namespace launcher_core
