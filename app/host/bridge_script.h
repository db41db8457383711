#pragma once
// The script the host injects into the page's top frame before the page's own
// scripts run: the global object window.__VANTOREL__ with the command call,
// event subscription and window operations, and the drag region.

#include <string>
#include <string_view>

namespace vantorel::host {

// The name of the script-message channel the bridge posts to.
inline constexpr const char* kBridgeChannel = "vantorel";

// The script, carrying the key that every call of the page presents; the key
// is made fresh for each start of the program.
std::string bridge_script(std::string_view key);

}  // namespace vantorel::host
