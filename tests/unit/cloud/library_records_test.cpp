#include "core/cloud/library_records.h"

#include <gtest/gtest.h>

#include "tests/unit/cloud/cloud_fixture.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

Result<Manifest> manifest(const std::string& text) {
  auto value = json::parse(text);
  if (!value) return fail(std::move(value).error());
  return read_manifest(*value);
}

std::string with_instance(const std::string& instance, const std::string& files = "[]") {
  return R"({"instance":)" + instance + R"(,"files":)" + files + R"(,"extra":{"x":1}})";
}

std::string instance_with(const std::string& field, const std::string& value) {
  nlohmann::json doc = nlohmann::json::parse(remote_instance_json("r1", "Pack"));
  doc[field] = nlohmann::json::parse(value);
  return doc.dump();
}

TEST(LibraryRecords, ManifestReplies) {
  struct Case {
    const char* name;
    std::string text;
    bool reads;
  };
  const std::string file = R"({"path":"mods/a.jar","size":3,"url":"u","sha1":null,"other":1})";
  const std::vector<Case> cases = {
      {"an extra top-level key", with_instance(remote_instance_json("r1", "Pack")), true},
      {"a loader in capitals", with_instance(instance_with("loader", R"("Fabric")")), false},
      {"a null loader", with_instance(instance_with("loader", "null")), false},
      {"no loader version", with_instance(instance_with("loaderVersion", "null")), true},
      {"a theme without images", with_instance(instance_with("theme", "{}")), false},
      {"images given twice",
       with_instance(remote_instance_json("r1", "Pack", "available", "{}", R"("images":{})")), false},
      {"a negative size",
       with_instance(remote_instance_json("r1", "Pack"), R"([{"path":"a","size":-5,"url":"u"}])"), false},
      {"fractional starts", with_instance(instance_with("starts", "1.5")), false},
      {"a file without digests", with_instance(remote_instance_json("r1", "Pack"), "[" + file + "]"), true},
      {"a file as an array",
       with_instance(remote_instance_json("r1", "Pack"), R"([["a",1,"u",null,null,null,null,null]])"), true},
      {"a short file array", with_instance(remote_instance_json("r1", "Pack"), R"([["a",1,"u"]])"), false},
      {"files null", with_instance(remote_instance_json("r1", "Pack"), "null"), false},
      {"content as text", with_instance(instance_with("content", R"("3")")), false},
  };
  for (const auto& c : cases) {
    auto read = manifest(c.text);
    EXPECT_EQ(read.has_value(), c.reads) << c.name << ": " << (read ? "" : read.error().message());
    if (!read) {
      EXPECT_EQ(read.error().kind(), ErrorKind::Data) << c.name;
    }
  }
}

TEST(LibraryRecords, TheLookKeepsItsLastValuesAndPicturesTheirLastSlot) {
  auto read = manifest(with_instance(instance_with(
      "theme",
      R"({"accent":"#111111","images":{"icon":{"hash":"a","url":"1","size":9},"icon":{"hash":"b","url":"2"}},)"
      R"("accent":"#222222"})")));
  ASSERT_TRUE(read) << read.error().message();
  const RemoteTheme& theme = read->instance.theme;
  ASSERT_EQ(theme.images.size(), 1u);
  EXPECT_EQ(theme.images.at("icon").hash, "b");
  ASSERT_EQ(theme.look.members.size(), 1u);
  EXPECT_EQ(theme.look.members[0].second.text, "#222222");
  EXPECT_EQ(read->instance.starts, std::nullopt);

  auto zero = manifest(with_instance(instance_with("starts", "0")));
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->instance.starts, std::optional<std::uint64_t>(0));
}

}  // namespace
