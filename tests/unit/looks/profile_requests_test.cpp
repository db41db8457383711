/*
 * Runs the wardrobe, cape, skin and texture commands against a scripted server, then checks the
 * JSON text they return, the requests that arrived and the skin kept in the account file. The
 * fixture first saves one selected account and its game token, then prepares one reply for the
 * profile paths; a test that needs another reply sets it before it calls the command. A command
 * without a selected account, a valid picture or an accepted address has to stop before a profile
 * or texture request goes out.
 */
#include "core/accounts/skins/profile_requests.h"

#include <gtest/gtest.h>

#include "app/commands/looks_commands.h"
#include "core/accounts/account_store.h"
#include "core/accounts/vault.h"
#include "core/closet/skin_picture.h"
#include "tests/unit/accounts/services_fixture.h"
#include "tests/unit/looks/test_pictures.h"

using namespace launcher_core;
using namespace vantorel_test;
using Json = nlohmann::json;
namespace commands = vantorel::commands;

namespace {

// The extra pair of braces around the skin and the cape makes a one-element array; without it the
// JSON library would build a plain object. Both addresses start with http so that the tests can
// see them turned into https.
const Json kWorn = {{"id", kProfileId},
                    {"name", "Steve"},
                    {"skins",
                     {{{"id", "s1"},
                       {"state", "ACTIVE"},
                       {"url", "http://textures.minecraft.net/texture/abc"},
                       {"variant", "CLASSIC"}}}},
                    {"capes",
                     {{{"id", "c1"},
                       {"state", "INACTIVE"},
                       {"url", "http://textures.minecraft.net/c1"},
                       {"alias", "Migrator"}}}}};

class ProfileRequests : public ::testing::Test {
 protected:
  // The secret is stored under the same id that the account file names as selected, so the
  // commands find the token. Its expiry lies 3600 past the fixture's clock, so it is still
  // current.
  void SetUp() override {
    ASSERT_TRUE(save_accounts(f_.data_dir(), Accounts{kProfileId, {{kProfileId, "Steve", std::nullopt}}}));
    ASSERT_TRUE(store_secret(*f_.vault, kProfileId, Secret{"refresh", "stored-game", f_.now + 3600}));
    answer_all(Answer::json(kWorn.dump()));
  }
  void answer_all(const Answer& answer) {
    // The empty suffix stands for the profile itself, which is read with GET; the others take the
    // cape changes and the skin posts.
    for (const char* path : {"", "/capes/active", "/skins"})
      f_.server.on(std::string(kProfilePath) + path, answer);
  }
  std::string reply(const commands::BodyResult& r) const {
    return r ? r->dump() : error_to_json(r.error()).dump();
  }
  std::vector<LoggedRequest> profile_requests() const {
    std::vector<LoggedRequest> out;
    for (const auto& r : f_.server.requests()) {
      if (r.path.starts_with(kProfilePath)) out.push_back(r);
    }
    return out;
  }
  // Reads the file anew and takes the first account, so it needs a list that is not empty.
  std::optional<std::string> stored_skin() const { return load_accounts(f_.data_dir())->list.front().skin; }

  ServicesFixture f_;
};

// What kWorn becomes: https addresses, CLASSIC in lower case, the alias as the name and INACTIVE
// as false. The comparison is on text, so the order of the fields counts too.
const std::string kWornReply =
    R"({"skin":{"url":"https://textures.minecraft.net/texture/abc","model":"classic"},)"
    R"("capes":[{"id":"c1","name":"Migrator","url":"https://textures.minecraft.net/c1","active":false}]})";

}  // namespace

TEST_F(ProfileRequests, WardrobeReadsTheProfileWithTheGameTokenAndStoresTheSkin) {
  EXPECT_EQ(reply(commands::wardrobe_using(f_.launcher(), f_.services())), kWornReply);
  const auto sent = profile_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer stored-game");
  EXPECT_EQ(stored_skin(), "https://textures.minecraft.net/texture/abc");
}

TEST_F(ProfileRequests, ChooseCapeShowsWithPutAndHidesWithDelete) {
  ASSERT_TRUE(commands::choose_cape_using(f_.launcher(), f_.services(), "c1"));
  // An empty id is still a value and goes out as a PUT with an empty capeId; std::nullopt is what
  // leads to DELETE.
  ASSERT_TRUE(commands::choose_cape_using(f_.launcher(), f_.services(), ""));
  ASSERT_TRUE(commands::choose_cape_using(f_.launcher(), f_.services(), std::nullopt));
  const auto sent = profile_requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].method, "PUT");
  EXPECT_EQ(sent[0].path, "/minecraft/profile/capes/active");
  EXPECT_EQ(sent[0].body, R"({"capeId":"c1"})");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[1].body, R"({"capeId":""})");
  EXPECT_EQ(sent[2].method, "DELETE");
  EXPECT_EQ(sent[2].body, "");
  EXPECT_FALSE(sent[2].header("Content-Type"));
}

TEST_F(ProfileRequests, RefusedRepliesMapToTheirKinds) {
  struct Case {
    Answer answer;
    const char* error;
  };
  // Status 299 counts as success, and the empty object then reads as no skin and no capes. Status
  // 599 has no standard reason phrase, so the detail carries a placeholder. The last reply lacks
  // the variant of its active skin, which is a data error and not a network one.
  const Case cases[] = {
      {json_with_status(400, "{}"), R"({"code":"invalidSkin","detail":"the skin is not valid"})"},
      {json_with_status(401, "{}"), R"({"code":"sessionExpired","detail":"the session expired"})"},
      {json_with_status(404, "{}"), R"({"code":"network","detail":"404 Not Found"})"},
      {json_with_status(299, "{}"), R"({"skin":null,"capes":[]})"},
      {json_with_status(599, "{}"), R"({"code":"network","detail":"599 <unknown status code>"})"},
      {Answer::json(R"({"skins":[{"state":"ACTIVE","url":"u"}]})"), nullptr},
  };
  for (const auto& c : cases) {
    answer_all(c.answer);
    const std::string got = reply(commands::choose_cape_using(f_.launcher(), f_.services(), "c1"));
    if (c.error == nullptr) {
      EXPECT_TRUE(got.starts_with(R"({"code":"data","detail":"missing field `variant`)")) << got;
    } else {
      EXPECT_EQ(got, c.error);
    }
  }
  // A refused request is not repeated.
  EXPECT_EQ(profile_requests().size(), std::size(cases));
}

TEST_F(ProfileRequests, NoActiveAccountSendsNothing) {
  // Overwrites the account file while the secret from SetUp stays in the vault, so it is the
  // missing selection that ends the command.
  ASSERT_TRUE(save_accounts(f_.data_dir(), Accounts{}));
  EXPECT_EQ(reply(commands::wardrobe_using(f_.launcher(), f_.services())),
            R"({"code":"noAccount","detail":"no account selected"})");
  EXPECT_TRUE(profile_requests().empty());
}

TEST_F(ProfileRequests, ChangeSkinModelSendsTheWornAddressAfterAFreshRead) {
  auto changed = commands::change_skin_model_using(f_.launcher(), f_.services(), SkinModel::Slim);
  ASSERT_TRUE(changed) << changed.error().debug();
  const auto sent = profile_requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[1].method, "POST");
  EXPECT_EQ(sent[1].path, "/minecraft/profile/skins");
  EXPECT_EQ(sent[1].body, R"({"url":"https://textures.minecraft.net/texture/abc","variant":"slim"})");
}

TEST_F(ProfileRequests, ChangeSkinModelWithoutAWornSkinStopsAfterTheRead) {
  // Gives the account an old skin first, so the last check shows that the read cleared it.
  ASSERT_TRUE(update_account(f_.data_dir(), "https://old"));
  answer_all(Answer::json(R"({"skins":[{"state":"INACTIVE","url":"u","variant":"SLIM"}]})"));
  EXPECT_EQ(reply(commands::change_skin_model_using(f_.launcher(), f_.services(), SkinModel::Classic)),
            R"({"code":"invalidSkin","detail":"the skin is not valid"})");
  EXPECT_EQ(profile_requests().size(), 1u);
  EXPECT_EQ(stored_skin(), std::nullopt);
}

TEST_F(ProfileRequests, WearSkinUploadsTheDecodedPictureAsAMultipartForm) {
  const std::string png = make_png(64, 32);
  auto worn = commands::wear_skin_using(f_.launcher(), f_.services(), SkinModel::Slim, png_data_url(png));
  ASSERT_TRUE(worn) << worn.error().debug();
  const auto sent = profile_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  const std::string type = sent[0].header("Content-Type").value_or("");
  ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=")) << type;
  // The indexes follow the order in which the server lists the parts; skin_upload_body writes the
  // variant first.
  ASSERT_EQ(sent[0].parts.size(), 2u);
  EXPECT_EQ(sent[0].parts[0].name, "file");
  EXPECT_EQ(sent[0].parts[0].filename, "skin.png");
  EXPECT_EQ(sent[0].parts[0].content_type, "image/png");
  EXPECT_EQ(sent[0].parts[0].content, png);  // never re-encoded
  EXPECT_EQ(sent[0].parts[1].name, "variant");
  EXPECT_EQ(sent[0].parts[1].content, "slim");
}

TEST(SkinUploadBody, TheVariantPartComesBeforeThePicture) {
  // The boundary is passed in, so the body can be compared byte for byte, down to the blank line
  // before each content and the two dashes that end the closing boundary.
  const auto body = skin_upload_body(SkinModel::Classic, "PNGBYTES", "b0und");
  EXPECT_EQ(body.content_type, "multipart/form-data; boundary=b0und");
  EXPECT_EQ(body.bytes,
            "--b0und\r\nContent-Disposition: form-data; name=\"variant\"\r\n\r\nclassic\r\n"
            "--b0und\r\nContent-Disposition: form-data; name=\"file\"; filename=\"skin.png\"\r\n"
            "Content-Type: image/png\r\n\r\nPNGBYTES\r\n--b0und--\r\n");
}

TEST_F(ProfileRequests, WearSkinRefusesAnInvalidPictureBeforeAnyTraffic) {
  const std::string refused[] = {"data:image/gif;base64,R0lGOA==", png_data_url(make_png(64, 48))};
  for (const auto& image : refused) {
    EXPECT_EQ(
        commands::wear_skin_using(f_.launcher(), f_.services(), SkinModel::Classic, image).error().kind(),
        ErrorKind::InvalidSkin);
  }
  // Looks at the whole log rather than the profile paths, so a token request would fail the test
  // too.
  EXPECT_TRUE(f_.server.requests().empty());
}

TEST_F(ProfileRequests, TexturesComeOnlyFromTheTextureHostOverHttps) {
  // These bytes are no PNG, yet they come back under the PNG prefix: the content is not checked.
  f_.server.on("/texture/abc", Answer::ok("GIF89a not a png"));
  f_.server.on("/texture/missing", Answer::status_only(404));
  EXPECT_EQ(reply(commands::texture(f_.launcher(), "https://textures.minecraft.net/texture/abc")),
            "\"" + png_data_url("GIF89a not a png") + "\"");
  EXPECT_EQ(reply(commands::texture(f_.launcher(), "https://TEXTURES.minecraft.net:8443/texture/abc")),
            "\"" + png_data_url("GIF89a not a png") + "\"");
  EXPECT_EQ(reply(commands::texture(f_.launcher(), "https://textures.minecraft.net/texture/missing")),
            R"({"code":"network","detail":"404 Not Found"})");
  // The third address begins with the right host name but goes on after it, so comparing just the
  // beginning would let it through. The refusal carries the address itself as its detail.
  for (const char* refused : {"http://textures.minecraft.net/texture/abc", "https://example.com/texture/abc",
                              "https://textures.minecraft.net.evil/x", "not a url", ""}) {
    const std::string expected = Json{{"code", "data"}, {"detail", refused}}.dump();
    EXPECT_EQ(reply(commands::texture(f_.launcher(), refused)), expected);
  }
  // The refused http address has this same path, so a count of two shows that just the two
  // accepted calls arrived.
  EXPECT_EQ(f_.server.count("/texture/abc"), 2u);
  for (const auto& r : f_.server.requests()) EXPECT_FALSE(r.header("Authorization"));
}
