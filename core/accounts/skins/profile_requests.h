#pragma once
// Exchanges with the game services' profile endpoint on behalf of the active
// account, and the fetch of texture pictures the page may not load itself.
// Each request is sent once: a skin upload repeated blindly could change the
// profile twice.

#include <optional>
#include <string>
#include <string_view>

#include "core/accounts/account_services.h"
#include "core/accounts/skins/wardrobe.h"
#include "core/closet/skin_model.h"
#include "core/error.h"
#include "core/launcher.h"
#include "core/net/http_client.h"

namespace launcher_core {

// The game's texture host, the only one `fetch_texture` accepts.
inline constexpr std::string_view kTextureHost = "textures.minecraft.net";

// The body of a profile request and its content type.
struct ProfileBody {
  std::string content_type;
  std::string bytes;
};

// 2xx passes; 400 is InvalidSkin, 401 SessionExpired, any other status
// Network with its number and reason phrase.
Status check_profile_reply(long status);

// One exchange with the profile endpoint (its address plus `path`) under the
// active account's game token, then the worn skin's address stored on the
// account. A failure to store it is the answer, though the profile changed.
Result<Wardrobe> profile_request(const Launcher& launcher, const AccountServices& services,
                                 std::string_view method, std::string_view path,
                                 const std::optional<ProfileBody>& body);

Result<Wardrobe> fetch_wardrobe(const Launcher& launcher, const AccountServices& services);
// Shows the cape, or hides the shown one without a cape.
Result<Wardrobe> choose_cape(const Launcher& launcher, const AccountServices& services,
                             const std::optional<std::string>& cape);
// Switches the worn skin's model by its address; InvalidSkin without a worn skin.
Result<Wardrobe> change_skin_model(const Launcher& launcher, const AccountServices& services,
                                   SkinModel model);
// Uploads the skin of a PNG data URL; an invalid one is refused before anything is sent.
Result<Wardrobe> wear_skin(const Launcher& launcher, const AccountServices& services, SkinModel model,
                           std::string_view image);

// The multipart form of a skin upload: the "variant" text, then the picture as "skin.png".
ProfileBody skin_upload_body(SkinModel model, std::string_view png, std::string_view boundary);

// A texture of the texture host (https only) as a PNG data URL of its bytes.
// Data carrying the address as sent for any other address.
Result<std::string> fetch_texture(const Launcher& launcher, std::string_view url);

}  // namespace launcher_core
