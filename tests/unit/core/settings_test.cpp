/*
 * Checks the memory figures derived from the machine's size and the reading and writing of
 * settings.json. Parsing starts from the defaults and overrides the keys that are given, so a
 * missing file and an empty object mean the same, whereas a wrong value fails the whole read. The
 * last test sends a changed Settings through the writer, the atomic save and the loader.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include "core/fs/files.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::TempDir;

TEST(MemoryFigures, FollowTheWholeGibibyteTable) {
  struct Row {
    std::uint32_t total, def, max;
  };
  // The rows fit a total rounded up to whole GiB. The default is half of that, rounded down and
  // kept between 2 and 4 GiB; the maximum is 2 GiB less than the total but at least 2 GiB. For
  // 5000 the total is 5 GiB, giving 2048 and 3072; for 7169 it is 8 GiB, giving 4096 and 6144.
  const Row rows[] = {{0, 2048, 2048},    {3072, 2048, 2048},  {3073, 2048, 2048}, {3584, 2048, 2048},
                      {5000, 2048, 3072}, {6144, 3072, 4096},  {7168, 3072, 5120}, {7169, 4096, 6144},
                      {8192, 4096, 6144}, {15800, 4096, 14336}, {16384, 4096, 14336}, {65536, 4096, 63488}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.total);
    EXPECT_EQ(default_memory_mb_for(row.total), row.def);
    EXPECT_EQ(max_memory_mb_for(row.total), row.max);
  }
}

TEST(MemoryFigures, MeminfoReadingFallsBackTo8192) {
  struct Case {
    const char* text;
    std::uint32_t mb;
  };
  // The kB figure is divided by 1024, so 16777216 gives 16384. The first MemTotal line decides:
  // after 12 MB the good line below it is not used. 4398046511104 kB would be 2^32 MB, too large
  // for the result, and falls back as well.
  const Case cases[] = {
      {"MemTotal:       16777216 kB\nMemFree: 1 kB\n", 16384},
      {"Other: 1 kB\nMemTotal: +2048 kB", 2},
      {"MemTotal:       16777216\n", 8192},
      {"MemTotal: 12 MB\nMemTotal: 2048 kB\n", 8192},
      {"MemTotal: -5 kB", 8192},
      {"MemTotal: 4398046511104 kB", 8192},
      {"MemFree: 1 kB", 8192},
      {"", 8192},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(memory_mb_from_meminfo(c.text), c.mb);
  }
  EXPECT_GT(total_memory_mb(), 0u);
}

TEST(Settings, MissingFileAndEmptyObjectReadAsDefaults) {
  TempDir dir;
  auto missing = load_settings(dir.path());
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, default_settings());
  // Loading does not write the defaults to disk.
  EXPECT_FALSE(fs::exists(dir / "settings.json"));
  EXPECT_EQ(missing->memory_mb, default_memory_mb());
  EXPECT_TRUE(missing->presence);
  EXPECT_TRUE(missing->motion);

  auto empty = parse_settings("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, default_settings());
}

TEST(Settings, ReadsGivenKeysAndIgnoresUnknownOnes) {
  auto s = parse_settings(R"({"language": "es", "extra": {"deep": [1, {"x": null}]}, "memoryMb": 1})");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->language, "es");
  // The value is taken as given, even though it lies below the 2048 that the default and maximum
  // figures start from.
  EXPECT_EQ(s->memory_mb, 1u);
  EXPECT_FALSE(s->welcomed);
  auto null_language = parse_settings(R"({"language": null, "welcomed": true})");
  ASSERT_TRUE(null_language);
  EXPECT_FALSE(null_language->language.has_value());
  EXPECT_TRUE(null_language->welcomed);
}

TEST(Settings, RefusesWrongValuesWithData) {
  // A null is an error for welcomed, although language accepts it as no value.
  for (const char* text : {R"({"memoryMb": 3000.5})", R"({"memoryMb": -1})", R"({"memoryMb": "2048"})",
                           R"({"memoryMb": 4294967296})", R"({"welcomed": null})",
                           R"({"motion": true, "motion": false})", "[]", "{"}) {
    SCOPED_TRACE(text);
    auto s = parse_settings(text);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), ErrorKind::Data);
  }
  EXPECT_EQ(parse_settings(R"({"motion": true, "motion": false})").error().message(),
            "duplicate field `motion` at line 1 column 25");
}

TEST(Settings, UnreadableFileIsIo) {
  TempDir dir;
  // A folder at the file's name exists but cannot be read as a file, which must not pass for a
  // missing file and yield defaults.
  fs::create_directory(dir / "settings.json");
  auto s = load_settings(dir.path());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), ErrorKind::Io);
}

TEST(Settings, WriterKeepsTheFieldOrderAndRoundTrips) {
  Settings s;
  s.memory_mb = 4096;
  s.creator = true;
  // An unset language is written as null, not left out.
  EXPECT_EQ(write_settings_json(s).dump(),
            R"({"language":null,"welcomed":false,"memoryMb":4096,"creator":true,"creatorAccess":false,"presence":true,"motion":true})");
  TempDir dir;
  s.language = "en";
  ASSERT_TRUE(write_json_atomic(dir / "settings.json", write_settings_json(s)));
  auto back = load_settings(dir.path());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}
