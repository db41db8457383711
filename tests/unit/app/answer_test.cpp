/*
 * Pins the exact text of answers. value_answer turns a JSON value into compact text, error_answer
 * turns a LauncherError into an object with a code and a detail, and run_command gives an
 * exception from a command body that same error form. Texts are compared byte for byte, so key
 * order and escaping count.
 */
#include "app/dispatch/answer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/dispatch/command_binding.h"
#include "app/dispatch/dispatch.h"
#include "tests/support/command_harness.h"

using namespace vantorel;
using launcher_core::ErrorKind;
using launcher_core::LauncherError;

TEST(Answer, ValuesAreCompactJsonAndErrorsTheErrorObject) {
  // ordered_json keeps the order of insertion; the plain json type would sort the keys and put
  // memoryMb before name.
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["name"] = "Mi mundo";
  record["memoryMb"] = 4096;
  record["tags"] = {"a", "b"};
  const Answer value = value_answer(record);
  EXPECT_EQ(value.kind, Answer::Kind::Value);
  EXPECT_EQ(value.text, R"({"name":"Mi mundo","memoryMb":4096,"tags":["a","b"]})");
  EXPECT_EQ(value_answer(nullptr).text, "null");
  EXPECT_EQ(value_answer(true).text, "true");
  EXPECT_EQ(value_answer(18446744073709551615ull).text, "18446744073709551615");

  // The message becomes the detail, and for Cloud it also extends the code: "codeExpired" gives
  // "cloud.codeExpired". Busy has no message here and brings its own sentence.
  const std::pair<LauncherError, const char*> errors[] = {
      {LauncherError(ErrorKind::Busy), R"({"code":"busy","detail":"the instance is busy"})"},
      {LauncherError(ErrorKind::Cloud, "codeExpired"),
       R"({"code":"cloud.codeExpired","detail":"codeExpired"})"},
      {LauncherError(ErrorKind::Data, "say \"hi\"\n"), R"({"code":"data","detail":"say \"hi\"\n"})"},
  };
  for (const auto& [error, text] : errors) {
    const Answer answer = error_answer(error);
    EXPECT_EQ(answer.kind, Answer::Kind::Error);
    EXPECT_EQ(answer.text, text);
  }
}

TEST(Answer, InvalidUtf8IsReplacedInsteadOfFailing) {
  // The lone byte FF becomes U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(value_answer(std::string("a\xff")).text, "\"a\xef\xbf\xbd\"");
  EXPECT_EQ(error_answer(LauncherError(ErrorKind::Io, "bad \xc3")).text,
            "{\"code\":\"io\",\"detail\":\"bad \xef\xbf\xbd\"}");
}

namespace {
commands::BodyResult throwing_body(const std::string&) {
  throw std::runtime_error("out of luck");
}
constexpr CommandRow kThrowing = command<&throwing_body>("throwing", Runs::Loop, Area::Shell, job::none(),
                                                          ReplyKind::Null, {arg::text("id")});
}  // namespace

TEST(Answer, ABodyThatThrowsIsStillAnsweredOnce) {
  vantorel_test::CommandHarness harness;
  // The payload holds the id the row asks for, so the body is reached and the error is its own
  // exception, not a refusal.
  const Answer answer = run_command(kThrowing, harness.context(), CommandPayload::json(R"({"id":"x"})"));
  EXPECT_EQ(answer.kind, Answer::Kind::Error);
  EXPECT_EQ(answer.text, R"({"code":"io","detail":"out of luck"})");
}
