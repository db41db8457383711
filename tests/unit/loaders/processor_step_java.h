#pragma once
// A Forge-style processor built at test time with the machine's javac and
// jar: a step whose arguments say what to do, and a helper class that only
// reaches it through the class path.

#include <filesystem>
#include <string>

namespace vantorel_test {

struct ProcessorJars {
  std::filesystem::path step;    // main class kStepClass, named in a wrapped manifest line
  std::filesystem::path helper;  // class Helper
};

// The step's class: long enough that the jar tool continues its
// Main-Class line in the manifest.
inline constexpr const char* kStepClass = "net.vantorel.testing.processors.AnInstallerStepWithAVeryLongClassName";

// Built once per test run; none when the machine has no JDK.
const ProcessorJars* processor_jars();

// The machine's java, or an empty path.
std::filesystem::path system_java();

}  // namespace vantorel_test
