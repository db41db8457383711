#pragma once
// The look of an instance, stored inside instance.json under "theme" and sent
// to the page in the same shape. Records here are plain values; a look read
// from disk is kept as it was written (bounds are applied only when the page
// or the cloud hands in a new look).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json/json_value.h"

namespace launcher_core {

enum class Background : std::uint8_t { None, Color, Gradient, Effect, Image };
enum class Effect : std::uint8_t {
  Aurora,
  Waves,
  Smoke,
  Grid,
  Rain,
  Mesh,
  Rays,
  Snow,
  Embers,
  Bokeh,
  Blocks
};
enum class LogoStyle : std::uint8_t { Plain, Outline, Plate, Glow, Pixel, Image };
enum class Fit : std::uint8_t { Cover, Contain, Tile };
enum class Font : std::uint8_t { Display, Body, Serif, Mono, Wide, Hand };
enum class Align : std::uint8_t { Left, Center, Right };

struct Frame {
  Fit fit = Fit::Cover;
  std::uint16_t x = 50;
  std::uint16_t y = 50;
  std::uint16_t zoom = 100;
  bool operator==(const Frame&) const = default;
};

struct Banner {
  Frame frame;
  std::uint16_t height = 220;
  std::uint16_t shade = 60;
  bool operator==(const Banner&) const = default;
};

struct Title {
  Font font = Font::Display;
  Align align = Align::Left;
  std::optional<std::string> color;
  std::uint16_t size = 100;
  std::uint16_t spacing = 10;
  bool uppercase = false;
  bool operator==(const Title&) const = default;
};

// The stored picture file of each slot, one name inside the instance's theme folder.
struct Images {
  std::optional<std::string> background;
  std::optional<std::string> banner;
  std::optional<std::string> logo;
  std::optional<std::string> icon;
  bool operator==(const Images&) const = default;
};

struct Motion {
  std::uint16_t speed = 100;
  std::uint16_t size = 100;
  std::uint16_t strength = 100;
  bool operator==(const Motion&) const = default;
};

// Default construction gives the look of a new instance.
struct Theme {
  Background background = Background::None;
  Effect effect = Effect::Aurora;
  std::vector<std::string> colors;
  std::optional<std::string> accent;
  LogoStyle logo = LogoStyle::Plain;
  Images images;
  Motion motion;
  std::uint16_t angle = 150;
  std::uint16_t shade = 35;
  std::uint16_t blur = 0;
  Frame picture;
  Banner banner;
  Title title;
  bool operator==(const Theme&) const = default;
};

// Reads a look from a parsed value: an object (missing keys take their
// defaults) or an array of the fields in order (a short one is completed
// with defaults). Colours and bounds are not checked here.
Result<Theme> read_theme(const json::Value& value);

// Every key in declaration order at every level; absent texts as null. The
// same object is stored in instance.json (pretty) and sent to the page (compact).
nlohmann::ordered_json theme_to_json(const Theme& theme);

// The look as the cloud receives it: the same keys and values, every object
// with its keys in ascending byte order.
nlohmann::json theme_to_cloud_json(const Theme& theme);

// A look received from the cloud: read from every key but "images" (its
// pictures come on their own), normalised, and the default look whenever it
// cannot be read or normalised, since a creator's broken look must not stop
// the instance from being joined.
Theme read_cloud_look(const json::Value& value);

// True unless the text is "#" and six hexadecimal digits (either case).
bool bad_color(std::string_view text);

// The one check of a look handed in from outside before it is stored: the
// colours cut to four, every colour text checked (Data "color" at the first
// bad one), every number brought into its range.
Result<Theme> normalize_theme(Theme theme);

}  // namespace launcher_core
