/*
 * Checks the argument list handed to the presence program and the way that program is started. The
 * list is built from the settings' language, the instance's name, game version and visibility, and
 * the game's process id. Starting is tested with a shell script that writes down what it received,
 * and with a path where no program exists.
 */
#include "core/launch/presence_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "core/fs/files.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
namespace fs = std::filesystem;

namespace {

// Without a visibility the instance gets no remote part at all, which is a different case from a
// remote with a public one.
Instance instance_with(std::optional<std::string> visibility) {
  Instance instance;
  instance.id = "alpha";
  instance.name = "My world";
  instance.minecraft = "1.20.1";
  if (visibility) {
    instance.remote = Remote{};
    instance.remote->visibility = *visibility;
  }
  return instance;
}

Settings with_language(std::optional<std::string> language) {
  Settings settings;
  settings.language = std::move(language);
  return settings;
}

}  // namespace

TEST(PresenceArguments, LanguageAndPrivacyChooseTheTexts) {
  struct Case {
    std::optional<std::string> language;
    std::optional<std::string> visibility;
    const char* details;
    const char* label;
  };
  // No language and "es" give the Spanish texts; other values, "ES" included, give the English
  // ones. Only the exact word "private" hides the instance's name, so "Private" still shows "My
  // world".
  const Case cases[] = {
      {std::nullopt, std::nullopt, "My world", "Dejar de mostrar en Discord"},
      {"es", "private", "Instancia privada", "Dejar de mostrar en Discord"},
      {"en", "private", "Private instance", "Stop showing on Discord"},
      {"fr", "public", "My world", "Stop showing on Discord"},
      {"ES", "Private", "My world", "Stop showing on Discord"},
      {"en", "unlisted", "My world", "Stop showing on Discord"},
  };
  for (const auto& c : cases) {
    const auto args =
        launch::presence_arguments(with_language(c.language), instance_with(c.visibility), 4321);
    const std::vector<std::string> expected = {"--presence", "4321", c.details, "Minecraft 1.20.1", c.label};
    EXPECT_EQ(args, expected) << c.language.value_or("-") << " " << c.visibility.value_or("-");
  }
}

TEST(StartPresence, StartsTheProgramDetachedWithTheFiveArguments) {
  vantorel_test::TempDir dir;
  const fs::path program = dir / "presence.sh";
  const fs::path written = dir / "args.txt";
  // The script writes to a ".part" file and renames it at the end, so once args.txt exists it is
  // complete and the loop below cannot read half of it.
  ASSERT_TRUE(write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + written.string() + ".part'\nmv '" +
                                      written.string() + ".part' '" + written.string() + "'\n"));
  ::chmod(program.c_str(), 0755);
  EXPECT_TRUE(launch::start_presence(program, with_language("en"), instance_with(std::nullopt), 99));
  // Waits at most 3000 times 10 ms, about 30 seconds, and goes on as soon as the file appears.
  for (int i = 0; i < 3000 && !fs::exists(written); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(read_file(written).value_or(""),
            "--presence\n99\nMy world\nMinecraft 1.20.1\nStop showing on Discord\n");
}

TEST(StartPresence, AProgramThatCannotStartIsIgnored) {
  vantorel_test::TempDir dir;
  // A failed start comes back as false.
  EXPECT_FALSE(
      launch::start_presence(dir / "missing", with_language(std::nullopt), instance_with(std::nullopt), 1));
}
