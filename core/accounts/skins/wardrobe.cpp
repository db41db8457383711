/*
 * Turns the profile reply into the record the page shows. parse_skin_profile copies the JSON into
 * a SkinProfile, wardrobe_of picks the worn skin and flags the capes, and wardrobe_to_json writes
 * the result out. Each step works on the value the one before returned and shares no state with
 * it, and only parsing reports an error.
 */
#include "core/accounts/skins/wardrobe.h"

#include "core/json/json_value.h"
#include "core/json/read.h"

namespace launcher_core {

namespace {

const json::FieldReader<std::string> kText = json::read_string;

Result<ProfileSkin> read_profile_skin(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct ProfileSkin"));
  ProfileSkin skin;
  LC_TRY_ASSIGN(skin.state, r.required("state", kText));
  LC_TRY_ASSIGN(skin.url, r.required("url", kText));
  LC_TRY_ASSIGN(skin.variant, r.required("variant", kText));
  return skin;
}

Result<ProfileCape> read_profile_cape(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct ProfileCape"));
  ProfileCape cape;
  LC_TRY_ASSIGN(cape.id, r.required("id", kText));
  LC_TRY_ASSIGN(cape.state, r.required("state", kText));
  LC_TRY_ASSIGN(cape.url, r.required("url", kText));
  // Only the alias may be absent; the cape then ends up with an empty name instead of failing the
  // profile.
  LC_TRY_ASSIGN(cape.alias, r.or_default("alias", kText, std::string()));
  return cape;
}

}  // namespace

Result<SkinProfile> parse_skin_profile(std::string_view body) {
  LC_TRY_ASSIGN(const json::Value value, json::parse(body));
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct Profile"));
  SkinProfile profile;
  // A profile without skins or capes still parses, as empty lists.
  LC_TRY_ASSIGN(profile.skins, r.or_default("skins", json::list_of<ProfileSkin>(read_profile_skin), {}));
  LC_TRY_ASSIGN(profile.capes, r.or_default("capes", json::list_of<ProfileCape>(read_profile_cape), {}));
  return profile;
}

std::string rewrite_texture_address(std::string url) {
  static constexpr std::string_view kPlain = "http://textures";
  if (const auto at = url.find(kPlain); at != std::string::npos)
    url.replace(at, kPlain.size(), "https://textures");
  return url;
}

Wardrobe wardrobe_of(const SkinProfile& profile) {
  Wardrobe wardrobe;
  for (const auto& skin : profile.skins) {
    if (skin.state != "ACTIVE") continue;
    // Any variant other than exactly "SLIM", an unknown word included, counts as Classic.
    wardrobe.skin = WornSkin{rewrite_texture_address(skin.url),
                             skin.variant == "SLIM" ? SkinModel::Slim : SkinModel::Classic};
    break;
  }
  for (const auto& cape : profile.capes) {
    wardrobe.capes.push_back(
        {cape.id, cape.alias, rewrite_texture_address(cape.url), cape.state == "ACTIVE"});
  }
  return wardrobe;
}

nlohmann::ordered_json wardrobe_to_json(const Wardrobe& wardrobe) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (wardrobe.skin) {
    out["skin"] =
        nlohmann::ordered_json{{"url", wardrobe.skin->url}, {"model", skin_model_word(wardrobe.skin->model)}};
  } else {
    // The key is written even with no worn skin, so readers find null rather than a missing field.
    out["skin"] = nullptr;
  }
  // Made an array up front, so that no capes gives [] and not null.
  nlohmann::ordered_json capes = nlohmann::ordered_json::array();
  for (const auto& cape : wardrobe.capes) {
    capes.push_back({{"id", cape.id}, {"name", cape.name}, {"url", cape.url}, {"active", cape.active}});
  }
  out["capes"] = std::move(capes);
  return out;
}

}  // namespace launcher_core
