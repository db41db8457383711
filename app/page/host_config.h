#pragma once
// What the window host is configured with: the product's identity, window
// "main", the page's content-security policy and the window operations the
// page may call. Plain data, so it is checked without a display.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel {

inline constexpr std::string_view kProductName = "Vantorel";
inline constexpr std::string_view kApplicationId = "com.mirobelprojects.vantorel";

// The page is served by a scheme of its own; "localhost" is its only host.
inline constexpr std::string_view kPageScheme = "vantorel";
inline constexpr std::string_view kPageOrigin = "vantorel://localhost";
inline constexpr std::string_view kPageEntry = "/index.html";
inline constexpr std::string_view kCaptureScheme = "capture";

struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = kProductName;
  int width = 1120;
  int height = 720;
  int min_width = 900;
  int min_height = 600;
  // #0e0f11, the page's ground colour, so nothing flashes before it paints.
  std::uint8_t red = 14, green = 15, blue = 17;
};

// The seven directives joined by "; ".
std::string content_security_policy();

// The framework operations the page may call, as the page's bridge names them.
inline constexpr std::array<std::string_view, 8> kAllowedOperations = {
    "event.listen",           "event.unlisten", "window.show",           "window.minimize",
    "window.toggle_maximize", "window.close",   "window.start_dragging", "window.internal_toggle_maximize"};

bool operation_allowed(std::string_view operation);

// True when an address belongs to the page's own origin (any path below it).
bool is_page_address(std::string_view uri);

}  // namespace vantorel
