// The list of commands and argument keys the page writes against
// (app/dispatch/commands.json) is the dispatcher's own table: same commands,
// same order, same keys. The page's side of the same list is checked by
// tests/page/commands.test.mjs.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/dispatch/command_table.h"
#include "tests/support/temp_dir.h"

using namespace vantorel;

TEST(CommandKeys, TheSharedListIsTheDispatchersTable) {
  const auto list = nlohmann::ordered_json::parse(
      vantorel_test::read_text(std::filesystem::path(VANTOREL_SOURCE_DIR) / "app/dispatch/commands.json"));
  ASSERT_TRUE(list.is_object());
  const auto table = command_table();
  ASSERT_EQ(list.size(), table.size());
  std::size_t index = 0;
  for (const auto& [name, keys] : list.items()) {
    const auto& row = table[index++];
    EXPECT_EQ(name, row.name) << "at position " << index;
    std::vector<std::string> read;
    for (const auto& a : row.args()) {
      if (!is_context_kind(a.kind)) read.emplace_back(a.key);
    }
    EXPECT_EQ(keys.get<std::vector<std::string>>(), read) << name;
  }
}
