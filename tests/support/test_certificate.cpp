/*
 * Runs the openssl command on the first call, keeps the two files in a temporary folder, and hands
 * the same paths to later callers. The folder is declared before the certificate because the files
 * are written into it; it is removed when the process exits normally.
 */
#include "tests/support/test_certificate.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

const TestCertificate& test_certificate() {
  static const TempDir dir;
  // If making it throws, the static stays uninitialised and the next call tries again.
  static const TestCertificate made = [] {
    TestCertificate c{dir / "certificate.pem", dir / "key.pem"};
    // With -nodes the key has no passphrase, so a server can load it unattended. The address is
    // also given as a subjectAltName, where TLS clients look for it.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        c.key.string() + "' -out '" + c.certificate.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    return c;
  }();
  return made;
}

}  // namespace vantorel_test
