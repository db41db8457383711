/*
 * Checks content.json and the listing built on it. The store tests cover parsing, writing and the
 * path rules, while the listing tests lay out files under the game folder, write a store beside
 * them and compare the resulting items. An item comes from a file on disk; a store entry only adds
 * to its description, and only when its size matches that file.
 */
#include "core/content/content_store.h"

#include <gtest/gtest.h>

#include "core/content/content_list.h"
#include "tests/unit/content/content_fixture.h"

using namespace launcher_core;
using vantorel_test::ContentFixture;
using vantorel_test::known;
using vantorel_test::read_text;
using vantorel_test::source;

namespace {
// Has the 40 digits of a SHA-1 but is not the digest of any file here, so the listing tests show
// that entries are matched by key and size without hashing the file.
const std::string kSha = std::string(40, 'a');

std::vector<std::string> titles(const std::vector<ContentItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.title);
  return out;
}
}  // namespace

TEST(ContentStore, MissingFileIsEmptyAndWritingKeepsEveryKeyInByteOrder) {
  ContentFixture f;
  // A missing content.json reads as an empty store, not as an error.
  EXPECT_TRUE(f.store().empty());
  ContentStore store;
  Known full = known(kSha, 5);
  full.source = source("P", "Sodium");
  full.about = About{"Sodium", std::nullopt, std::nullopt};
  full.held = true;
  // Inserted before the mod on purpose: the written file must be ordered by key, not by insertion.
  store["resourcepacks/b.zip"] = known(kSha, 7);
  store["mods/a.jar"] = full;
  f.write_store(store);
  const std::string text = read_text(f.data() / "instances/inst/content.json");
  EXPECT_LT(text.find("mods/a.jar"), text.find("resourcepacks/b.zip"));
  // Absent optional values are written as explicit nulls. The pack supplies the null source and
  // about, and the mod's About supplies the null version.
  EXPECT_NE(text.find(R"("source": null)"), std::string::npos);
  EXPECT_NE(text.find(R"("version": null)"), std::string::npos);
  EXPECT_NE(text.find(R"("about": null)"), std::string::npos);
  EXPECT_EQ(f.store(), store);
}

TEST(ContentStore, ReadingRules) {
  // Only sha1 and size are required; the remaining fields take the same defaults as a fresh Known.
  auto minimal = parse_content_store(R"({"mods/a.jar": {"sha1": "x", "size": 1}})");
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal->at("mods/a.jar"), known("x", 1));

  // A repeated file key is allowed and the later entry wins, whereas a field repeated inside one
  // entry is an error, as the cases below show.
  auto later = parse_content_store(R"({"k": {"sha1": "x", "size": 1}, "k": {"sha1": "y", "size": 2}})");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->at("k").sha1, "y");

  struct Case {
    const char* text;
    const char* message;
  };
  // The empty messages match any text, so for empty and cut-off input only the Data kind is
  // checked and not the parser's wording.
  const Case cases[] = {
      {R"({"k": {"sha1": "x"}})", "missing field `size`"},
      {R"({"k": {"size": 1}})", "missing field `sha1`"},
      {R"({"k": {"sha1": "x", "size": 1, "size": 2}})", "duplicate field `size`"},
      {R"({"k": {"sha1": "x", "size": 1, "source": {"url": "u"}}})", "missing field `title`"},
      {R"({"k": {"sha1": "x", "size": 1, "source": {"title": "t"}}})", "missing field `url`"},
      {R"({"k": {"sha1": "x", "size": -1}})", "expected u64"},
      {"", ""},
      {R"({"k": {"sha1": "x", )", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto store = parse_content_store(c.text);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind(), ErrorKind::Data);
    EXPECT_NE(store.error().text().find(c.message), std::string::npos) << store.error().text();
  }
}

TEST(ContentStore, UnsafeIdsAndFilesFail) {
  ContentFixture f;
  // Each id must be one non-empty path segment. The parent folder, a nested path and an empty id
  // fail in both the store and the listing.
  for (const char* id : {"..", "a/b", ""}) {
    auto store = read_content_store(f.launcher(), id);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().kind(), ErrorKind::Data);
    EXPECT_FALSE(list_content(f.launcher(), id));
  }
  auto path = content_path(f.launcher(), "inst", ContentKind::Mod, "../x.jar");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().text(), "unsafe path segment: ../x.jar");
}

TEST(ContentStore, ContentPathPrefersThePlainFile) {
  ContentFixture f;
  f.put("mods/on.jar", "1");
  f.put("mods/off.jar.disabled", "1");
  EXPECT_EQ(*content_path(f.launcher(), "inst", ContentKind::Mod, "on.jar"), f.file("mods/on.jar"));
  EXPECT_EQ(*content_path(f.launcher(), "inst", ContentKind::Mod, "off.jar"),
            f.file("mods/off.jar.disabled"));
  // With neither form on disk the disabled path is returned, so getting a path does not mean that
  // the file exists.
  EXPECT_EQ(*content_path(f.launcher(), "inst", ContentKind::Shader, "none.zip"),
            f.file("shaderpacks/none.zip.disabled"));
}

TEST(ContentList, EmptyInstanceListsNothing) {
  ContentFixture f;
  auto items = list_content(f.launcher(), "inst");
  ASSERT_TRUE(items);
  EXPECT_TRUE(items->empty());
  EXPECT_EQ(content_items_to_json(*items).dump(), "[]");
}

TEST(ContentList, NamesEndingsAndEntryTypes) {
  ContentFixture f;
  f.put("mods/X.jar", "12");
  // Both forms of X.jar exist, with 2 and 3 bytes. They are listed as two items rather than
  // merged.
  f.put("mods/X.jar.disabled", "123");
  // The ending is recognised in any case, but only a lower-case .jar is cut from the title, so
  // this one keeps its full name.
  f.put("mods/Mod.JAR", "1");
  f.put("mods/twice.jar.jar", "1");
  f.put("mods/readme.txt", "1");
  // Creates a folder named x.jar. Folders and symbolic links are left out, even with a matching
  // ending.
  f.put("mods/x.jar/inner", "1");
  std::filesystem::create_symlink(f.file("mods/X.jar"), f.file("mods/y.jar"));
  f.put("resourcepacks/pack.zip.disabled", "1");
  // Each folder accepts only its own endings, so a jar among the resource packs is not listed.
  f.put("resourcepacks/wrong.jar", "1");
  f.put("shaderpacks/s.zip", "1");
  f.write_store({{"mods/X.jar", known(kSha, 3)}});

  auto items = list_content(f.launcher(), "inst");
  ASSERT_TRUE(items) << items.error().debug();
  std::vector<std::string> listed;
  for (const auto& item : *items) {
    listed.push_back(std::string(content_kind_word(item.kind)) + ":" + item.file + ":" +
                     (item.enabled ? "on" : "off") + ":" + item.title);
  }
  // Ordered by lower-cased title across the kinds: mod.jar, pack, s, twice, x, x. "twice.jar.jar"
  // loses both endings in its title, and for the equal titles the plain file comes before the
  // disabled one.
  EXPECT_EQ(listed, (std::vector<std::string>{"mod:Mod.JAR:on:Mod.JAR", "resourcepack:pack.zip:off:pack",
                                              "shader:s.zip:on:s", "mod:twice.jar.jar:on:twice",
                                              "mod:X.jar:on:X", "mod:X.jar:off:X"}));
}

TEST(ContentList, UsableEntriesDescribeItems) {
  ContentFixture f;
  f.put("mods/both.jar", "12345");
  f.put("mods/stale.jar", "123");
  f.put("mods/about.jar", "1");
  // Has both a source and an about record that disagree, to show which one wins for each field.
  Known both = known(kSha, 5);
  both.source = source("P", "sodium-fabric", "beta");
  both.source->icon = std::nullopt;
  both.about = About{"Sodium", "0.5", "data:image/png;base64,AA=="};
  both.held = true;
  // Claims 99 bytes while the file has 3, so the entry describes some earlier file and is ignored
  // as a whole.
  Known stale = known(kSha, 99);
  stale.source = source("Q", "Stale");
  stale.held = true;
  Known about = known(kSha, 1);
  // Has a version but no title, so the title falls back to the file name.
  about.about = About{std::nullopt, "2.0", std::nullopt};
  f.write_store({{"mods/both.jar", both}, {"mods/stale.jar", stale}, {"mods/about.jar", about}});

  auto items = list_content(f.launcher(), "inst");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 3u);
  const ContentItem& a = (*items)[0];
  EXPECT_EQ(a.title, "about");
  EXPECT_EQ(a.version, "2.0");
  const ContentItem& s = (*items)[1];
  // The title comes from the about record ahead of the source's "sodium-fabric", but the version
  // is the source's "1.0" and not the record's "0.5".
  EXPECT_EQ(s.title, "Sodium");
  EXPECT_EQ(s.version, "1.0");
  EXPECT_EQ(s.channel, "beta");
  EXPECT_EQ(s.project, "P");
  // The source has no icon, so the one from the about record is used.
  EXPECT_EQ(s.icon, "data:image/png;base64,AA==");
  EXPECT_TRUE(s.held);
  const ContentItem& st = (*items)[2];
  EXPECT_EQ(st.title, "stale");
  EXPECT_EQ(st.project, std::nullopt);
  // The stale entry was held, but a mismatched entry must not pass on its pin either.
  EXPECT_FALSE(st.held);

  EXPECT_EQ(content_items_to_json({s}).dump(),
            R"([{"kind":"mod","file":"both.jar","enabled":true,"size":5,"title":"Sodium","version":"1.0",)"
            R"("channel":"beta","project":"P","icon":"data:image/png;base64,AA==","held":true}])");
  // Project Q is missing because its entry does not match the file; installed projects follow the
  // same size rule as the listing.
  EXPECT_EQ(*installed_projects(f.launcher(), "inst"), (std::set<std::string, std::less<>>{"P"}));
}

TEST(ContentList, SortsByLowerCasedTitleStably) {
  ContentFixture f;
  f.put("mods/cherry.jar", "1");
  f.put("mods/Banana.jar", "1");
  f.put("resourcepacks/same.zip", "1");
  f.put("mods/same.jar", "1");
  f.put("mods/apple.jar", "1");
  auto items = list_content(f.launcher(), "inst");
  ASSERT_TRUE(items);
  // Plain byte order would put "Banana" first, since upper-case letters sort before lower-case
  // ones.
  EXPECT_EQ(titles(*items), (std::vector<std::string>{"apple", "Banana", "cherry", "same", "same"}));
  // Equal titles keep the order in which the kinds were gathered, mods before resource packs, so
  // the list does not shuffle between calls.
  EXPECT_EQ((*items)[3].kind, ContentKind::Mod);
  EXPECT_EQ((*items)[4].kind, ContentKind::Resourcepack);
}

TEST(ContentList, InvalidStoreFailsTheListing) {
  ContentFixture f;
  // The entry lacks its size. The listing fails even though no mod file exists, instead of quietly
  // showing items without their details.
  vantorel_test::write_text(f.data() / "instances/inst/content.json", R"({"mods/a.jar": {"sha1": "x"}})");
  auto items = list_content(f.launcher(), "inst");
  ASSERT_FALSE(items);
  EXPECT_EQ(items.error().kind(), ErrorKind::Data);
}

TEST(ContentList, KnownSourceNeedsAProject) {
  ContentFixture f;
  Known with = known(kSha, 1);
  with.source = source("P", "T");
  Known without_project = known(kSha, 1);
  without_project.source = source("P", "T");
  without_project.source->project = std::nullopt;
  f.write_store({{"mods/a.jar", with}, {"mods/b.jar", without_project}, {"mods/c.jar", known(kSha, 1)}});
  // No a.jar was ever written to disk: the answer comes from the store alone.
  EXPECT_EQ(known_source(f.launcher(), "inst", ContentKind::Mod, "a.jar")->source->project, "P");
  // A source without a project, an entry without a source and a missing entry all give the same
  // NotFound with the file name.
  for (const char* file : {"b.jar", "c.jar", "d.jar"}) {
    auto k = known_source(f.launcher(), "inst", ContentKind::Mod, file);
    ASSERT_FALSE(k);
    EXPECT_EQ(k.error(), LauncherError(ErrorKind::NotFound, file));
  }
}
