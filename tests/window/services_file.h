#pragma once
// The file of endpoint addresses that the program accepts in automation mode,
// with every outside service at one fixture server.

#include <filesystem>
#include <string>

#include "tests/support/fixture_server.h"

namespace vantorel_test {

// Written as <home>/services.json: every outside service but the cloud at the
// fixture server. With `sign_in` a sign-in client id is configured, without it
// sign-in is off; with a `cloud` address the cloud is on there, without it the
// cloud is off.
std::filesystem::path services_file(const std::filesystem::path& home, const FixtureServer& server,
                                    bool sign_in = false, const std::string& cloud = "");

}  // namespace vantorel_test
