/*
 * Turns the two cloud links of an instance into JSON and back. A reader takes null as no link,
 * opens any other value against a fixed field list and fills the struct field by field; the first
 * field that fails ends the read with its error. The writers emit the keys in the order of those
 * same lists, so a list, its reader and its writer have to change together.
 */
#include "core/instances/instance_links.h"

#include <array>
#include <string_view>

#include "core/json/record.h"

namespace launcher_core {

namespace {
using json::RecordReader;
using Ordered = nlohmann::ordered_json;

constexpr std::array<std::string_view, 2> kPublicationFields = {"id", "folders"};
// The order counts as well as the names: in the array form a field is found by its place, so
// "content" is the sixth item. Moving a name would make stored arrays read differently.
constexpr std::array<std::string_view, 8> kRemoteFields = {"id",     "account", "creator", "visibility",
                                                           "status", "content", "starts",  "ends"};
const json::FieldReader<std::string> kText = json::read_string;
const json::FieldReader<std::uint64_t> kU64 = json::read_u64;
}  // namespace

Result<std::optional<Publication>> read_publication(const json::Value& value) {
  if (value.is_null()) return std::optional<Publication>{};
  LC_TRY_ASSIGN(const RecordReader r, RecordReader::open(value, "struct Publication", kPublicationFields,
                                                         RecordReader::ShortArray::Fails));
  Publication p;
  LC_TRY_ASSIGN(p.id, r.required("id", kText));
  // The type is spelled out because it cannot be deduced from a lambda.
  LC_TRY_ASSIGN(p.folders, r.required<std::vector<std::string>>(
                               "folders", [](const json::Value& v) { return json::read_list(v, kText); }));
  return std::optional<Publication>(std::move(p));
}

Result<std::optional<Remote>> read_remote(const json::Value& value) {
  if (value.is_null()) return std::optional<Remote>{};
  LC_TRY_ASSIGN(const RecordReader r,
                RecordReader::open(value, "struct Remote", kRemoteFields, RecordReader::ShortArray::Fails));
  Remote m;
  LC_TRY_ASSIGN(m.id, r.required("id", kText));
  LC_TRY_ASSIGN(m.account, r.required("account", kText));
  LC_TRY_ASSIGN(m.creator, r.required("creator", kText));
  LC_TRY_ASSIGN(m.visibility, r.required("visibility", kText));
  LC_TRY_ASSIGN(m.status, r.required("status", kText));
  LC_TRY_ASSIGN(m.content, r.required("content", kU64));
  // These last two are the only fields that may be without a value.
  LC_TRY_ASSIGN(m.starts, r.optional("starts", kU64));
  LC_TRY_ASSIGN(m.ends, r.optional("ends", kU64));
  return std::optional<Remote>(std::move(m));
}

Ordered publication_to_json(const Publication& p) {
  Ordered o = Ordered::object();
  o["id"] = p.id;
  o["folders"] = p.folders;
  return o;
}

Ordered remote_to_json(const Remote& m) {
  Ordered o = Ordered::object();
  o["id"] = m.id;
  o["account"] = m.account;
  o["creator"] = m.creator;
  o["visibility"] = m.visibility;
  o["status"] = m.status;
  o["content"] = m.content;
  // Both branches are built as Ordered because the conditional needs one common type.
  o["starts"] = m.starts ? Ordered(*m.starts) : Ordered(nullptr);
  o["ends"] = m.ends ? Ordered(*m.ends) : Ordered(nullptr);
  return o;
}

}  // namespace launcher_core
