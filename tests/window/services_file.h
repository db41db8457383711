#pragma once
// The file of endpoint addresses that the program accepts in automation mode,
// with every outside service at one fixture server.

#include <filesystem>

#include "tests/support/fixture_server.h"

namespace vantorel_test {

// Written as <home>/services.json: no cloud, and with `sign_in` a sign-in
// client id is configured; without, sign-in is off.
std::filesystem::path services_file(const std::filesystem::path& home, const FixtureServer& server,
                                    bool sign_in = false);

}  // namespace vantorel_test
