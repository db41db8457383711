/*
 * Converts launch profiles between JSON and the structs that hold them. Reading goes from the text
 * down through the nested objects, one reader for each level, and the first error ends the whole
 * read. The writers follow the same nesting and use the same key names, so a renamed key has to
 * change on both sides.
 */
#include "core/loaders/profile.h"

#include "core/json/read.h"

namespace launcher_core {

namespace {

using json::ObjectReader;
using minecraft::Library;
using minecraft::TextMap;
using Json = nlohmann::ordered_json;

// These composed readers are shared between keys: texts for classpath, args and sides, the text
// map for data and outputs, and libraries for both the profile and its patching.
const auto texts_reader = json::list_of<std::string>(json::read_string);
const auto text_map_reader = json::text_map_of<std::string>(json::read_string);
const auto libraries_reader = json::list_of<Library>(minecraft::read_library);

Json text_map_to_json(const TextMap<std::string>& map) {
  // Starting from an explicit object makes an empty map come out as {} rather than null.
  // ordered_json keeps keys as inserted, so they follow the map's own iteration order.
  Json out = Json::object();
  for (const auto& [key, text] : map) out[key] = text;
  return out;
}

Json libraries_to_json(const std::vector<Library>& libraries) {
  Json out = Json::array();
  for (const auto& library : libraries) out.push_back(minecraft::library_to_json(library));
  return out;
}

}  // namespace

Result<Profile> parse_profile(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  return read_profile(doc);
}

Result<Profile> read_profile(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Profile"));
  Profile out;
  LC_TRY_ASSIGN(out.main_class, r.required<std::string>("mainClass", json::read_string));
  LC_TRY_ASSIGN(out.minecraft_arguments, r.optional<std::string>("minecraftArguments", json::read_string));
  LC_TRY_ASSIGN(out.arguments,
                r.or_default<minecraft::Arguments>("arguments", minecraft::read_arguments, {}));
  LC_TRY_ASSIGN(out.libraries, r.required<std::vector<Library>>("libraries", libraries_reader));
  // Patching may be missing, but once it is given, data, processors and libraries must all be
  // readable, or the whole profile fails.
  LC_TRY_ASSIGN(out.patching, r.optional<Patching>("patching", read_patching));
  return out;
}

Result<Patching> read_patching(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Patching"));
  Patching out;
  LC_TRY_ASSIGN(out.data, r.required<TextMap<std::string>>("data", text_map_reader));
  LC_TRY_ASSIGN(out.processors,
                r.required<std::vector<Processor>>("processors", json::list_of<Processor>(read_processor)));
  LC_TRY_ASSIGN(out.libraries, r.required<std::vector<Library>>("libraries", libraries_reader));
  return out;
}

Result<Processor> read_processor(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Processor"));
  Processor out;
  LC_TRY_ASSIGN(out.jar, r.required<std::string>("jar", json::read_string));
  LC_TRY_ASSIGN(out.classpath, r.required<std::vector<std::string>>("classpath", texts_reader));
  LC_TRY_ASSIGN(out.args, r.required<std::vector<std::string>>("args", texts_reader));
  // Without outputs the map stays empty, and run_step then has nothing to compare and runs the
  // step each time it reaches it.
  LC_TRY_ASSIGN(out.outputs, r.or_default<TextMap<std::string>>("outputs", text_map_reader, {}));
  // No sides and an empty list of sides stay distinct: the first is written back as null, the
  // second as [].
  LC_TRY_ASSIGN(out.sides, r.optional<std::vector<std::string>>("sides", texts_reader));
  return out;
}

Json profile_to_json(const Profile& profile) {
  Json out = Json::object();
  out["mainClass"] = profile.main_class;
  // Both arms are Json because the conditional operator needs one common type; nullptr turns into
  // a JSON null.
  out["minecraftArguments"] =
      profile.minecraft_arguments ? Json(*profile.minecraft_arguments) : Json(nullptr);
  out["arguments"] = minecraft::arguments_to_json(profile.arguments);
  out["libraries"] = libraries_to_json(profile.libraries);
  out["patching"] = profile.patching ? patching_to_json(*profile.patching) : Json(nullptr);
  return out;
}

Json patching_to_json(const Patching& patching) {
  Json out = Json::object();
  out["data"] = text_map_to_json(patching.data);
  Json processors = Json::array();
  // The array must keep the order of the vector, since the steps are run in that order.
  for (const auto& processor : patching.processors) processors.push_back(processor_to_json(processor));
  out["processors"] = std::move(processors);
  out["libraries"] = libraries_to_json(patching.libraries);
  return out;
}

Json processor_to_json(const Processor& processor) {
  Json out = Json::object();
  out["jar"] = processor.jar;
  out["classpath"] = processor.classpath;
  out["args"] = processor.args;
  out["outputs"] = text_map_to_json(processor.outputs);
  out["sides"] = processor.sides ? Json(*processor.sides) : Json(nullptr);
  return out;
}

}  // namespace launcher_core
