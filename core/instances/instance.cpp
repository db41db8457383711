/*
 * Converts between an Instance and its JSON object. parse_instance reads key by key, and the first
 * key that fails ends the read with its error, so no half-filled record gets out. instance_to_json
 * goes the other way with ordered_json, which keeps keys in the order they are inserted. The
 * loader has its pair of helpers here, while theme, remote and publication are handed to functions
 * of their own.
 */
#include "core/instances/instance.h"

#include <array>

#include "core/json/read.h"
#include "core/json/record.h"

namespace launcher_core {

namespace {
using json::ObjectReader;
using json::Value;
using Ordered = nlohmann::ordered_json;

// The position matters: read_loader casts the index of the matched word to LoaderKind, so this
// order must equal the enumerators' values. The Forge word sits at index 2 and becomes the kind
// with value 2.
const std::array<std::string_view, 5> kLoaderWords = {
    loader_kind_word(LoaderKind::Vanilla), loader_kind_word(LoaderKind::Fabric),
    loader_kind_word(LoaderKind::Forge), loader_kind_word(LoaderKind::Neoforge),
    loader_kind_word(LoaderKind::Quilt)};

Result<Loader> read_loader(const Value& v) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(v, "struct Loader"));
  Loader loader;
  LC_TRY_ASSIGN(const Value* kind, r.require("kind"));
  LC_TRY_ASSIGN(const std::size_t index, json::read_word(*kind, kLoaderWords));
  loader.kind = static_cast<LoaderKind>(index);
  LC_TRY_ASSIGN(loader.version, r.optional<std::string>("version", json::read_string));
  return loader;
}

Ordered loader_to_json(const Loader& loader) {
  Ordered o = Ordered::object();
  o["kind"] = loader_kind_word(loader.kind);
  if (loader.version) o["version"] = *loader.version;
  return o;
}
}  // namespace

// A new field needs a line here and in instance_to_json; reading it with required would make
// existing files without the key fail.
Result<Instance> parse_instance(std::string_view text) {
  LC_TRY_ASSIGN(const Value doc, json::parse(text, json::ParseOptions{.reject_bom = true}));
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(doc, "struct Instance"));
  Instance in;
  LC_TRY_ASSIGN(in.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(in.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(in.minecraft, r.required<std::string>("minecraft", json::read_string));
  LC_TRY_ASSIGN(in.loader, r.required<Loader>("loader", read_loader));
  LC_TRY_ASSIGN(in.memory_mb, r.optional<std::uint32_t>("memoryMb", json::read_u32));
  LC_TRY_ASSIGN(in.created, r.required<std::uint64_t>("created", json::read_u64));
  LC_TRY_ASSIGN(in.last_played, r.optional<std::uint64_t>("lastPlayed", json::read_u64));
  LC_TRY_ASSIGN(in.installed, r.required<bool>("installed", json::read_bool));
  LC_TRY_ASSIGN(in.process, r.optional<std::uint32_t>("process", json::read_u32));
  // A present theme must read; only a missing key falls back to the default look.
  LC_TRY_ASSIGN(in.theme, r.or_default<Theme>("theme", read_theme, Theme{}));
  // A missing key leaves the field empty, but a present value that read_remote refuses fails the
  // whole instance.
  LC_TRY_ASSIGN(const Value* remote, r.find("remote"));
  if (remote != nullptr) {
    LC_TRY_ASSIGN(in.remote, read_remote(*remote));
  }
  LC_TRY_ASSIGN(const Value* publication, r.find("publication"));
  if (publication != nullptr) {
    LC_TRY_ASSIGN(in.publication, read_publication(*publication));
  }
  return in;
}

Ordered instance_to_json(const Instance& in) {
  Ordered o = Ordered::object();
  o["id"] = in.id;
  o["name"] = in.name;
  o["minecraft"] = in.minecraft;
  o["loader"] = loader_to_json(in.loader);
  // Both branches are wrapped in Ordered because the conditional operator needs one common type
  // for a number and null.
  o["memoryMb"] = in.memory_mb ? Ordered(*in.memory_mb) : Ordered(nullptr);
  o["created"] = in.created;
  o["lastPlayed"] = in.last_played ? Ordered(*in.last_played) : Ordered(nullptr);
  o["installed"] = in.installed;
  if (in.process) o["process"] = *in.process;
  o["theme"] = theme_to_json(in.theme);
  if (in.remote) o["remote"] = remote_to_json(*in.remote);
  if (in.publication) o["publication"] = publication_to_json(*in.publication);
  return o;
}

}  // namespace launcher_core
