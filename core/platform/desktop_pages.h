#pragma once
// The web pages the program hands to the desktop's browser. Only addresses
// that begin with one of the allowed prefixes are opened, so the page cannot
// be made to open anything else. Each prefix ends at the "/" after its host
// or with a whole page path, never inside a host name; the page's own links
// begin with one of them.

#include <array>
#include <string_view>

namespace launcher_core {

inline constexpr std::array<std::string_view, 6> kAllowedPagePrefixes = {
    "https://www.curseforge.com/",        // project pages of pack files an import left out
    "https://modrinth.com/",              // the same, on Modrinth
    "https://discord.gg/",                // the chat invite
    "https://ko-fi.com/mirobelprojects",  // the donation page
    "https://x.com/mirobelprojects",      // the maker's social page
    "https://mirobelprojects.com/",       // the maker's web site
};

// The page of the game's publisher that sells the Java and Bedrock editions for PC.
inline constexpr std::string_view kStorePage =
    "https://www.minecraft.net/store/minecraft-java-bedrock-edition-pc";

// Begins with the bytes of an allowed prefix; nothing is decoded or normalised.
bool is_allowed_page(std::string_view address);

}  // namespace launcher_core
