#pragma once
// A "game" for launch tests: a tiny jar built with the machine's javac, and a
// data folder laid out as an installation leaves it (version folder with the
// jar as client.jar, a runtime whose bin/java links to the system java, the
// game folder and the instance record).
//
// The jar's first argument chooses what it does:
//   window      writes seen.txt (working folder, then the environment), then
//               "LWJGL" into logs/latest.log, then waits to be killed
//   silent      waits to be killed
//   fail        writes three lines to standard error and exits with 1
//   lines       writes twenty numbered lines to standard error and exits with 2
//   flood       writes one line of 64 MiB ("x"s, then "END") to standard
//               error and exits with 3
//   exit0       exits with 0 at once
//   late-exit   exits with 0 after 800 ms, writing nothing
//   anything else (a real document's first game argument) writes its
//               arguments, one a line, to arguments.txt and some system
//               properties (name=value) to properties.txt, then exits with 7

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/accounts/game_session.h"
#include "core/instances/instance.h"
#include "core/minecraft/version.h"

namespace vantorel_test {

inline constexpr const char* kFixtureGameVersion = "1.0-fixture";
inline constexpr const char* kFixtureComponent = "java-fixture";
inline constexpr const char* kFixtureMainClass = "FixtureGame";
inline constexpr int kRecordedExit = 7;

// The jar's bytes; built once per machine and kept in the temporary folder.
const std::string& fixture_game_jar();

// A version that runs the jar in the given mode.
launcher_core::minecraft::Version fixture_version(const std::string& mode);

// Lays the version folder, the runtime and the instance record out under data.
launcher_core::Instance install_fixture_game(const std::filesystem::path& data, const std::string& id);
// The same for another version, whose client jar is the fixture game.
launcher_core::Instance install_fixture_game(const std::filesystem::path& data, const std::string& id,
                                             const launcher_core::minecraft::Version& version);

// The text's lines; a final line break opens no further line.
std::vector<std::string> lines_of(const std::string& text);

// The runtime's bin/java as a link to the system java.
void link_system_java(const std::filesystem::path& java);

launcher_core::GameSession fixture_session();

// Kills a started game's whole group when the test ends.
class GameReaper {
 public:
  GameReaper() = default;
  GameReaper(const GameReaper&) = delete;
  GameReaper& operator=(const GameReaper&) = delete;
  ~GameReaper();
  void add(pid_t pid) { pids_.push_back(pid); }

 private:
  std::vector<pid_t> pids_;
};

}  // namespace vantorel_test
