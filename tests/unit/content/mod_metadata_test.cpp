/*
 * Builds small archives and checks what read_about takes from them: a title, a version and an icon
 * as a PNG data URL. Most tests go through about_of, which zips the given entries, opens the
 * result and reads it, and icon_size decodes the URL so that icons are told apart by their pixel
 * size. The rest call icon_path, read_entry_capped and icon_data_url_from_bytes directly to pin
 * down their limits and fallbacks.
 */
#include "core/content/mod_metadata.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "core/content/icon_image.h"
#include "tests/support/zip_headers.h"
#include "tests/unit/content/content_fixture.h"

using namespace launcher_core;
using vantorel_test::png_bytes;
using vantorel_test::read_text;
using vantorel_test::real_fixture;
using vantorel_test::TempDir;
using vantorel_test::write_text;
using vantorel_test::write_zip;
using vantorel_test::ZipEntries;

namespace {

About about_of(const ZipEntries& entries) {
  TempDir dir;
  write_zip(dir / "mod.jar", entries);
  auto archive = ZipArchive::open(dir / "mod.jar");
  // ASSERT_TRUE needs a function that returns void, so a failed open is recorded here and an empty
  // About is returned.
  EXPECT_TRUE(archive);
  return archive ? read_about(*archive) : About{};
}

// Width and height of the PNG inside a data URL.
std::pair<int, int> icon_size(const std::optional<std::string>& url) {
  constexpr std::string_view kPrefix = "data:image/png;base64,";
  // No real image measures 0 by 0, so a missing or foreign URL fails the caller's comparison
  // instead of being decoded.
  if (!url || !url->starts_with(kPrefix)) return {0, 0};
  gsize length = 0;
  guchar* png = g_base64_decode(url->c_str() + kPrefix.size(), &length);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  gdk_pixbuf_loader_write(loader, png, length, nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  // The loader owns this pixbuf, so the size is read before the loader is released and the pixbuf
  // itself is not unreferenced.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  std::pair<int, int> size{0, 0};
  if (pixbuf != nullptr) {
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
    size = {gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
  }
  g_object_unref(loader);
  g_free(png);
  return size;
}

const std::string kIcon = png_bytes(16, 16);

}  // namespace

TEST(ModMetadata, RealMetadataDocuments) {
  struct Case {
    std::string entry;
    std::string fixture;
    std::string icon_entry;
    std::optional<std::string> title;
    std::optional<std::string> version;
    std::string manifest;
  };
  // Placeholders are treated differently by field and form: the title ${modName} is kept as it
  // stands, and so is the version $version, which has no braces. The forge jei case takes its
  // version from the manifest, with the blanks around 15.2.0 trimmed. An empty manifest string
  // means that the archive gets none.
  const Case cases[] = {
      {"fabric.mod.json", "fabric/sodium.fabric.mod.json", "sodium-icon.png", "Sodium", std::nullopt, ""},
      {"fabric.mod.json", "fabric/modmenu.fabric.mod.json", "assets/modmenu/icon.png", "Mod Menu", "$version",
       ""},
      {"quilt.mod.json", "quilt/axolotlclient.quilt.mod.json", "assets/axolotlclient/icon.png",
       "AxolotlClient", std::nullopt, ""},
      {"quilt.mod.json", "quilt/quilt-template-mod.quilt.mod.json", "assets/example_mod/icon.png", "Mod Name",
       std::nullopt, ""},
      {"META-INF/mods.toml", "forge/create-0.4-1.18.mods.toml", "logo.png", "Create", "0.4", ""},
      {"META-INF/mods.toml", "forge/jei-forge.mods.toml", "icon.png", "Just Enough Items", "15.2.0",
       "Manifest-Version: 1.0\r\nImplementation-Version:  15.2.0 \r\n"},
      {"META-INF/neoforge.mods.toml", "neoforge/jei-neoforge.mods.toml", "pack.png", "${modName}",
       std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    ZipEntries entries{{c.entry, read_text(real_fixture(c.fixture))}, {c.icon_entry, kIcon}};
    if (!c.manifest.empty()) entries["META-INF/MANIFEST.MF"] = c.manifest;
    const About about = about_of(entries);
    EXPECT_EQ(about.title, c.title);
    EXPECT_EQ(about.version, c.version);
    EXPECT_EQ(icon_size(about.icon), std::make_pair(16, 16));
  }
}

TEST(ModMetadata, IconPathsAndSizes) {
  const auto icon = [](const nlohmann::json& v) { return icon_path(&v); };
  EXPECT_EQ(icon("a.png"), "a.png");
  // The largest number among the keys wins, so 128 beats 16.
  EXPECT_EQ(icon(nlohmann::json{{"16", "a"}, {"128", "b"}}), "b");
  EXPECT_EQ(icon(nlohmann::json{{"4096", "big"}}), "big");
  // Neither key is a number, and the last one is taken.
  EXPECT_EQ(icon(nlohmann::json{{"x", "first"}, {"y", "last"}}), "last");
  // A plus sign does not stop a key from counting as a number. "+32" sorts before "16", so picking
  // simply the last key would give small.
  EXPECT_EQ(icon(nlohmann::json{{"+32", "plus"}, {"16", "small"}}), "plus");
  // The key is chosen first and its path looked at afterwards, so an empty path under 128 does not
  // fall back to 16.
  EXPECT_EQ(icon(nlohmann::json{{"128", ""}, {"16", "a"}}), std::nullopt);
  EXPECT_EQ(icon(""), std::nullopt);
  EXPECT_EQ(icon(5), std::nullopt);
  EXPECT_EQ(icon_path(nullptr), std::nullopt);
}

TEST(ModMetadata, FabricPlaceholdersAndIconObjects) {
  // The title falls back to the id, and the unfilled ${version} gives no version. The icon under
  // 128 is chosen and its ./ removed to find b.png; a size of 8 by 8 would show that a.png was
  // taken.
  const About about =
      about_of({{"fabric.mod.json",
                 R"({"id": "x", "version": "${version}", "icon": {"16": "a.png", "128": "./b.png"}})"},
                {"a.png", png_bytes(8, 8)},
                {"b.png", png_bytes(32, 32)}});
  EXPECT_EQ(about.title, "x");
  EXPECT_EQ(about.version, std::nullopt);
  EXPECT_EQ(icon_size(about.icon), std::make_pair(32, 32));

  // A document that parses decides, even without usable fields.
  const About empty =
      about_of({{"fabric.mod.json", "[]"}, {"META-INF/mods.toml", "[[mods]]\nmodId=\"m\"\n"}});
  EXPECT_EQ(empty.title, std::nullopt);
}

TEST(ModMetadata, ModsTomlRules) {
  const auto toml = [](const std::string& body, const std::string& manifest = "") {
    ZipEntries e{{"META-INF/mods.toml", body}};
    if (!manifest.empty()) e["META-INF/MANIFEST.MF"] = manifest;
    return about_of(e);
  };
  // The version placeholder is filled from Implementation-Version in the manifest. Without a
  // manifest a placeholder gives no version, while a version written as an empty string is kept as
  // one.
  const About placeholder = toml(
      "[[mods]]\nmodId=\"examplemod\"\ndisplayName=\"Example Mod\"\n"
      "version=\"${file.jarVersion}\"\n",
      "Implementation-Version: 1.2.3\n");
  EXPECT_EQ(placeholder.title, "Example Mod");
  EXPECT_EQ(placeholder.version, "1.2.3");
  EXPECT_EQ(toml("[[mods]]\nmodId=\"m\"\nversion=\"${x}\"\n").version, std::nullopt);
  EXPECT_EQ(toml("[[mods]]\nmodId=\"m\"\nversion=\"\"\n").version, "");
  // A displayName that is empty or blank gives no title, and modId does not step in for it.
  EXPECT_EQ(toml("[[mods]]\nmodId=\"m\"\ndisplayName=\"\"\n").title, std::nullopt);
  EXPECT_EQ(toml("[[mods]]\nmodId=\"m\"\ndisplayName=\"  \"\n").title, std::nullopt);
  EXPECT_EQ(toml("mods=[]\n").title, std::nullopt);

  const About both = about_of({{"META-INF/neoforge.mods.toml", "[[mods]]\nmodId=\"neo\"\n"},
                               {"META-INF/mods.toml", "[[mods]]\nmodId=\"old\"\n"}});
  EXPECT_EQ(both.title, "neo");
  // A neoforge document that fails to parse does not hand over to mods.toml. The search goes on to
  // mcmod.info, so the title is info and not old.
  const About broken = about_of({{"META-INF/neoforge.mods.toml", "[[mods]\nbroken"},
                                 {"META-INF/mods.toml", "[[mods]]\nmodId=\"old\"\n"},
                                 {"mcmod.info", R"([{"modid": "info"}])"}});
  EXPECT_EQ(broken.title, "info");
}

TEST(ModMetadata, McmodInfoForms) {
  // mcmod.info is read leniently: a byte order mark comes first and a string holds a raw line
  // break, which strict JSON forbids. The slash at the start of logoFile is dropped to match the
  // entry logo/l.png.
  const About array =
      about_of({{"mcmod.info",
                 "\xEF\xBB\xBF[{\"modid\": \"m\", \"name\": \"Old Mod\", \"version\": \"1.0\",\n"
                 "\"description\": \"two\nlines\", \"logoFile\": \"/logo/l.png\"}]"},
                {"logo/l.png", kIcon}});
  EXPECT_EQ(array.title, "Old Mod");
  EXPECT_EQ(array.version, "1.0");
  EXPECT_EQ(icon_size(array.icon), std::make_pair(16, 16));
  const About list = about_of({{"mcmod.info", R"({"modListVersion": 2, "modList": [{"modid": "listed"}]})"}});
  EXPECT_EQ(list.title, "listed");
}

TEST(ModMetadata, PacksAndOddArchives) {
  const About pack = about_of({{"pack.mcmeta", "{}"}, {"pack.png", kIcon}});
  EXPECT_EQ(pack.title, std::nullopt);
  EXPECT_EQ(icon_size(pack.icon), std::make_pair(16, 16));
  EXPECT_EQ(about_of({{"shaders/a.fsh", "x"}}), About{});

  // An icon entry past the cap is passed over for the next candidate.
  const About capped = about_of({{"fabric.mod.json", R"({"id": "x", "icon": "big.png"})"},
                                 {"big.png", std::string(kIconEntryLimit + 1, 'x')},
                                 {"logo.png", kIcon}});
  EXPECT_EQ(icon_size(capped.icon), std::make_pair(16, 16));

  TempDir dir;
  write_text(dir / "x.jar", "not a zip");
  EXPECT_FALSE(ZipArchive::open(dir / "x.jar"));
}

TEST(ModMetadata, EntryCapAcceptsExactlyTheLimit) {
  TempDir dir;
  write_zip(dir / "a.zip", {{"exact", std::string(100, 'a')}, {"over", std::string(101, 'a')}});
  auto archive = ZipArchive::open(dir / "a.zip");
  ASSERT_TRUE(archive);
  EXPECT_EQ(read_entry_capped(*archive, "exact", 100)->size(), 100u);
  EXPECT_EQ(read_entry_capped(*archive, "over", 100), std::nullopt);
  // Entry names are matched with their case, so this one is not found.
  EXPECT_EQ(read_entry_capped(*archive, "EXACT", 100), std::nullopt);
}

TEST(ModMetadata, AnEntryIsJudgedByItsDeclaredSizeBeforeItIsRead) {
  // The true bytes are a sound document; only the size the headers declare is past the cap.
  TempDir dir;
  // 0x80000000 is 2 GiB and would turn negative in a signed 32-bit integer; the second value is
  // one byte past the cap. The last, 4, is below the true 18 bytes, and such an entry gives no
  // title either.
  for (const std::uint32_t declared :
       {std::uint32_t{0x80000000u}, std::uint32_t{kMetadataEntryLimit + 1}, 4u}) {
    write_zip(dir / "mod.jar", {{"fabric.mod.json", R"({"id": "declared"})"}});
    vantorel_test::set_declared_size(dir / "mod.jar", "fabric.mod.json", declared);
    auto archive = ZipArchive::open(dir / "mod.jar");
    ASSERT_TRUE(archive);
    EXPECT_EQ(read_about(*archive).title, std::nullopt) << declared;
  }
}

TEST(IconImage, ShrinksToFitKeepingTheAspect) {
  // The longer side is brought down to 96 and the other follows: 512 by 256 becomes 96 by 48, and
  // 97 by 300 becomes 31 by 96, from 31.04. For 100 by 1 the short side comes to 0.96 and must not
  // end as 0. An image that already fits, such as 64 by 64, is not enlarged.
  const std::pair<std::pair<int, int>, std::pair<int, int>> cases[] = {
      {{512, 256}, {96, 48}}, {{64, 64}, {64, 64}}, {{100, 1}, {96, 1}}, {{97, 300}, {31, 96}}};
  for (const auto& [from, to] : cases) {
    EXPECT_EQ(icon_size(icon_data_url_from_bytes(png_bytes(from.first, from.second))), to);
  }
  // Bytes with a GIF signature but no image behind it give no icon, and neither does a well-formed
  // SVG.
  EXPECT_EQ(icon_data_url_from_bytes("GIF89a broken"), std::nullopt);
  EXPECT_EQ(icon_data_url_from_bytes("<svg xmlns='http://www.w3.org/2000/svg'/>"), std::nullopt);
}
