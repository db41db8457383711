#pragma once
// A player name turned into the game profile id through the game vendor's
// public profile lookup. No bearer travels with it.

#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json/json_value.h"
#include "core/launcher.h"

namespace launcher_core {

// A profile as the vendor writes it: its id, and the name in the vendor's
// letter case, which may differ from the one typed.
struct Player {
  std::string id;
  std::string name;
};

Result<Player> read_player(const json::Value& value);

// At least one character, each an ASCII letter, digit or underscore.
bool is_valid_player_name(std::string_view name);

// Cloud "unknownPlayer" for a name that is not valid (nothing is sent) or one
// the vendor does not know; Network "Mojang: <status>" for other answers.
Result<Player> look_up_player(const Launcher& launcher, std::string_view name, std::stop_token stop = {});

}  // namespace launcher_core
