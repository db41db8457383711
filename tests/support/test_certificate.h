#pragma once
// A self-signed certificate for 127.0.0.1, for fixture servers that speak TLS.

#include <filesystem>

namespace vantorel_test {

struct TestCertificate {
  std::filesystem::path certificate;  // PEM, also the one root a client must trust
  std::filesystem::path key;
};

// Made with the openssl command once per test process.
const TestCertificate& test_certificate();

}  // namespace vantorel_test
