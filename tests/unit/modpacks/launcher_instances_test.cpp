/*
 * Checks how the folders and databases of other launchers are turned into import plans and into
 * lists of instances. Each test lays out files in its own temporary folder, some taken from
 * recorded documents, and compares what the readers return. The order runs from small to large:
 * loader tags, single instance folders, the app.db database, the scan of one launcher's folder,
 * and last the search of known places. Nothing is imported here; a plan only says where the game
 * files lie and which versions they need.
 */
#include <gtest/gtest.h>

#include "core/modpacks/app_database.h"
#include "core/modpacks/instance_folder.h"
#include "core/modpacks/launcher_scan.h"
#include "core/modpacks/loader_tags.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/modpacks/pack_fixture.h"

namespace launcher_core {
namespace {

namespace fs = std::filesystem;
using vantorel_test::real_text;
using vantorel_test::TempDir;
using vantorel_test::write_database;
using vantorel_test::write_text;

// An instance row has no game version of its own; applied_content_set_id points to the content set
// row that holds the version and the loader.
const char* const kContentSetSchema =
    "CREATE TABLE instances (path TEXT, name TEXT, icon_path TEXT, applied_content_set_id INTEGER);"
    "CREATE TABLE instance_content_sets (id INTEGER, game_version TEXT, loader TEXT, loader_version TEXT);";

// An empty cfg writes no instance.cfg at all. The game folder is created even though it stays
// empty, because without one the folder is not accepted as an instance.
void make_prism(const fs::path& folder, const std::string& pack, const std::string& cfg = "",
                const char* game = ".minecraft") {
  write_text(folder / "mmc-pack.json", real_text(pack));
  if (!cfg.empty()) write_text(folder / "instance.cfg", cfg);
  fs::create_directories(folder / game);
}

TEST(LoaderTags, KindsAndTags) {
  EXPECT_EQ(parse_loader_kind("Forge"), LoaderKind::Forge);
  EXPECT_EQ(parse_loader_kind("NEOFORGE"), LoaderKind::Neoforge);
  // No loader is not a kind of loader here: the name vanilla gives nullopt, just like an unknown
  // name, and the caller decides what that means.
  EXPECT_EQ(parse_loader_kind("vanilla"), std::nullopt);
  EXPECT_EQ(parse_loader_kind("cleanroom"), std::nullopt);

  struct Case {
    std::optional<std::string> tag;
    LoaderKind kind;
    std::optional<std::string> version;
  };
  // The game version is dropped wherever it stands after the kind: forge-1.20.1-47.2.0 leaves
  // 47.2.0, fabric-0.15.3-1.20.1 leaves 0.15.3, and several copies around 47 all go. A tag that
  // ends in its dash keeps the kind with a present but empty version, while a tag without a dash
  // counts as Vanilla with no version.
  const Case cases[] = {
      {"forge-47.2.0", LoaderKind::Forge, "47.2.0"},
      {"forge-1.20.1-47.2.0", LoaderKind::Forge, "47.2.0"},
      {"fabric-0.15.3-1.20.1", LoaderKind::Fabric, "0.15.3"},
      {"Forge-47.2.0", LoaderKind::Forge, "47.2.0"},
      {"forge-1.20.1-1.20.1-47-1.20.1", LoaderKind::Forge, "47"},
      {"forge-", LoaderKind::Forge, ""},
      {"forge", LoaderKind::Vanilla, std::nullopt},
      {"liteloader-1.0", LoaderKind::Vanilla, std::nullopt},
      {std::nullopt, LoaderKind::Vanilla, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto [kind, version] = parse_loader_tag(c.tag, "1.20.1");
    EXPECT_EQ(kind, c.kind) << c.tag.value_or("(none)");
    EXPECT_EQ(version, c.version) << c.tag.value_or("(none)");
  }
}

TEST(InstanceFolders, RealPrismAndMultiMcDocuments) {
  struct Case {
    const char* pack;
    LoaderKind kind;
    std::optional<std::string> loader_version;
    const char* minecraft;
  };
  const Case cases[] = {
      {"launchers/prism-forge-1.20.1.mmc-pack.json", LoaderKind::Forge, "47.4.16", "1.20.1"},
      {"launchers/prism-neoforge-1.21.1.mmc-pack.json", LoaderKind::Neoforge, "21.1.224", "1.21.1"},
      {"launchers/multimc-fabric-1.19.2.mmc-pack.json", LoaderKind::Fabric, "0.14.10", "1.19.2"},
      {"launchers/mmc-forge-1.12.2-uncached.mmc-pack.json", LoaderKind::Forge, "14.23.5.2860", "1.12.2"},
      // Cleanroom ships under the Forge component; the old Fabric uid is no loader component.
      {"launchers/prism-cleanroom-1.12.2.mmc-pack.json", LoaderKind::Forge, "0.5.14-alpha", "1.12.2"},
      {"launchers/multimc-legacy-fabric-uid-1.14.4.mmc-pack.json", LoaderKind::Vanilla, std::nullopt,
       "1.14.4"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // Each document gets a folder of its own, named after the file, so the cases cannot see each
    // other's files.
    const fs::path folder = dir / fs::path(c.pack).filename().string();
    make_prism(folder, c.pack);
    const auto plan = read_instance_folder(folder);
    ASSERT_TRUE(plan) << c.pack << ": " << plan.error().message();
    EXPECT_EQ(plan->minecraft, c.minecraft) << c.pack;
    EXPECT_EQ(plan->loader, c.kind) << c.pack;
    EXPECT_EQ(plan->loader_version, c.loader_version) << c.pack;
    EXPECT_EQ(std::get<FolderOverrides>(plan->source).path, folder / ".minecraft");
  }
}

TEST(InstanceFolders, PrismNameGameFolderAndComponents) {
  TempDir dir;
  make_prism(dir / "cfg", "launchers/prism-forge-1.20.1.mmc-pack.json",
             real_text("launchers/prism-forge-1.20.1.instance.cfg"));
  const auto named = read_instance_folder(dir / "cfg");
  ASSERT_TRUE(named);
  EXPECT_FALSE(named->name.empty());

  // The first name line wins. The carriage return is removed as part of the line end, but the
  // blank before it stays, so the reader does not trim names.
  make_prism(dir / "both", "launchers/prism-forge-1.20.1.mmc-pack.json",
             "x=1\r\nname=Both \r\nname=Second\n");
  // With both game folders present, .minecraft is preferred; the next case shows that minecraft is
  // used when it is the only one.
  fs::create_directories(dir / "both/minecraft");
  const auto both = read_instance_folder(dir / "both");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->name, "Both ");
  EXPECT_EQ(std::get<FolderOverrides>(both->source).path, dir / "both/.minecraft");

  make_prism(dir / "plain", "launchers/prism-forge-1.20.1.mmc-pack.json", "", "minecraft");
  const auto plain = read_instance_folder(dir / "plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::get<FolderOverrides>(plain->source).path, dir / "plain/minecraft");

  // The pack document alone is not enough: without a game folder there is nothing to copy, and the
  // folder counts as unknown.
  write_text(dir / "nogame/mmc-pack.json", real_text("launchers/prism-forge-1.20.1.mmc-pack.json"));
  EXPECT_EQ(read_instance_folder(dir / "nogame").error().kind(), ErrorKind::UnknownPack);

  // Forge is passed over because its version is null, and Fabric is expected although Quilt is
  // listed before it.
  write_text(dir / "mixed/mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.20.1"},
                {"uid":"net.minecraftforge","version":null},
                {"uid":"org.quiltmc.quilt-loader","version":"0.20"},
                {"uid":"net.fabricmc.fabric-loader","version":"0.15"}]})");
  fs::create_directories(dir / "mixed/.minecraft");
  const auto mixed = read_instance_folder(dir / "mixed");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->loader, LoaderKind::Fabric);

  // A component with no version key is treated like one with null. No usable loader remains, which
  // gives Vanilla and not an error.
  write_text(dir / "nullforge/mmc-pack.json",
             R"({"components":[{"uid":"net.minecraft","version":"1.20.1"},{"uid":"net.minecraftforge"}]})");
  fs::create_directories(dir / "nullforge/.minecraft");
  EXPECT_EQ(read_instance_folder(dir / "nullforge")->loader, LoaderKind::Vanilla);

  // The file is recognised but components is an object instead of an array, so the error is Data
  // and not UnknownPack.
  write_text(dir / "bad/mmc-pack.json", R"({"components":{}})");
  fs::create_directories(dir / "bad/.minecraft");
  EXPECT_EQ(read_instance_folder(dir / "bad").error().kind(), ErrorKind::Data);
}

TEST(InstanceFolders, CurseForgeAppAndAtLauncher) {
  TempDir dir;
  write_text(dir / "cf/minecraftinstance.json",
             real_text("launchers/curseforge-app-forge-1.20.1.minecraftinstance.json"));
  const auto cf = read_instance_folder(dir / "cf");
  ASSERT_TRUE(cf) << cf.error().message();
  EXPECT_EQ(cf->minecraft, "1.20.1");
  EXPECT_EQ(cf->loader, LoaderKind::Forge);
  EXPECT_EQ(cf->loader_version, "47.4.0");
  // This app keeps the game files directly in the instance folder, so the folder itself is the
  // source.
  EXPECT_EQ(std::get<FolderOverrides>(cf->source).path, dir / "cf");

  write_text(dir / "cfnull/minecraftinstance.json",
             R"({"name":"N","gameVersion":"1.20.1","baseModLoader":null})");
  EXPECT_EQ(read_instance_folder(dir / "cfnull")->loader, LoaderKind::Vanilla);
  write_text(dir / "cfcase/minecraftinstance.json",
             R"({"name":"N","gameVersion":"1.20.1","baseModLoader":{"name":"Forge-47.2.0"}})");
  EXPECT_EQ(read_instance_folder(dir / "cfcase")->loader_version, "47.2.0");
  // The required game version is missing. Only the start of the message is compared, since more
  // text may follow the field's name.
  write_text(dir / "cfbad/minecraftinstance.json", R"({"name":"N"})");
  const auto cfbad = read_instance_folder(dir / "cfbad");
  ASSERT_FALSE(cfbad);
  EXPECT_EQ(cfbad.error().kind(), ErrorKind::Data);
  EXPECT_TRUE(cfbad.error().message().starts_with("missing field `gameVersion`"));

  write_text(
      dir / "at/instance.json",
      R"({"id":"1.20.1","launcher":{"name":"At","loaderVersion":{"type":"Fabric","version":"0.15.0"}}})");
  const auto at = read_instance_folder(dir / "at");
  ASSERT_TRUE(at) << at.error().message();
  EXPECT_EQ(at->name, "At");
  EXPECT_EQ(at->loader, LoaderKind::Fabric);
  EXPECT_EQ(at->loader_version, "0.15.0");
  write_text(dir / "atplain/instance.json",
             R"({"id":"1.20.1","launcher":{"name":"At","loaderVersion":null}})");
  EXPECT_EQ(read_instance_folder(dir / "atplain")->loader, LoaderKind::Vanilla);
  // The name instance.json is not enough to recognise the format: this one has no launcher object
  // and is left as unknown.
  write_text(dir / "other/instance.json", R"({"id":"1.20.1","name":"mine"})");
  EXPECT_EQ(read_instance_folder(dir / "other").error().kind(), ErrorKind::UnknownPack);
  fs::create_directories(dir / "empty");
  EXPECT_EQ(read_instance_folder(dir / "empty").error().kind(), ErrorKind::UnknownPack);
}

TEST(AppDatabase, ContentSetRowsAndTheOlderProfilesTable) {
  TempDir dir;
  fs::create_directories(dir / "new/profiles/one");
  write_database(dir / "new/app.db",
                 std::string(kContentSetSchema) +
                     "INSERT INTO instances VALUES ('one','One','/icons/one.png',1),('gone','Gone',NULL,1),"
                     "(NULL,'NoPath',NULL,1);"
                     "INSERT INTO instance_content_sets VALUES (1,'1.20.1','Fabric','0.15.0');");
  // Of the three rows, the one with a NULL path is dropped on reading, which leaves two. The scan
  // below then drops the row without a folder, which leaves one. The database lies beside the
  // profiles folder that is passed in.
  const auto rows = read_app_db(dir / "new/profiles");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].loader, LoaderKind::Fabric);
  EXPECT_EQ((*rows)[0].icon, "/icons/one.png");
  const auto found = scan_instances(dir / "new/profiles");
  ASSERT_EQ(found.size(), 1u);  // the row whose folder is gone is left out
  EXPECT_EQ(found[0].name, "One");

  // A single profile folder has no document of its own, so its plan comes from the database row
  // next to profiles.
  const auto plan = read_instance_folder(dir / "new/profiles/one");
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(plan->loader_version, "0.15.0");
  EXPECT_EQ(plan->icon, fs::path("/icons/one.png"));

  // The older table keeps version and loader in the row itself. A NULL loader reads as Vanilla,
  // yet the loader version 9 is still passed on.
  fs::create_directories(dir / "old/profiles/p");
  write_database(dir / "old/app.db",
                 "CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT,"
                 " mod_loader_version TEXT, icon_path TEXT);"
                 "INSERT INTO profiles VALUES ('p','P','1.19.2',NULL,'9',NULL);");
  const auto old = read_app_db(dir / "old/profiles");
  ASSERT_TRUE(old);
  ASSERT_EQ(old->size(), 1u);
  EXPECT_EQ((*old)[0].loader, LoaderKind::Vanilla);
  EXPECT_EQ((*old)[0].loader_version, "9");

  // A database without rows hides the folders beside it.
  make_prism(dir / "empty/profiles/prism", "launchers/prism-forge-1.20.1.mmc-pack.json");
  write_database(dir / "empty/app.db", kContentSetSchema);
  EXPECT_TRUE(scan_instances(dir / "empty/profiles").empty());

  // A file that is no database, and a database with neither known table, give no result at all.
  // That differs from the known but empty tables above, which count as an answer without
  // instances.
  write_text(dir / "junk/app.db", "not a database");
  EXPECT_FALSE(read_app_db(dir / "junk/profiles"));
  write_database(dir / "unrelated/app.db", "CREATE TABLE t (x);");
  EXPECT_FALSE(read_app_db(dir / "unrelated/profiles"));
}

TEST(LauncherScan, SortsByLowerCasedNameAndFallsBackToFolderName) {
  TempDir dir;
  const fs::path launcher = dir / "instances";
  make_prism(launcher / "b", "launchers/prism-forge-1.20.1.mmc-pack.json", "name=beta\n");
  make_prism(launcher / "a", "launchers/prism-forge-1.20.1.mmc-pack.json", "name=Alpha\n");
  // A name made only of blanks counts as no name, so the folder's own name is shown.
  make_prism(launcher / "unnamed", "launchers/prism-forge-1.20.1.mmc-pack.json", "name=  \n");
  // A folder without a known format and a plain file must be skipped without ending the scan.
  fs::create_directories(launcher / "junk");
  write_text(launcher / "file.txt", "x");
  const auto found = scan_instances(launcher);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, "Alpha");
  EXPECT_EQ(found[1].name, "beta");
  EXPECT_EQ(found[2].name, "unnamed");
  EXPECT_EQ(found[0].path, (launcher / "a").string());
  // The text is compared whole, so the key order counts too. It is not alphabetical, so nlohmann's
  // default sorted object would not match.
  EXPECT_EQ(found_instances_to_json(found)[0].dump(),
            R"({"name":"Alpha","minecraft":"1.20.1","loader":"forge","path":")" + (launcher / "a").string() +
                "\"}");

  // Three kinds of folder can be given: a parent that holds the instances folder, an instance
  // itself, which gives a list of one, and a folder with nothing known in it, which is an error
  // and not an empty list.
  const auto parent = look_into(dir.path());
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->size(), 3u);
  const auto single = look_into(launcher / "a");
  ASSERT_TRUE(single);
  ASSERT_EQ(single->size(), 1u);
  EXPECT_EQ((*single)[0].name, "Alpha");
  const auto none = look_into(launcher / "junk");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind(), ErrorKind::UnknownPack);
}

TEST(LauncherScan, KnownFoldersUnderDataHomeAndHome) {
  TempDir dir;
  // The three places are the data home, the Documents folder under home, and the private data
  // folder that Flatpak gives an app under .var/app.
  make_prism(dir / "data/PrismLauncher/instances/x", "launchers/prism-forge-1.20.1.mmc-pack.json",
             "name=X\n");
  write_text(dir / "home/Documents/curseforge/minecraft/Instances/c/minecraftinstance.json",
             R"({"name":"C","gameVersion":"1.20.1"})");
  make_prism(dir / "home/.var/app/org.prismlauncher.PrismLauncher/data/PrismLauncher/instances/y",
             "launchers/prism-neoforge-1.21.1.mmc-pack.json", "name=Y\n");

  const auto all = find_launchers(dir / "data", dir / "home");
  // The two Prism places stay separate entries with the same name, so the name alone does not
  // identify a result. The Flatpak one comes after CurseForge.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, "Prism");
  EXPECT_EQ(all[1].name, "CurseForge");
  EXPECT_EQ(all[2].name, "Prism");
  EXPECT_EQ(all[2].instances[0].loader, LoaderKind::Neoforge);
  EXPECT_EQ(
      found_launchers_to_json(all)[1].dump(),
      R"({"name":"CurseForge","instances":[{"name":"C","minecraft":"1.20.1","loader":"vanilla","path":")" +
          (dir / "home/Documents/curseforge/minecraft/Instances/c").string() + "\"}]}");

  // Without a home folder only the data home is searched, which leaves one launcher. With neither,
  // the list is empty and there is no error.
  const auto without_home = find_launchers(dir / "data", std::nullopt);
  ASSERT_EQ(without_home.size(), 1u);
  EXPECT_TRUE(find_launchers(std::nullopt, std::nullopt).empty());
}

}  // namespace
}  // namespace launcher_core
