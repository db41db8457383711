/*
 * Checks how the look of a published instance, its title, theme and pictures, is sent to the
 * creator service. Pictures go up first as PUT requests, then one PATCH carries the look and names
 * them by digest, so the look never refers to a picture that failed to upload. The push loads the
 * instance from disk by its id, which is why each test saves its changes before pushing.
 */
#include "core/cloud/look_push.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/accounts/vault.h"
#include "core/fs/paths.h"
#include "core/instances/instance_store.h"
#include "tests/support/sample_instance.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/support/creator_studio_service.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

// The service registers on the fixture's cloud, so the fixture member has to be declared, and thus
// built, before it.
class LookPushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vault entry is a JSON string, quotes included; the requests must carry the token without
    // them.
    ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, R"("creator-token")"));
    instance = save_sample_instance(fixture.data_dir(), "pack", "Pack");
    instance.publication = Publication{"cloud-1", {"mods"}};
    ASSERT_TRUE(save_instance(fixture.data_dir(), instance));
  }

  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before the digest is returned. That digest is the name the service should know the picture by.
  std::string picture(const std::string& name, const std::string& bytes) {
    const auto folder = theme_dir(fixture.data_dir(), "pack").value();
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return digest_of(bytes, 64);
  }

  Status push() {
    return on_own_thread([&] { return push_instance_look(fixture.launcher(), fixture.services(), "pack"); });
  }

  // Keeps just the creator calls, so requests made for other purposes do not change the counts.
  std::vector<LoggedRequest> creator_requests() const {
    std::vector<LoggedRequest> out;
    for (const auto& r : fixture.cloud.requests()) {
      if (r.path.starts_with("/api/creator")) out.push_back(r);
    }
    return out;
  }

  CloudFixture fixture;
  CreatorStudioService service{fixture.cloud};
  Instance instance;
};

TEST_F(LookPushTest, PicturesGoUpByTheirNameAndTheLookNamesThemBySha256InByteOrder) {
  const std::string banner = picture("banner-1.png", "banner bytes");
  const std::string icon = picture("icon.png", "icon bytes");
  instance.theme.images.banner = "banner-1.png";
  instance.theme.images.icon = "icon.png";
  instance.name = "Renamed";
  ASSERT_TRUE(save_instance(fixture.data_dir(), instance));

  ASSERT_TRUE(push());
  EXPECT_EQ(service.uploads(), (std::vector<std::string>{banner, icon}));
  EXPECT_EQ(service.stored(banner), "banner bytes");
  const auto sent = creator_requests();
  // Two uploads and the look, which comes last.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].header("X-File-Name"), "banner-1.png");
  EXPECT_EQ(bearer_of(sent[0]), "creator-token");
  EXPECT_EQ(sent[2].method, "PATCH");
  EXPECT_EQ(sent[2].header("Content-Type"), "application/json");

  const std::string body = service.look_bodies().at(0);
  const auto parsed = nlohmann::json::parse(body);
  // Compact, and every object's keys in byte order at every level.
  EXPECT_EQ(parsed.dump(), body);
  EXPECT_EQ(parsed.at("title"), "Renamed");
  EXPECT_EQ(parsed.at("theme").at("images"), (nlohmann::json{{"banner", banner}, {"icon", icon}}));
  // Images are compared apart from the rest, because the local theme holds file names where the
  // sent one holds digests.
  nlohmann::json look = parsed.at("theme");
  look.erase("images");
  nlohmann::json expected = theme_to_cloud_json(instance.theme);
  expected.erase("images");
  EXPECT_EQ(look, expected);
}

TEST_F(LookPushTest, NothingGoesOutUnlessEveryPictureIsSafeAndPresent) {
  struct Case {
    const char* name;
    std::optional<std::string> background;
    std::optional<std::string> logo;
    ErrorKind kind;
    std::size_t uploads;
  };
  picture("bg.png", "bg");
  // An unfit name is found before anything is sent, hence no upload at all. A missing file is
  // noticed when its turn comes, so the background has already gone up.
  const std::vector<Case> cases{
      {"a name that leaves the theme folder", "bg.png", "../../x", ErrorKind::Data, 0},
      {"a deleted picture stops the later ones", "bg.png", "gone.png", ErrorKind::Io, 1},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the count covers one push.
    fixture.cloud.reset_log();
    instance.theme.images.background = c.background;
    instance.theme.images.logo = c.logo;
    instance.theme.images.icon = "bg.png";
    ASSERT_TRUE(save_instance(fixture.data_dir(), instance));
    const Status pushed = push();
    ASSERT_FALSE(pushed) << c.name;
    EXPECT_EQ(pushed.error().kind(), c.kind) << c.name;
    EXPECT_EQ(creator_requests().size(), c.uploads) << c.name;
    for (const auto& r : creator_requests()) EXPECT_EQ(r.method, "PUT") << c.name;
  }
  // Neither failed push may send the look, even when a picture was already uploaded.
  EXPECT_TRUE(service.look_bodies().empty());
}

TEST_F(LookPushTest, AnUnpublishedInstanceSendsNothingAndAnEmptyLookHasNoPictures) {
  ASSERT_TRUE(push());
  ASSERT_EQ(service.look_bodies().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(service.look_bodies()[0]).at("theme").at("images"), nlohmann::json::object());
  EXPECT_TRUE(service.uploads().empty());

  // Without a publication there is nothing to update, so the push succeeds and sends nothing.
  instance.publication.reset();
  ASSERT_TRUE(save_instance(fixture.data_dir(), instance));
  fixture.cloud.reset_log();
  ASSERT_TRUE(push());
  EXPECT_TRUE(fixture.cloud.requests().empty());
}

TEST_F(LookPushTest, APictureReplacedByALinkIsRefusedNotRead) {
  picture("real.png", "outside");
  const auto folder = theme_dir(fixture.data_dir(), "pack").value();
  // The link leads to a real picture in the same folder, so the refusal is due to its being a link
  // and not to where it points.
  std::filesystem::create_symlink(folder / "real.png", folder / "link.png");
  instance.theme.images.banner = "link.png";
  ASSERT_TRUE(save_instance(fixture.data_dir(), instance));
  const Status pushed = push();
  ASSERT_FALSE(pushed);
  EXPECT_EQ(pushed.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(creator_requests().empty());
}

}  // namespace
