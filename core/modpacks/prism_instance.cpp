/*
 * Turns the component list of an mmc-pack.json and the text of an instance.cfg into an ImportPlan.
 * parse_prism_pack yields the components; read_prism_instance then takes them with the raw cfg
 * text and picks the loader and the game version by exact uid. The code works only on values
 * passed in, so the caller does the file access and says through `source` where the game files
 * lie.
 */
#include "core/modpacks/prism_instance.h"

#include <array>
#include <utility>

#include "core/json/json_value.h"
#include "core/json/read.h"
#include "core/modpacks/loader_tags.h"

namespace launcher_core {

namespace {

// Tried in this order, so an instance listing both Fabric and Quilt reads as Fabric.
constexpr std::array kLoaderComponents{
    LoaderName{"net.fabricmc.fabric-loader", LoaderKind::Fabric},
    LoaderName{"org.quiltmc.quilt-loader", LoaderKind::Quilt},
    LoaderName{"net.neoforged", LoaderKind::Neoforge},
    LoaderName{"net.minecraftforge", LoaderKind::Forge},
};

// The pointer leads into `components`, so it is good only while that vector lives unchanged. The
// earliest entry wins when a uid is repeated.
const PrismComponent* first_with_uid(const std::vector<PrismComponent>& components, std::string_view uid) {
  for (const auto& component : components) {
    if (component.uid == uid) return &component;
  }
  return nullptr;
}

Result<PrismComponent> read_component(const json::Value& value) {
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(value, "struct PrismComponent"));
  PrismComponent component;
  LC_TRY_ASSIGN(component.uid, r.required<std::string>("uid", json::read_string));
  LC_TRY_ASSIGN(component.version, r.optional<std::string>("version", json::read_string));
  return component;
}

}  // namespace

Result<std::vector<PrismComponent>> parse_prism_pack(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text, json::ParseOptions{.reject_bom = true}));
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct PrismPack"));
  return r.required<std::vector<PrismComponent>>(
      "components", [](const json::Value& v) { return json::read_list<PrismComponent>(v, read_component); });
}

std::string instance_cfg_name(std::string_view cfg) {
  for (;;) {
    const std::size_t end = cfg.find('\n');
    // On the last line `end` is npos and substr takes all that is left, so a name without a
    // closing line break is still found. "name=My Pack\r\n" gives "My Pack".
    std::string_view line = cfg.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("name=")) return std::string(line.substr(5));
    if (end == std::string_view::npos) break;
    cfg.remove_prefix(end + 1);
  }
  return {};
}

Result<ImportPlan> read_prism_instance(const std::vector<PrismComponent>& components, std::string_view cfg,
                                       OverrideSource source) {
  ImportPlan plan;
  for (const auto& [uid, kind] : kLoaderComponents) {
    const PrismComponent* component = first_with_uid(components, uid);
    // A loader listed without a version is passed over and the next uid gets its turn: Fabric
    // without one beside Forge "47.2.0" reads as Forge.
    if (component == nullptr || !component->version) continue;
    plan.loader = kind;
    plan.loader_version = component->version;
    break;
  }
  plan.name = instance_cfg_name(cfg);
  const PrismComponent* game = first_with_uid(components, "net.minecraft");
  if (game == nullptr || !game->version) return fail(ErrorKind::UnknownPack);
  plan.minecraft = *game->version;
  plan.source = std::move(source);
  return plan;
}

}  // namespace launcher_core
