#pragma once
// What the end-to-end tests of the real program share: the services file that
// moves its outside services to loopback, a wait on the page, and the
// desktop's browser that a sign-in opens.

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/fixture_server.h"
#include "tests/unit/install/fake_game.h"
#include "tests/window/services_file.h"
#include "tests/window/webdriver.h"

namespace vantorel_test {

// Runs a script in the page until it answers something other than null, for
// at most `seconds`; answers the last value.
nlohmann::json wait_for(WebDriverSession& session, const std::string& script, int seconds = 20);

// Types the text into the field as a user does: its value, then the input
// event. The field is waited for as WebDriverSession::click waits; a failure
// names the selector.
::testing::AssertionResult type_into(WebDriverSession& session, const std::string& selector,
                                     const std::string& text, std::chrono::milliseconds limit = kElementWait);

// The desktop's browser for the program of one test: a handler of http and
// https addresses registered in `home` that fetches the page and follows its
// redirects, as a user who signs in on the service's page would.
void install_browser(const std::filesystem::path& home);

// The decoded value of one key of a raw query, empty when it is absent.
std::string query_value(std::string_view query, std::string_view key);

// The sign-in page of the fixture services: straight back to the program with
// a code and the state it sent.
void answer_sign_in_page(FixtureServer& server);

// Makes the fake game version run: its client jar is the fixture game, run in
// its "window" mode by the system's java.
void make_playable(FakeGame& game);

}  // namespace vantorel_test
