#include "tests/window/end_to_end_support.h"

#include <chrono>
#include <thread>

#include "core/net/form_encoding.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/launch/fixture_game.h"
#include "tests/unit/net/download_support.h"

namespace vantorel_test {

using nlohmann::json;

json wait_for(WebDriverSession& session, const std::string& script, int seconds) {
  json value;
  // Ten polls a second by the pauses alone; the time each script takes comes on top of `seconds`.
  for (int i = 0; i < seconds * 10; ++i) {
    value = session.execute(script);
    // An object with an "error" key counts as no answer yet and is retried like null. If the time
    // runs out, the caller gets that object and can print it.
    if (!value.is_null() && !(value.is_object() && value.contains("error"))) return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return value;
}

::testing::AssertionResult type_into(WebDriverSession& session, const std::string& selector,
                                     const std::string& text, std::chrono::milliseconds limit) {
  // dump() writes the selector and the text as quoted JSON strings, so quotes inside them cannot
  // end the script's own strings.
  const std::string script = "const field = document.querySelector(" + json(selector).dump() +
                             "); if (!field) return null; field.focus(); field.value = " + json(text).dump() +
                             "; field.dispatchEvent(new Event('input', { bubbles: true })); return true;";
  json typed;
  const bool done = eventually([&] { return (typed = session.execute(script)) == true; }, limit);
  if (done) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no field \"" << selector << "\" to type into within "
                                       << limit.count() << " ms: " << typed.dump();
}

std::string query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto piece = query.substr(0, amp);
    const auto eq = piece.find('=');
    // The name is decoded before it is compared, and a piece without '=' is skipped. In
    // "a&b=1&b=2" the key b gives 1, the first match.
    if (eq != std::string_view::npos && launcher_core::form_decode(piece.substr(0, eq)) == key) {
      return launcher_core::form_decode(piece.substr(eq + 1));
    }
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return {};
}

void install_browser(const std::filesystem::path& home) {
  const auto script = home / "browser.sh";
  write_text(script, "#!/bin/sh\nexec curl --silent --location --max-time 20 --output /dev/null \"$1\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  write_text(home / "xdg/applications/test-browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + script.string() +
                 " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
  const std::string defaults =
      "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
      "x-scheme-handler/https=test-browser.desktop\n";
  write_text(home / ".config/mimeapps.list", defaults);
  write_text(home / "xdg/applications/mimeapps.list", defaults);
}

void answer_sign_in_page(FixtureServer& server) {
  server.handle("/consumers/oauth2/v2.0/authorize", [](const LoggedRequest& request) {
    Answer answer = Answer::status_only(302);
    answer.headers.push_back(
        {"Location", query_value(request.query, "redirect_uri") +
                         "/?code=the-code&state=" + query_value(request.query, "state")});
    return answer;
  });
}

void make_playable(FakeGame& game) {
  game.client_jar = fixture_game_jar();
  game.java = "#!/bin/sh\nexec /usr/bin/java \"$@\"\n";
  // The digest and size have to describe the new jar, so they follow its assignment, and publish
  // comes after every change.
  game.version["downloads"]["client"]["sha1"] = digest_of(game.client_jar);
  game.version["downloads"]["client"]["size"] = game.client_jar.size();
  game.version["mainClass"] = "FixtureGame";
  game.version["arguments"] = {{"game", {"window"}}, {"jvm", {"-cp", "${classpath}"}}};
  game.publish();
}

}  // namespace vantorel_test
