/*
 * Drives the program's window by sending WebDriver commands as JSON over loopback HTTP to a
 * WebKitWebDriver process. start() launches that process, waits until it answers, opens a session
 * and keeps its id, which the later requests put in their paths. request() turns a transport
 * failure or an unparsable body into nullopt, while a driver error comes back as ordinary JSON
 * with an "error" inside "value". The element helpers pass such answers through refusal(), where
 * an empty text means success, and retry until a deadline.
 */
#include "tests/window/webdriver.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace vantorel_test {

namespace {

// The key under which the driver names an element it found.
constexpr char kElementKey[] = "element-6066-11e4-a52e-4f735466cecf";
constexpr std::chrono::milliseconds kRetryPause{100};

// Binds to port 0, as the zeroed address leaves it, so that the kernel picks an unused port;
// getsockname() then reads back which one. The socket is closed before returning so that the
// driver can bind the port itself.
int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// libcurl may deliver one body in several pieces without a terminating zero, so each is appended
// by length. Returning any other number than the bytes received would abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Gathers six bits per character and emits a byte whenever eight are pending. For "TWFu", T is 19
// and W is 22, so the buffer holds 19 * 64 + 22 = 1238 with 12 bits; shifting right by 4 gives 77,
// "M", and 4 bits wait for the next character.
std::string decode_base64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const auto index = alphabet.find(c);
    // Padding and line breaks are not in the alphabet and add no bits; leftover bits at the end
    // are dropped.
    if (index == std::string::npos) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Bits already emitted stay in the buffer above the pending ones, so the mask cuts them off.
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// What the driver refused, from its answer; empty when it refused nothing.
std::string refusal(const std::optional<nlohmann::json>& answer) {
  if (!answer) return "no answer from the driver";
  // The key is checked first because operator[] on a const object must not be given a missing key.
  if (!answer->contains("value")) return "an answer without a value: " + answer->dump();
  const auto& value = (*answer)["value"];
  if (value.is_object() && value.contains("error")) return value.dump();
  return {};
}

}  // namespace

std::optional<nlohmann::json> WebDriverSession::request(const std::string& method, const std::string& path,
                                                        const std::optional<nlohmann::json>& body,
                                                        long timeout_seconds) {
  CURL* curl = curl_easy_init();
  const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
  std::string answer;
  const std::string payload = body ? body->dump() : std::string();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer to the payload, so the string has to live until the transfer is
  // over.
  if (body) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  // A session whose browser never connects would wait for ever.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout_seconds);
  // Keeps proxy settings from the environment from diverting loopback requests.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // Only transport errors end here. An HTTP error status still counts as CURLE_OK, which lets the
  // driver's error body reach the caller.
  if (code != CURLE_OK) return std::nullopt;
  // With exceptions turned off, a malformed body gives a discarded value instead of a throw.
  auto parsed = nlohmann::json::parse(answer, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::unique_ptr<WebDriverSession> WebDriverSession::start(const std::filesystem::path& binary,
                                                          const std::vector<std::string>& args,
                                                          const Environment& env,
                                                          const std::filesystem::path& log_dir) {
  // The constructor is private, which rules out std::make_unique. From here on, an early return
  // destroys the session and with it the driver started so far.
  std::unique_ptr<WebDriverSession> session(new WebDriverSession());
  session->port_ = free_port();
  session->driver_ = std::make_unique<ChildProcess>(
      "/usr/bin/WebKitWebDriver", std::vector<std::string>{"--port=" + std::to_string(session->port_)}, env,
      log_dir / "webdriver.log");
  // The driver needs a moment before it listens, so its status is polled; any JSON answer will do.
  const bool listening =
      eventually([&] { return session->request("GET", "/status", std::nullopt, 2).has_value(); },
                 std::chrono::seconds(10));
  if (!listening) return nullptr;
  nlohmann::json browser_args = args;
  const nlohmann::json capabilities = {
      {"capabilities",
       {{"alwaysMatch",
         {{"webkitgtk:browserOptions", {{"binary", binary.string()}, {"args", browser_args}}}}}}}};
  auto created = session->request("POST", "/session", capabilities, 30);
  if (!created || !(*created)["value"].contains("sessionId")) return nullptr;
  session->session_ = (*created)["value"]["sessionId"].get<std::string>();
  return session;
}

WebDriverSession::~WebDriverSession() {
  // The session is ended while the driver can still answer. An empty id means that start() never
  // got a session, so there is nothing to delete.
  if (!session_.empty()) request("DELETE", "/session/" + session_, std::nullopt, 10);
  driver_.reset();
}

nlohmann::json WebDriverSession::execute(const std::string& script) {
  const nlohmann::json body = {{"script", script}, {"args", nlohmann::json::array()}};
  auto answer = request("POST", "/session/" + session_ + "/execute/sync", body, 30);
  if (!answer) return {{"error", "no answer from the driver"}};
  const auto& value = (*answer)["value"];
  if (value.is_object() && value.contains("error")) return value;
  return value;
}

std::optional<nlohmann::json> WebDriverSession::element(const std::string& selector,
                                                        std::chrono::steady_clock::time_point deadline,
                                                        std::string& problem) {
  const nlohmann::json find = {{"using", "css selector"}, {"value", selector}};
  while (true) {
    const auto found = request("POST", "/session/" + session_ + "/element", find, 30);
    problem = refusal(found);
    if (problem.empty()) {
      const auto& value = (*found)["value"];
      if (value.is_object() && value.contains(kElementKey)) return value;
      problem = "an answer without an element: " + found->dump();
    }
    // The deadline is checked after a try, so even an expired one allows a single lookup. A
    // missing answer ends the wait at once, whereas a refusal such as an element not yet drawn is
    // tried again.
    if (!found || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kRetryPause);
  }
}

::testing::AssertionResult WebDriverSession::click(const std::string& selector,
                                                   std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string problem;
  // The element is looked up anew in each round, since the page may have replaced it after a
  // refused click. Lookup and click share one deadline: with a limit of 20 s, an element that
  // appears after 15 s leaves 5 s for further tries.
  while (const auto found = element(selector, deadline, problem)) {
    const auto id = (*found)[kElementKey].get<std::string>();
    const auto clicked =
        request("POST", "/session/" + session_ + "/element/" + id + "/click", nlohmann::json::object(), 30);
    problem = refusal(clicked);
    if (problem.empty()) return ::testing::AssertionSuccess();
    // A click without an answer may have been made: another could be a second one.
    if (!clicked || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kRetryPause);
  }
  return ::testing::AssertionFailure()
         << "no click on \"" << selector << "\" within " << limit.count() << " ms: " << problem;
}

::testing::AssertionResult WebDriverSession::pointer_clicks(const std::string& selector, int count,
                                                            std::chrono::milliseconds gap,
                                                            std::chrono::milliseconds limit) {
  std::string problem;
  const auto found = element(selector, std::chrono::steady_clock::now() + limit, problem);
  if (!found) {
    return ::testing::AssertionFailure()
           << "no element \"" << selector << "\" within " << limit.count() << " ms: " << problem;
  }
  // Pointer actions do not scroll, as a click does.
  const nlohmann::json scroll = {
      {"script", "arguments[0].scrollIntoView({ block: 'nearest' }); return null;"},
      {"args", nlohmann::json::array({*found})}};
  request("POST", "/session/" + session_ + "/execute/sync", scroll, 30);
  // Offsets are measured from the centre of the origin element, so 0, 0 is its middle.
  nlohmann::json move = {{"type", "pointerMove"}, {"duration", 0}, {"x", 0}, {"y", 0}};
  move["origin"] = *found;
  nlohmann::json steps = nlohmann::json::array({move});
  for (int i = 0; i < count; ++i) {
    // Pauses go only between clicks: a count of 2 gives move, down, up, pause, down, up. As the
    // whole sequence travels in one request, the driver keeps the gap, and round trips do not
    // stretch it.
    if (i > 0) steps.push_back({{"type", "pause"}, {"duration", gap.count()}});
    steps.push_back({{"type", "pointerDown"}, {"button", 0}});
    steps.push_back({{"type", "pointerUp"}, {"button", 0}});
  }
  nlohmann::json mouse = {{"type", "pointer"}, {"id", "mouse"}, {"parameters", {{"pointerType", "mouse"}}}};
  mouse["actions"] = steps;
  nlohmann::json body;
  body["actions"] = nlohmann::json::array({mouse});
  const auto done = request("POST", "/session/" + session_ + "/actions", body, 30);
  problem = refusal(done);
  // Releases whatever the gesture left pressed, even after a refusal. The refusal was stored
  // beforehand, so this answer cannot hide it.
  request("DELETE", "/session/" + session_ + "/actions", std::nullopt, 30);
  if (!problem.empty()) {
    return ::testing::AssertionFailure() << "the pointer did not click \"" << selector << "\": " << problem;
  }
  return ::testing::AssertionSuccess();
}

bool WebDriverSession::resize(int width, int height) {
  const nlohmann::json rect = {{"width", width}, {"height", height}};
  auto answer = request("POST", "/session/" + session_ + "/window/rect", rect, 30);
  return answer && !((*answer)["value"].is_object() && (*answer)["value"].contains("error"));
}

std::string WebDriverSession::screenshot() {
  auto answer = request("GET", "/session/" + session_ + "/screenshot", std::nullopt, 30);
  // An error arrives as an object rather than a string, so it ends here too.
  if (!answer || !(*answer)["value"].is_string()) return {};
  return decode_base64((*answer)["value"].get<std::string>());
}

}  // namespace vantorel_test
