/*
 * Checks the parsers for Modrinth indexes and CurseForge manifests, the request and reply used to
 * resolve CurseForge files, and the rule that decides which download addresses are accepted. A
 * parser yields either a value or an error, so the tests assert success before they look at
 * fields. Stored documents of real packs show that such files are accepted as they occur, while
 * short handwritten ones pin down defaults, null and absent keys, and the kind and wording of
 * errors.
 */
#include "core/modpacks/pack_formats.h"

#include <gtest/gtest.h>

#include "core/modpacks/download_hosts.h"
#include "tests/unit/modpacks/pack_fixture.h"

namespace launcher_core {
namespace {

using vantorel_test::real_text;

TEST(ModrinthIndexReading, RealPacksRead) {
  const auto small = parse_modrinth_index(real_text("modrinth/128mbpack-fabric-1.20.2.modrinth.index.json"));
  ASSERT_TRUE(small) << small.error().message();
  EXPECT_EQ(small->files.size(), 8u);
  EXPECT_EQ(small->dependencies.at("minecraft"), "1.20.2");
  EXPECT_EQ(small->dependencies.at("fabric-loader"), "0.14.24");
  for (const auto& file : small->files) {
    // A SHA-1 digest is 20 bytes, hence 40 hex digits.
    EXPECT_EQ(file.hashes.at("sha1").size(), 40u);
    EXPECT_TRUE(file.file_size.has_value());
  }

  const auto noenv =
      parse_modrinth_index(real_text("modrinth/qolmodpack-fabric-1.21.9-noenv.modrinth.index.json"));
  ASSERT_TRUE(noenv) << noenv.error().message();
  EXPECT_EQ(noenv->files.size(), 34u);
  // A file entry without an env key gets an empty map, so code that looks up a side must expect to
  // find nothing.
  for (const auto& file : noenv->files) EXPECT_TRUE(file.env.empty());

  for (const char* name : {"modrinth/create-19th-neoforge-1.21.1.modrinth.index.json",
                           "modrinth/janstechpack-forge-1.20.1.modrinth.index.json"}) {
    const auto index = parse_modrinth_index(real_text(name));
    ASSERT_TRUE(index) << name << ": " << index.error().message();
    EXPECT_FALSE(index->files.empty());
  }
}

TEST(ModrinthIndexReading, OptionalKeysAndUnknownKeys) {
  // The first file has a null size, empty lists and a key the parser does not know; the second
  // fills in the same fields. Null must read as no size rather than zero, and the unknown key must
  // not fail the document.
  const auto index =
      parse_modrinth_index(R"({"formatVersion":1,"name":"P","dependencies":{"minecraft":"1.20.1"},
    "files":[{"path":"mods/a.jar","hashes":{},"downloads":[],"fileSize":null,"extra":[1]},
             {"path":"mods/b.jar","hashes":{"sha1":"x"},"downloads":["u"],"env":{"client":"optional"},"fileSize":7}]})");
  ASSERT_TRUE(index) << index.error().message();
  ASSERT_EQ(index->files.size(), 2u);
  EXPECT_FALSE(index->files[0].file_size.has_value());
  EXPECT_TRUE(index->files[0].hashes.empty());
  EXPECT_TRUE(index->files[0].env.empty());
  EXPECT_EQ(index->files[1].file_size, 7u);
  EXPECT_EQ(index->files[1].env.at("client"), "optional");
}

TEST(ModrinthIndexReading, BadDocumentsFail) {
  struct Case {
    const char* text;
    const char* message_start;
  };
  // The cases cover a missing and a repeated key, a byte order mark before the object, text after
  // its end, and sizes that are negative or fractional. A size must be a whole number from zero
  // up, so neither is rounded or clamped.
  const Case cases[] = {
      {R"({"files":[],"dependencies":{}})", "missing field `name`"},
      {R"({"name":"a","name":"b","files":[],"dependencies":{}})", "duplicate field `name`"},
      {"\xEF\xBB\xBF{\"name\":\"a\",\"files\":[],\"dependencies\":{}}", ""},
      {R"({"name":"a","files":[],"dependencies":{}} x)", ""},
      {R"({"name":"a","files":[{"path":"p","hashes":{},"downloads":[],"fileSize":-1}],"dependencies":{}})",
       "invalid value"},
      {R"({"name":"a","files":[{"path":"p","hashes":{},"downloads":[],"fileSize":1.5}],"dependencies":{}})",
       ""},
  };
  for (const auto& c : cases) {
    const auto index = parse_modrinth_index(c.text);
    ASSERT_FALSE(index) << c.text;
    EXPECT_EQ(index.error().kind(), ErrorKind::Data);
    // Just the start of the message is compared, which leaves room for further detail behind it.
    EXPECT_TRUE(index.error().message().starts_with(c.message_start)) << index.error().message();
  }
}

TEST(CurseManifestReading, RealManifestsRead) {
  const auto client =
      parse_curse_manifest(real_text("curseforge/the-client-mods-2.0.1-fabric-1.18.1.manifest.json"));
  ASSERT_TRUE(client) << client.error().message();
  EXPECT_EQ(client->minecraft.version, "1.18.1");
  ASSERT_EQ(client->minecraft.mod_loaders.size(), 1u);
  // The parser keeps the loader id in one piece. Splitting it into a kind and a version is left to
  // read_pack.
  EXPECT_EQ(client->minecraft.mod_loaders[0].id, "fabric-0.12.11");
  EXPECT_EQ(client->files.size(), 21u);
  EXPECT_EQ(client->overrides, "overrides");
  for (const char* name : {"curseforge/gregtech-expert-2-forge-1.12.2.manifest.json",
                           "curseforge/monifactory-forge-1.20.1.manifest.json",
                           "curseforge/nomi-ceu-forge-1.12.2-sides.manifest.json"}) {
    const auto manifest = parse_curse_manifest(real_text(name));
    ASSERT_TRUE(manifest) << name << ": " << manifest.error().message();
    EXPECT_FALSE(manifest->files.empty());
    // A zero here would mean that the id was left at a default instead of being read from the
    // document.
    EXPECT_NE(manifest->files[0].project_id, 0u);
  }
}

TEST(CurseManifestReading, DefaultsAndFailures) {
  // Absent overrides read as the folder name "overrides" and absent modLoaders as an empty list,
  // while name, minecraft and files are required, as the cases below show.
  const auto bare = parse_curse_manifest(R"({"name":"n","minecraft":{"version":"1.20.1"},"files":[]})");
  ASSERT_TRUE(bare) << bare.error().message();
  EXPECT_EQ(bare->overrides, "overrides");
  EXPECT_TRUE(bare->minecraft.mod_loaders.empty());

  struct Case {
    const char* text;
    const char* message_start;
  };
  // The first document lacks both name and minecraft, and the error names name. An id given as a
  // string is a wrong type and is not converted; a negative number has the right type but a value
  // out of range.
  const Case cases[] = {
      {R"({"files":[]})", "missing field `name`"},
      {R"({"name":"n","files":[]})", "missing field `minecraft`"},
      {R"({"name":"n","minecraft":{"version":"1"}})", "missing field `files`"},
      {R"({"name":"n","minecraft":{"version":"1"},"files":[{"projectID":"123","fileID":1}]})",
       "invalid type"},
      {R"({"name":"n","minecraft":{"version":"1"},"files":[{"projectID":-1,"fileID":1}]})", "invalid value"},
  };
  for (const auto& c : cases) {
    const auto manifest = parse_curse_manifest(c.text);
    ASSERT_FALSE(manifest) << c.text;
    EXPECT_TRUE(manifest.error().message().starts_with(c.message_start)) << manifest.error().message();
  }
}

TEST(CurseResolution, RequestBodyIsCompactWithSortedKeys) {
  // The pairs hold the project first and the file second, but sorted keys put file first in the
  // text: {1, 2} becomes "file":2,"project":1.
  EXPECT_EQ(curse_resolution_request({{1, 2}, {3, 4}}),
            R"({"files":[{"file":2,"project":1},{"file":4,"project":3}]})");
  EXPECT_EQ(curse_resolution_request({}), R"({"files":[]})");
}

TEST(CurseResolution, ReplyReadsAbsentAndNullAddressesAsNone) {
  // The three files give an address, a null and no url key at all. The last two must look the same
  // to the caller: a file without an address is a valid answer, not a broken reply.
  const auto reply = parse_curse_reply(R"({"files":[
    {"name":"a.jar","kind":"mod","sha1":"s","size":1,"page":"p","url":"https://x/a.jar"},
    {"name":"b.zip","kind":"resourcepack","sha1":"s","size":2,"page":"p","url":null},
    {"name":"c.zip","kind":"shader","sha1":"s","size":3,"page":"p"}]})");
  ASSERT_TRUE(reply) << reply.error().message();
  ASSERT_EQ(reply->files.size(), 3u);
  EXPECT_EQ(reply->files[0].url, "https://x/a.jar");
  EXPECT_EQ(reply->files[1].kind, ContentKind::Resourcepack);
  EXPECT_FALSE(reply->files[1].url.has_value());
  EXPECT_FALSE(reply->files[2].url.has_value());

  // A kind that is not accepted fails the whole reply instead of dropping that one file.
  const auto datapack =
      parse_curse_reply(R"({"files":[{"name":"d","kind":"datapack","sha1":"s","size":1,"page":"p"}]})");
  ASSERT_FALSE(datapack);
  EXPECT_EQ(datapack.error().kind(), ErrorKind::Data);
  // The files key is required, so an empty object is an error and not a reply with no files.
  EXPECT_FALSE(parse_curse_reply(R"({})"));
}

TEST(DownloadHosts, OnlyHttpsOnTheFourHosts) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://cdn.modrinth.com/data/AANobbMI/versions/x/sodium.jar", true},
      {"https://github.com/owner/repo/releases/download/v1/a.jar", true},
      {"https://raw.githubusercontent.com/owner/repo/main/a.jar", true},
      {"https://gitlab.com/owner/repo/-/raw/main/a.jar", true},
      {"https://CDN.Modrinth.com/a.jar", true},
      {"https://cdn.modrinth.com:443/a.jar", true},
      {"http://cdn.modrinth.com/a.jar", false},
      {"https://example.com/a.jar", false},
      {"https://cdn.modrinth.com.example.com/a.jar", false},
      {"https://user@evil.example/cdn.modrinth.com", false},
      {"cdn.modrinth.com/a.jar", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_download_url(c.url), c.allowed) << c.url;
  // The host check and the scheme check are separate. This address parses and its host is accepted
  // by is_download_host, so a caller of that function alone has to check the scheme itself.
  const auto ftp = parse_absolute_url("ftp://github.com/a");
  ASSERT_TRUE(ftp);
  EXPECT_EQ(ftp->scheme, "ftp");
  EXPECT_TRUE(is_download_host(ftp->host));
}

}  // namespace
}  // namespace launcher_core
