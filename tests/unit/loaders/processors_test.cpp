// Installer steps: variables and argument tokens, and real runs of a Java
// step built at test time (skipped where the machine has no JDK).

#include "core/loaders/processors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/loaders/maven.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/loaders/processor_step_java.h"
#include "tests/unit/loaders/zip_builder.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using vantorel_test::digest_of;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;

namespace {

// These coordinates map to the library paths where ProcessorRuns puts the two built jars. kStep is
// also the text a failed step's error begins with, so the failure tests compare against it.
constexpr const char* kStep = "net.vantorel.test:step:1";
constexpr const char* kHelper = "net.vantorel.test:helper:1";

// Works out paths below a temporary data folder but creates none of them, so a test that runs
// processors creates folder_ first. Members are initialised in the order of their declaration and
// each path builds on those above it, so that order has to stay.
class ProcessorSetup : public testing::Test {
 protected:
  // The result is dereferenced unchecked, so the coordinate passed in has to be well formed.
  std::filesystem::path library(const char* coordinate) const { return *coordinate_file(libraries_, coordinate); }

  TempDir dir_;
  std::filesystem::path data_ = dir_.path() / "data";
  std::filesystem::path libraries_ = data_ / "libraries";
  std::filesystem::path folder_ = data_ / "versions" / "forge-47.4.23-1.20.1";
  // A successful run leaves this file behind, empty. While it exists, an unforced run returns at
  // once.
  std::filesystem::path marker_ = folder_ / "patched";
};

}  // namespace

// The form of a value decides how it is read: quotes make it literal, brackets make it a library
// path, a leading slash places it below folder_, and other text stays as written.
TEST_F(ProcessorSetup, InstallerVariablesResolveTheirTokensAndTheFixedOnesWin) {
  Patching patching;
  // Quotes are stripped from both ends however many there are, so 'a'' gives a and a lone quote
  // gives nothing. In QLIB the quotes shield the brackets, so the coordinate stays text, while LIB
  // becomes net/x/y/1/y-1.txt below the libraries folder. ROOT and SIDE are set here only to lose
  // against the fixed values.
  patching.data = {{"Q", "'literal'"},
                   {"LONE", "'"},
                   {"TRAIL", "'a''"},
                   {"LIB", "[net.x:y:1@txt]"},
                   {"QLIB", "'[net.x:y:1]'"},
                   {"DATA", "/data/client.lzma"},
                   {"PLAIN", "plain {ROOT}"},
                   {"ROOT", "the profile's root"},
                   {"SIDE", "server"}};
  const auto variables = installer_variables(data_, patching, "1.20.1", folder_);
  ASSERT_TRUE(variables) << variables.error().message();
  // The whole map is compared, so an extra or lost variable fails too. PLAIN still holds {ROOT},
  // because values are not expanded inside one another.
  const InstallerVariables expected = {
      {"Q", "literal"},
      {"LONE", ""},
      {"TRAIL", "a"},
      {"LIB", (libraries_ / "net/x/y/1/y-1.txt").string()},
      {"QLIB", "[net.x:y:1]"},
      {"DATA", (folder_ / "data/client.lzma").string()},
      {"PLAIN", "plain {ROOT}"},
      {"ROOT", folder_.string()},
      {"SIDE", "client"},
      {"MINECRAFT_VERSION", "1.20.1"},
      {"MINECRAFT_JAR", (data_ / "versions/1.20.1/client.jar").string()},
      {"INSTALLER", (folder_ / "installer.jar").string()},
      {"LIBRARY_DIR", libraries_.string()},
  };
  EXPECT_EQ(*variables, expected);
}

TEST_F(ProcessorSetup, InstallerVariablesThatCannotBeResolvedFail) {
  struct Case {
    const char* value;
    const char* minecraft;
    const char* message;
  };
  // The path in "/data/" has an empty segment after its last slash, which is why that message ends
  // right after the colon. "a:b" lacks the third part of a coordinate. The last row has a good
  // value and a bad version: the version becomes a folder name in MINECRAFT_JAR, so it is checked
  // as a path segment as well.
  const Case cases[] = {
      {"/data/../escape", "1.20.1", "unsafe path segment: .."},
      {"/data/", "1.20.1", "unsafe path segment: "},
      {"[a:b]", "1.20.1", "bad library name: a:b"},
      {"plain", "../1.20.1", "unsafe path segment: ../1.20.1"},
  };
  for (const auto& c : cases) {
    Patching patching;
    patching.data = {{"X", c.value}};
    const auto variables = installer_variables(data_, patching, c.minecraft, folder_);
    ASSERT_FALSE(variables) << c.value;
    EXPECT_EQ(variables.error(), LauncherError(ErrorKind::Data, c.message));
  }
}

TEST_F(ProcessorSetup, ArgumentTokens) {
  const InstallerVariables variables = {{"ROOT", "/v"}, {"SIDE", "client"}, {"LIB", "[a:b:1]"}, {"EMPTY", ""}};
  struct Case {
    const char* text;
    std::string resolved;
  };
  // Brackets count only when they wrap the whole argument, so "--x=[net.x:y:1]" passes through
  // unchanged. Placeholders are replaced anywhere in the text, but one without its closing brace
  // stays as it is: a{ROOT}b{SIDE}c{ROOT becomes a, /v, b, client and then the literal c{ROOT. The
  // row with EMPTY ends as an empty argument, which is a valid result and not an error.
  const Case cases[] = {
      {"[net.x:y:1]", (libraries_ / "net/x/y/1/y-1.jar").string()},
      {"[net.x:y:1:slim@zip]", (libraries_ / "net/x/y/1/y-1-slim.zip").string()},
      {"--x=[net.x:y:1]", "--x=[net.x:y:1]"},
      {"'[net.x:y:1]'", "[net.x:y:1]"},
      {"{ROOT}/out/file.jar", "/v/out/file.jar"},
      {"'{SIDE}'", "client"},
      {"{ROOT", "{ROOT"},
      {"a{ROOT}b{SIDE}c{ROOT", "a/vbclientc{ROOT"},
      {"{LIB}", "[a:b:1]"},  // a value is not read again
      {"x}{ROOT}", "x}/v"},
      {"''{EMPTY}''", ""},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_processor_argument(c.text, variables, libraries_);
    ASSERT_TRUE(resolved) << c.text << ": " << resolved.error().message();
    EXPECT_EQ(*resolved, c.resolved) << c.text;
  }
  // A closed placeholder with an unknown name is an error, unlike the unclosed ones above, and {}
  // counts as a lookup of the empty name.
  EXPECT_EQ(resolve_processor_argument("--in {NOPE}", variables, libraries_).error(),
            LauncherError(ErrorKind::Data, "unknown installer variable: NOPE"));
  EXPECT_EQ(resolve_processor_argument("{}", variables, libraries_).error(),
            LauncherError(ErrorKind::Data, "unknown installer variable: "));
  // The parts of a coordinate turn into path segments, so a ".." inside one is refused before it
  // can lead out of the libraries folder.
  EXPECT_EQ(resolve_processor_argument("[x:../1:2]", variables, libraries_).error(),
            LauncherError(ErrorKind::Data, "unsafe path segment: .."));
}

TEST(ProcessorManifest, MainClassWithContinuationLines) {
  struct Case {
    const char* manifest;
    std::optional<std::string> main_class;
  };
  // A line that starts with a space continues the one before it: that space is dropped and nothing
  // is put in its place, so "a.", " b." and " C" join to a.b.C. The key is matched with its exact
  // case, the first of two entries wins, and spaces and tabs around the value are trimmed.
  const Case cases[] = {
      {"Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n", "a.B"},
      {"Manifest-Version: 1.0\r\nMain-Class: net.vantorel.testing.processors.AnInsta\r\n llerStep\r\nX: y\r\n",
       "net.vantorel.testing.processors.AnInstallerStep"},
      {"Main-Class: a.\n b.\n C\n", "a.b.C"},
      {"Main-Class:   spaced.Name  \t\r\n", "spaced.Name"},
      {"Main-Class: first\nMain-Class: second\n", "first"},
      {"main-class: a.B\n", std::nullopt},
      {"Manifest-Version: 1.0\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(manifest_main_class(c.manifest), c.main_class) << c.manifest;
  using Lines = std::vector<std::string_view>;
  // A line break ends a line and does not open another, so "a\nb\n" has two lines, "\n\n" has two
  // empty ones and empty text has none.
  EXPECT_EQ(text_lines("a\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(text_lines("a\r\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(text_lines("\n\n"), (Lines{"", ""}));
  EXPECT_EQ(text_lines(""), Lines{});
}

TEST_F(ProcessorSetup, OutputsMatchByTheDigestTheirLengthNames) {
  write_text(dir_ / "a", "alpha");
  write_text(dir_ / "b", "beta");
  // With nothing to compare the answer is true, so a caller has to treat a step without outputs as
  // a case of its own; the forced run in TheMarkerEndsEveryLaterCallUnlessForced shows that such a
  // step still runs.
  EXPECT_TRUE(outputs_match({}));
  // An expected value names no algorithm. Its length tells which digest to compute, so one map can
  // mix both kinds.
  EXPECT_TRUE(outputs_match({{dir_ / "a", digest_of("alpha")}, {dir_ / "b", digest_of("beta", 64)}}));
  EXPECT_FALSE(outputs_match({{dir_ / "a", digest_of("alpha")}, {dir_ / "b", digest_of("other")}}));
  // A missing file does not count as an empty one: even the digest of empty text fails to match
  // it.
  EXPECT_FALSE(outputs_match({{dir_ / "missing", digest_of("")}}));
  std::string upper = digest_of("alpha");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The digests are compared as text, so the same hex digits in upper case do not match.
  EXPECT_FALSE(outputs_match({{dir_ / "a", upper}}));
}

namespace {

// Adds a real java and the two built jars to the paths of ProcessorSetup, so that run() goes
// through the whole path from tokens to a finished process.
class ProcessorRuns : public ProcessorSetup {
 protected:
  void SetUp() override {
    java_ = vantorel_test::system_java();
    jars_ = vantorel_test::processor_jars();
    // A skip in SetUp also keeps the test body from running, so the code below and the tests can
    // use java_ and jars_ without checking them again.
    if (java_.empty() || jars_ == nullptr) GTEST_SKIP() << "no JDK on this machine";
    std::filesystem::create_directories(library(kStep).parent_path());
    std::filesystem::create_directories(library(kHelper).parent_path());
    std::filesystem::copy_file(jars_->step, library(kStep));
    std::filesystem::copy_file(jars_->helper, library(kHelper));
    // Steps run with this folder as their working directory, and the marker is written into it.
    std::filesystem::create_directories(folder_);
  }

  // The helper jar is put on the class path of each step built here, while the outputs stay empty
  // unless a test declares some.
  static Processor step(std::vector<std::string> args, minecraft::TextMap<std::string> outputs = {}) {
    return Processor{kStep, {kHelper}, std::move(args), std::move(outputs), std::nullopt};
  }

  Status run(const Patching& patching, bool force = false, std::stop_token stop = {}) {
    return run_processors(data_, patching, "1.20.1", folder_, java_, force, stop);
  }

  std::filesystem::path java_;
  const vantorel_test::ProcessorJars* jars_ = nullptr;
};

}  // namespace

TEST_F(ProcessorRuns, AStepRunsWithResolvedArgumentsInTheLoaderFolder) {
  Patching patching;
  // The digest is wrapped in quotes to be taken literally. PATCHED turns into
  // folder_/data/patched.jar, the path that the step writes and that its declared output is
  // checked at.
  patching.data = {{"PATCHED", "/data/patched.jar"}, {"PATCHED_SHA", "'" + digest_of("patched bytes") + "'"},
                   {"MAPPINGS", "[net.x:mappings:1@txt]"}};
  // Both sides of an output entry go through the same token rules as the arguments: {PATCHED}
  // gives the file and {PATCHED_SHA} the digest it must have after the step.
  patching.processors.push_back(step({"--write", "{PATCHED}", "patched bytes", "--cwd", "{ROOT}/cwd.txt", "--helper",
                                      "{ROOT}/helper.txt", "--args", "{ROOT}/args.txt", "'{SIDE}'", "{MAPPINGS}",
                                      "[net.x:y:1]", "{MINECRAFT_JAR}"},
                                     {{"{PATCHED}", "{PATCHED_SHA}"}}));
  const auto status = run(patching);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(read_text(folder_ / "data/patched.jar"), "patched bytes");
  EXPECT_EQ(std::filesystem::path(read_text(folder_ / "cwd.txt")), folder_);
  // This text comes from the class in the other jar, so it proves that the class path reached the
  // process.
  EXPECT_EQ(read_text(folder_ / "helper.txt"), "from the helper jar");
  const std::string args = read_text(folder_ / "args.txt");
  // The step writes its arguments one to a line, so a single search checks four neighbours and
  // their order: the quoted {SIDE}, a variable holding a library path, a bracketed library and the
  // client jar.
  EXPECT_NE(args.find("\nclient\n" + (libraries_ / "net/x/mappings/1/mappings-1.txt").string() + "\n" +
                      (libraries_ / "net/x/y/1/y-1.jar").string() + "\n" +
                      (data_ / "versions/1.20.1/client.jar").string()),
            std::string::npos)
      << args;
  EXPECT_TRUE(std::filesystem::exists(marker_));
  EXPECT_EQ(std::filesystem::file_size(marker_), 0u);
}

TEST_F(ProcessorRuns, TheMarkerEndsEveryLaterCallUnlessForced) {
  Patching patching;
  patching.processors.push_back(step({"--append", "{ROOT}/runs.log", "ran"}));
  ASSERT_TRUE(run(patching));
  EXPECT_EQ(read_text(folder_ / "runs.log"), "ran\n");

  // Marker present: not even the changed, unresolvable steps are looked at.
  Patching changed = patching;
  // This token cannot be resolved, so a run that got as far as reading the steps would fail here.
  changed.processors.push_back(step({"{NOPE}"}));
  ASSERT_TRUE(run(changed));
  EXPECT_EQ(read_text(folder_ / "runs.log"), "ran\n");

  // Forced: the variables are built again, and a step without outputs runs again.
  write_text(marker_, "stale");
  ASSERT_TRUE(run(patching, true));
  EXPECT_EQ(read_text(folder_ / "runs.log"), "ran\nran\n");
  EXPECT_EQ(std::filesystem::file_size(marker_), 0u);
  // The same list that passed while the marker was honoured now fails, because force makes the run
  // read the steps.
  EXPECT_EQ(run(changed, true).error(), LauncherError(ErrorKind::Data, "unknown installer variable: NOPE"));
}

TEST_F(ProcessorRuns, StepsWhoseOutputsMatchAreSkippedOthersRunAgain) {
  Patching patching;
  patching.data = {{"SHA_A", "'" + digest_of("a") + "'"}, {"SHA_B", "'" + digest_of("b") + "'"}};
  // Each step adds its own word to the log, so the log counts how often each one ran.
  patching.processors.push_back(
      step({"--write", "{ROOT}/a.out", "a", "--append", "{ROOT}/runs.log", "first"}, {{"{ROOT}/a.out", "{SHA_A}"}}));
  patching.processors.push_back(
      step({"--write", "{ROOT}/b.out", "b", "--append", "{ROOT}/runs.log", "second"}, {{"{ROOT}/b.out", "{SHA_B}"}}));
  ASSERT_TRUE(run(patching));
  EXPECT_EQ(read_text(folder_ / "runs.log"), "first\nsecond\n");

  // A changed output makes only its own step run again.
  write_text(folder_ / "b.out", "damaged");
  // The marker from the first run exists, so force is needed to get to the steps at all. Force
  // does not override the digests: a.out still matches and its step is skipped, b.out does not and
  // its step adds one more "second".
  ASSERT_TRUE(run(patching, true));
  EXPECT_EQ(read_text(folder_ / "runs.log"), "first\nsecond\nsecond\n");
  EXPECT_EQ(read_text(folder_ / "b.out"), "b");
}

TEST_F(ProcessorRuns, AFailingStepReportsItsLastTwelveLines) {
  struct Case {
    std::vector<std::string> args;
    std::string detail;
  };
  std::string last_twelve;
  // Of 30 lines the last twelve are 19 to 30, joined without a line break at the end.
  for (int n = 19; n <= 30; ++n) last_twelve += (n > 19 ? "\n" : "") + std::string("line ") + std::to_string(n);
  // The detail is the coordinate, a line break and then the tail, so a silent step still leaves
  // that line break. Standard output and standard error are joined with nothing between them: "no
  // break" ends without a line break, so "first error" continues its line. The final line break is
  // dropped.
  const Case cases[] = {
      {{"--lines", "30", "--exit", "1"}, std::string(kStep) + "\n" + last_twelve},
      {{"--exit", "1"}, std::string(kStep) + "\n"},
      {{"--lines", "2", "--out", "no break", "--err", "first error", "--err", "second", "--exit", "3"},
       std::string(kStep) + "\nline 1\nline 2\nno breakfirst error\nsecond"},
  };
  for (const auto& c : cases) {
    Patching patching;
    patching.processors.push_back(step(c.args));
    const auto status = run(patching);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), LauncherError(ErrorKind::LoaderInstall, c.detail));
    // A failed run must leave no marker, or the next call would take the loader as installed. Here
    // it also lets the next case run without force.
    EXPECT_FALSE(std::filesystem::exists(marker_));
  }
}

TEST_F(ProcessorRuns, ASuccessfulStepThatLeavesAnOutputMissingIsIntegrity) {
  Patching patching;
  // The step ends with success and writes the first output correctly, but nothing creates the
  // second, so the check after the run is what fails.
  patching.processors.push_back(step({"--write", "{ROOT}/written", "x"},
                                     {{"{ROOT}/written", digest_of("x")}, {"{ROOT}/never", digest_of("y")}}));
  patching.processors.push_back(step({"--append", "{ROOT}/runs.log", "later step"}));
  const auto status = run(patching);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), LauncherError(ErrorKind::Integrity, kStep));
  // The list stops at the first failure, so the second step never started.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "runs.log"));
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(ProcessorRuns, EmptyStepListStillBuildsTheVariables) {
  Patching patching;
  ASSERT_TRUE(run(patching));
  EXPECT_TRUE(std::filesystem::exists(marker_));
  // With the marker still there the next run would return at once and never look at BAD.
  std::filesystem::remove(marker_);
  patching.data = {{"BAD", "[a:b]"}};
  EXPECT_EQ(run(patching).error(), LauncherError(ErrorKind::Data, "bad library name: a:b"));
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(ProcessorSetup, JarsThatCannotBeRunFailBeforeAnyProcessStarts) {
  std::filesystem::create_directories(folder_);
  // The "java" here would leave a trace if it ever ran.
  const auto java = dir_ / "java";
  // The script would leave its trace in its working directory, which for a step is folder_; the
  // check at the end looks there.
  write_text(java, "#!/bin/sh\ntouch \"$PWD/java-ran\"\n");
  std::filesystem::permissions(java, std::filesystem::perms::owner_all);
  vantorel_test::write_zip(*coordinate_file(libraries_, "net.x:no-main:1"),
                           {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"}});
  vantorel_test::write_zip(*coordinate_file(libraries_, "net.x:no-manifest:1"), {{"a.class", "x"}});
  write_text(*coordinate_file(libraries_, "net.x:not-zip:1"), "plain text");
  struct Case {
    std::string jar;
    std::vector<std::string> classpath;
    std::vector<std::string> args;
    LauncherError error;
  };
  // The last two rows reuse the jar without a main class but expect other errors, which fixes the
  // order: a bad class path entry or argument is reported ahead of the missing main class.
  const Case cases[] = {
      {"net.x:no-main:1", {}, {}, LauncherError(ErrorKind::Data, "no main class in " +
                                                                   coordinate_file(libraries_, "net.x:no-main:1")->string())},
      {"net.x:no-manifest:1", {}, {}, LauncherError(ErrorKind::Data, "specified file not found in archive")},
      {"net.x:missing:1", {}, {}, LauncherError::io_errno(ENOENT)},
      {"net.x:no-main:1", {"bad"}, {}, LauncherError(ErrorKind::Data, "bad library name: bad")},
      {"net.x:no-main:1", {}, {"{UNKNOWN}"}, LauncherError(ErrorKind::Data, "unknown installer variable: UNKNOWN")},
  };
  for (const auto& c : cases) {
    Patching patching;
    patching.processors.push_back(Processor{c.jar, c.classpath, c.args, {}, std::nullopt});
    const auto status = run_processors(data_, patching, "1.20.1", folder_, java, false);
    ASSERT_FALSE(status) << c.jar;
    EXPECT_EQ(status.error(), c.error) << c.jar;
  }
  // Kept apart from the table because only the kind of error is checked here and not its wording.
  Patching not_zip;
  not_zip.processors.push_back(Processor{"net.x:not-zip:1", {}, {}, {}, std::nullopt});
  const auto status = run_processors(data_, not_zip, "1.20.1", folder_, java, false);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().kind(), ErrorKind::Data);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "java-ran"));
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(ProcessorSetup, AJavaThatCannotStartIsIo) {
  std::filesystem::create_directories(folder_);
  // The manifest names a main class, so the run gets past the jar checks and the error can only
  // come from starting java. The class itself need not exist.
  vantorel_test::write_zip(*coordinate_file(libraries_, "net.x:step:1"),
                           {{"META-INF/MANIFEST.MF", "Main-Class: x.Y\r\n"}});
  Patching patching;
  patching.processors.push_back(Processor{"net.x:step:1", {}, {}, {}, std::nullopt});
  const auto status = run_processors(data_, patching, "1.20.1", folder_, data_ / "runtimes/none/bin/java", false);
  EXPECT_EQ(status.error(), LauncherError::io_errno(ENOENT));
}

TEST_F(ProcessorSetup, ACancelledStepIsKilledWithEverythingItStarted) {
  std::filesystem::create_directories(folder_);
  vantorel_test::write_zip(*coordinate_file(libraries_, "net.x:step:1"),
                           {{"META-INF/MANIFEST.MF", "Main-Class: x.Y\r\n"}});
  // A stand-in for java whose work outlives it unless its group is killed.
  const auto java = dir_ / "java";
  // The shell starts a background sleep, records its process id and waits. The id is written to a
  // temporary name and then renamed, so the test never reads a half-written number.
  write_text(java,
             "#!/bin/sh\nsleep 60 &\necho $! > \"$PWD/worker.pid.tmp\"; mv \"$PWD/worker.pid.tmp\" \"$PWD/worker.pid\"\n"
             "wait\n");
  std::filesystem::permissions(java, std::filesystem::perms::owner_all);
  Patching patching;
  patching.processors.push_back(Processor{"net.x:step:1", {}, {}, {}, std::nullopt});

  std::stop_source stop;
  // Empty until the runner has finished. It is read only after join(), which orders the write in
  // the thread before the read here.
  std::optional<Status> status;
  std::thread runner([&] { status = run_processors(data_, patching, "1.20.1", folder_, java, false, stop.get_token()); });
  pid_t worker = 0;
  // Waits up to 1000 times 5 ms, about five seconds, until the worker is known to run; a stop
  // requested earlier could arrive before there is a process to kill.
  for (int i = 0; i < 1000 && worker == 0; ++i) {
    std::ifstream in(folder_ / "worker.pid");
    if (!(in >> worker)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(worker, 0);
  stop.request_stop();
  runner.join();
  ASSERT_TRUE(status && !*status);
  EXPECT_EQ(status->error().kind(), ErrorKind::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(marker_));
  bool ended = false;
  // The signal takes effect a little later, so this polls for up to 500 times 10 ms. Both waits
  // together stay far below the 60 seconds of the sleep, so the worker cannot have ended by
  // itself.
  for (int i = 0; i < 500 && !ended; ++i) {
    std::ifstream stat("/proc/" + std::to_string(worker) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // A killed process stays a zombie until its parent collects it, so state Z counts as ended
    // just like a missing stat file. The state follows the name in brackets, as in "123 (sleep)
    // Z".
    ended = !stat || text.find(") Z") != std::string::npos;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended);
}
