#include "tests/unit/loaders/processor_step_java.h"

#include <cstdlib>
#include <memory>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

namespace {

// Commands, read in order:
//   --write FILE TEXT   write TEXT to FILE (folders made)
//   --append FILE TEXT  append TEXT and a line break to FILE
//   --args FILE         write every argument, one a line, to FILE
//   --cwd FILE          write the working folder to FILE
//   --helper FILE       write Helper.value() (found through the class path) to FILE
//   --lines N           print "line 1" .. "line N" to standard output
//   --out TEXT          print TEXT to standard output without a line break
//   --err TEXT          print TEXT and a line break to standard error
//   --exit CODE         end with CODE
//   --sleep MS          wait MS milliseconds
constexpr const char* kStepSource = R"(package net.vantorel.testing.processors;

import java.nio.charset.StandardCharsets;
import java.nio.file.*;

public class AnInstallerStepWithAVeryLongClassName {
  static void write(String file, String text, OpenOption... options) throws Exception {
    Path path = Paths.get(file);
    if (path.getParent() != null) Files.createDirectories(path.getParent());
    Files.write(path, text.getBytes(StandardCharsets.UTF_8), options);
  }

  public static void main(String[] a) throws Exception {
    for (int i = 0; i < a.length; i++) {
      switch (a[i]) {
        case "--write": write(a[i + 1], a[i + 2]); i += 2; break;
        case "--append":
          write(a[i + 1], a[i + 2] + "\n", StandardOpenOption.CREATE, StandardOpenOption.APPEND);
          i += 2;
          break;
        case "--args": write(a[i + 1], String.join("\n", a)); i += 1; break;
        case "--cwd": write(a[i + 1], System.getProperty("user.dir")); i += 1; break;
        case "--helper":
          write(a[i + 1], (String) Class.forName("Helper").getMethod("value").invoke(null));
          i += 1;
          break;
        case "--lines":
          for (int n = 1; n <= Integer.parseInt(a[i + 1]); n++) System.out.println("line " + n);
          i += 1;
          break;
        case "--out": System.out.print(a[i + 1]); System.out.flush(); i += 1; break;
        case "--err": System.err.println(a[i + 1]); i += 1; break;
        case "--exit": System.out.flush(); System.exit(Integer.parseInt(a[i + 1])); break;
        case "--sleep": Thread.sleep(Long.parseLong(a[i + 1])); i += 1; break;
        default: break;
      }
    }
  }
}
)";

constexpr const char* kHelperSource = R"(public class Helper {
  public static String value() { return "from the helper jar"; }
}
)";

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

struct Built {
  TempDir dir;
  ProcessorJars jars;
  bool ok = false;
};

std::unique_ptr<Built> build() {
  auto built = std::make_unique<Built>();
  const auto& root = built->dir.path();
  write_text(root / "src/net/vantorel/testing/processors/AnInstallerStepWithAVeryLongClassName.java", kStepSource);
  write_text(root / "src/Helper.java", kHelperSource);
  built->jars = {root / "step.jar", root / "helper.jar"};
  built->ok =
      run("javac -nowarn -d " + quoted(root / "classes") + " " +
          quoted(root / "src/net/vantorel/testing/processors/AnInstallerStepWithAVeryLongClassName.java") + " " +
          quoted(root / "src/Helper.java") + " > /dev/null 2>&1") &&
      run("jar --create --file " + quoted(built->jars.step) + " --main-class " + kStepClass + " -C " +
          quoted(root / "classes") + " net > /dev/null 2>&1") &&
      run("jar --create --file " + quoted(built->jars.helper) + " -C " + quoted(root / "classes") +
          " Helper.class > /dev/null 2>&1");
  return built;
}

}  // namespace

const ProcessorJars* processor_jars() {
  static const std::unique_ptr<Built> built = build();
  return built->ok ? &built->jars : nullptr;
}

std::filesystem::path system_java() {
  for (const char* candidate : {"/usr/bin/java", "/usr/lib/jvm/default-java/bin/java"}) {
    if (std::filesystem::exists(candidate)) return candidate;
  }
  return {};
}

}  // namespace vantorel_test
