/*
 * Pins the texts an error shows to the outside: its code, its message, its JSON form and its debug
 * form. A table covers the kinds built from a kind and an optional payload, while Io errors are
 * tested apart because they can carry a system error number. Changing a code or message in the
 * program means changing the row here too.
 */
#include "core/error.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "core/fs/files.h"

using namespace launcher_core;

TEST(LauncherError, EveryKindHasItsCodeAndMessage) {
  struct Case {
    LauncherError error;
    const char* code;
    const char* detail;
  };
  // Kinds given a payload return it as their message; the others have a fixed text. Cloud is the
  // one row whose payload also enters the code: notFound becomes cloud.notFound, which keeps it
  // apart from the plain notFound kind.
  const Case cases[] = {
      {LauncherError(ErrorKind::Network, "Couldn't connect to server"), "network", "Couldn't connect to server"},
      {LauncherError(ErrorKind::Data, "bad"), "data", "bad"},
      {LauncherError(ErrorKind::Integrity, "http://x/a"), "integrity", "http://x/a"},
      {LauncherError(ErrorKind::NotFound, "http://x/b"), "notFound", "http://x/b"},
      {LauncherError(ErrorKind::UnsupportedVersion, "1.0"), "unsupportedVersion", "1.0"},
      {LauncherError(ErrorKind::GameClosed, "log"), "gameClosed", "log"},
      {LauncherError(ErrorKind::LoaderInstall, "out"), "loaderInstall", "out"},
      {LauncherError(ErrorKind::Managed), "managed", "the instance is managed by its creator"},
      {LauncherError(ErrorKind::UnknownPack), "unknownPack", "the pack format is not known"},
      {LauncherError(ErrorKind::CurseForge), "curseForge", "CurseForge files are not available"},
      {LauncherError(ErrorKind::ImageTooLarge), "imageTooLarge", "the image is too large"},
      {LauncherError(ErrorKind::UnknownImage), "unknownImage", "the image format is not supported"},
      {LauncherError(ErrorKind::InvalidSkin), "invalidSkin", "the skin is not valid"},
      {LauncherError(ErrorKind::Cloud, "notFound"), "cloud.notFound", "notFound"},
      {LauncherError(ErrorKind::CloudNotConfigured), "cloudNotConfigured", "the cloud is not configured"},
      {LauncherError(ErrorKind::InvalidName), "invalidName", "invalid name"},
      {LauncherError(ErrorKind::Busy), "busy", "the instance is busy"},
      {LauncherError(ErrorKind::Running), "running", "the game is running"},
      {LauncherError(ErrorKind::Cancelled), "cancelled", "cancelled"},
      {LauncherError(ErrorKind::NoAccount), "noAccount", "no account selected"},
      {LauncherError(ErrorKind::LoginNotConfigured), "loginNotConfigured", "the client id is not configured"},
      {LauncherError(ErrorKind::LoginTimeout), "loginTimeout", "the sign-in timed out"},
      {LauncherError(ErrorKind::LoginDeclined), "loginDeclined", "the sign-in was declined"},
      {LauncherError(ErrorKind::SessionExpired), "sessionExpired", "the session expired"},
      {LauncherError(ErrorKind::AppNotApproved), "appNotApproved", "the app is not approved for the Minecraft API"},
      {LauncherError(ErrorKind::NoXboxProfile), "noXboxProfile", "the account has no Xbox profile"},
      {LauncherError(ErrorKind::XboxRegion), "xboxRegion", "Xbox Live is not available in this region"},
      {LauncherError(ErrorKind::ChildAccount), "childAccount", "the account belongs to a minor without a family"},
      {LauncherError(ErrorKind::NoMinecraft), "noMinecraft", "the account does not own Minecraft"},
      {LauncherError(ErrorKind::Login, "why"), "login", "why"},
      {LauncherError(ErrorKind::Vault, "locked"), "vault", "locked"},
  };
  // Ties the table to the number of kinds, so a newly added kind fails here until it gets a row.
  EXPECT_EQ(std::size(cases) + 1, static_cast<std::size_t>(kErrorKindCount));  // Io is checked below
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.message(), c.detail);
    const auto json = error_to_json(c.error);
    // The whole text is compared, which fixes the order of the keys, code before detail, and the
    // absence of spaces. The values pass through nlohmann's dump, so quotes and other special
    // characters are escaped as JSON needs.
    EXPECT_EQ(json.dump(), std::string("{\"code\":") + nlohmann::json(c.code).dump() +
                               ",\"detail\":" + nlohmann::json(c.detail).dump() + "}");
  }
}

TEST(LauncherError, IoCarriesTheSystemTextWithItsNumber) {
  // A real failed read is used, so the test also covers the way from the system's error number to
  // the error object.
  auto read = read_file("/definitely/not/here");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read.error().code(), "io");
  // The system's text is followed by its number, here 2 for ENOENT.
  EXPECT_EQ(read.error().message(), "No such file or directory (os error 2)");
  ASSERT_NE(read.error().cause(), nullptr);
  EXPECT_EQ(read.error().cause()->os_code, ENOENT);
  // Only an error that came from a cause has one; a plain Data error answers with a null pointer,
  // so callers must check before reading it.
  EXPECT_EQ(LauncherError(ErrorKind::Data, "x").cause(), nullptr);
}

TEST(LauncherError, DebugFormNamesTheKindAndPayload) {
  EXPECT_EQ(LauncherError(ErrorKind::Busy).debug(), "Busy");
  // The payload is quoted and its inner quote escaped with a backslash. A kind without a payload,
  // like Busy above, prints its bare name.
  EXPECT_EQ(LauncherError(ErrorKind::NotFound, "a\"b").debug(), "NotFound(\"a\\\"b\")");
  // Here the number stands apart from the text, as code 13, instead of following it in brackets as
  // in message().
  EXPECT_EQ(LauncherError::io_errno(EACCES).debug(), "Io(Os { code: 13, message: \"Permission denied\" })");
  // An Io error made from a text alone has no number, so its message is that text without any
  // suffix.
  EXPECT_EQ(LauncherError::io_message("cannot make an empty path absolute").message(),
            "cannot make an empty path absolute");
}
