/*
 * Converts the look of an instance between JSON and the Theme struct, and brings a look from
 * outside into its limits. read_theme hands nested records to their own readers, and theme_to_json
 * writes the same tree back. Enums travel as words through tables shared by both directions.
 * Reading leaves colours and ranges alone; normalize_theme enforces them as a separate step, which
 * read_cloud_look runs right after its read.
 */
#include "core/instances/theme.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/json/record.h"

namespace launcher_core {

namespace {

using json::RecordReader;
using json::Value;
using sv = std::string_view;
using Ordered = nlohmann::ordered_json;

// The words of this table and the next five stand in the order of their enum's values, because the
// index of a word is cast to the enum and back. A new value needs its word at the same place, or
// later words change meaning.
constexpr std::array<sv, 5> kBackgrounds = {"none", "color", "gradient", "effect", "image"};
constexpr std::array<sv, 11> kEffects = {"aurora", "waves", "smoke",  "grid",  "rain",  "mesh",
                                         "rays",   "snow",  "embers", "bokeh", "blocks"};
constexpr std::array<sv, 6> kLogos = {"plain", "outline", "plate", "glow", "pixel", "image"};
constexpr std::array<sv, 3> kFits = {"cover", "contain", "tile"};
constexpr std::array<sv, 6> kFonts = {"display", "body", "serif", "mono", "wide", "hand"};
constexpr std::array<sv, 3> kAligns = {"left", "center", "right"};

// The order of these field lists is also the order of the array form. The place of "images" here,
// index 5, is repeated as kImagesField in read_cloud_look, so a field inserted before it must move
// that constant too.
constexpr std::array<sv, 13> kThemeFields = {"background", "effect", "colors", "accent", "logo",
                                             "images",     "motion", "angle",  "shade",  "blur",
                                             "picture",    "banner", "title"};
constexpr std::array<sv, 4> kFrameFields = {"fit", "x", "y", "zoom"};
constexpr std::array<sv, 3> kBannerFields = {"frame", "height", "shade"};
constexpr std::array<sv, 6> kTitleFields = {"font", "align", "color", "size", "spacing", "uppercase"};
constexpr std::array<sv, 4> kImageFields = {"background", "banner", "logo", "icon"};
constexpr std::array<sv, 3> kMotionFields = {"speed", "size", "strength"};

// Builds a reader that finds a word in the table and casts its index, so "tile" in kFits gives 2,
// which is Fit::Tile. The reader keeps a reference to the table, not a copy; the tables live as
// long as the program, and a temporary one would dangle.
template <class Enum, std::size_t N>
json::FieldReader<Enum> word_reader(const std::array<sv, N>& words) {
  return [&words](const Value& v) -> Result<Enum> {
    LC_TRY_ASSIGN(const std::size_t index, json::read_word(v, words));
    return static_cast<Enum>(index);
  };
}

// The reverse of word_reader. The index is not checked, so the enum value must have a word in the
// table.
template <class Enum, std::size_t N>
std::string_view word_of(Enum value, const std::array<sv, N>& words) {
  return words[static_cast<std::size_t>(value)];
}

// Sets the rule for short arrays in one place for every record of a look: the frame ["tile", 10]
// reads as fit Tile and x 10, with y 50 and zoom 100 from the defaults.
Result<RecordReader> open_record(const Value& v, sv name, std::span<const sv> fields) {
  return RecordReader::open(v, name, fields, RecordReader::ShortArray::Defaults);
}

const json::FieldReader<std::uint16_t> kU16 = json::read_u16;
const json::FieldReader<std::string> kText = json::read_string;

Result<Frame> read_frame(const Value& v) {
  LC_TRY_ASSIGN(const RecordReader r, open_record(v, "struct Frame", kFrameFields));
  Frame f;
  // The fallback is the member's own initial value, here and in the other readers, so the default
  // numbers are kept in the structs alone.
  LC_TRY_ASSIGN(f.fit, r.or_default<Fit>("fit", word_reader<Fit>(kFits), f.fit));
  LC_TRY_ASSIGN(f.x, r.or_default("x", kU16, f.x));
  LC_TRY_ASSIGN(f.y, r.or_default("y", kU16, f.y));
  LC_TRY_ASSIGN(f.zoom, r.or_default("zoom", kU16, f.zoom));
  return f;
}

Result<Banner> read_banner(const Value& v) {
  LC_TRY_ASSIGN(const RecordReader r, open_record(v, "struct Banner", kBannerFields));
  Banner b;
  // Defaults apply at each level on its own: without "frame" the whole default Frame is used,
  // while a frame holding just "x" has its other fields filled in by read_frame.
  LC_TRY_ASSIGN(b.frame, r.or_default<Frame>("frame", read_frame, b.frame));
  LC_TRY_ASSIGN(b.height, r.or_default("height", kU16, b.height));
  LC_TRY_ASSIGN(b.shade, r.or_default("shade", kU16, b.shade));
  return b;
}

Result<Title> read_title(const Value& v) {
  LC_TRY_ASSIGN(const RecordReader r, open_record(v, "struct Title", kTitleFields));
  Title t;
  LC_TRY_ASSIGN(t.font, r.or_default<Font>("font", word_reader<Font>(kFonts), t.font));
  LC_TRY_ASSIGN(t.align, r.or_default<Align>("align", word_reader<Align>(kAligns), t.align));
  LC_TRY_ASSIGN(t.color, r.optional("color", kText));
  LC_TRY_ASSIGN(t.size, r.or_default("size", kU16, t.size));
  LC_TRY_ASSIGN(t.spacing, r.or_default("spacing", kU16, t.spacing));
  LC_TRY_ASSIGN(t.uppercase, r.or_default<bool>("uppercase", json::read_bool, t.uppercase));
  return t;
}

Result<Images> read_images(const Value& v) {
  LC_TRY_ASSIGN(const RecordReader r, open_record(v, "struct Images", kImageFields));
  Images i;
  LC_TRY_ASSIGN(i.background, r.optional("background", kText));
  LC_TRY_ASSIGN(i.banner, r.optional("banner", kText));
  LC_TRY_ASSIGN(i.logo, r.optional("logo", kText));
  LC_TRY_ASSIGN(i.icon, r.optional("icon", kText));
  return i;
}

Result<Motion> read_motion(const Value& v) {
  LC_TRY_ASSIGN(const RecordReader r, open_record(v, "struct Motion", kMotionFields));
  Motion m;
  LC_TRY_ASSIGN(m.speed, r.or_default("speed", kU16, m.speed));
  LC_TRY_ASSIGN(m.size, r.or_default("size", kU16, m.size));
  LC_TRY_ASSIGN(m.strength, r.or_default("strength", kU16, m.strength));
  return m;
}

// An absent text still yields a value, so its key is written as null instead of being left out.
Ordered optional_text(const std::optional<std::string>& text) {
  return text ? Ordered(*text) : Ordered(nullptr);
}

Ordered frame_to_json(const Frame& f) {
  Ordered o = Ordered::object();
  o["fit"] = word_of(f.fit, kFits);
  o["x"] = f.x;
  o["y"] = f.y;
  o["zoom"] = f.zoom;
  return o;
}

}  // namespace

// One field that cannot be read fails the whole look; no half-read Theme is returned.
Result<Theme> read_theme(const Value& v) {
  LC_TRY_ASSIGN(const RecordReader r, open_record(v, "struct Theme", kThemeFields));
  Theme t;
  LC_TRY_ASSIGN(t.background,
                r.or_default<Background>("background", word_reader<Background>(kBackgrounds), t.background));
  LC_TRY_ASSIGN(t.effect, r.or_default<Effect>("effect", word_reader<Effect>(kEffects), t.effect));
  LC_TRY_ASSIGN(t.colors, r.or_default<std::vector<std::string>>(
                              "colors", [](const Value& c) { return json::read_list(c, kText); }, {}));
  LC_TRY_ASSIGN(t.accent, r.optional("accent", kText));
  LC_TRY_ASSIGN(t.logo, r.or_default<LogoStyle>("logo", word_reader<LogoStyle>(kLogos), t.logo));
  LC_TRY_ASSIGN(t.images, r.or_default<Images>("images", read_images, t.images));
  LC_TRY_ASSIGN(t.motion, r.or_default<Motion>("motion", read_motion, t.motion));
  LC_TRY_ASSIGN(t.angle, r.or_default("angle", kU16, t.angle));
  LC_TRY_ASSIGN(t.shade, r.or_default("shade", kU16, t.shade));
  LC_TRY_ASSIGN(t.blur, r.or_default("blur", kU16, t.blur));
  LC_TRY_ASSIGN(t.picture, r.or_default<Frame>("picture", read_frame, t.picture));
  LC_TRY_ASSIGN(t.banner, r.or_default<Banner>("banner", read_banner, t.banner));
  LC_TRY_ASSIGN(t.title, r.or_default<Title>("title", read_title, t.title));
  return t;
}

// The keys are inserted in the order of the field lists above, which ordered_json preserves. A new
// field therefore belongs at the same place in its list and here, as well as in its reader.
Ordered theme_to_json(const Theme& t) {
  Ordered o = Ordered::object();
  o["background"] = word_of(t.background, kBackgrounds);
  o["effect"] = word_of(t.effect, kEffects);
  o["colors"] = t.colors;
  o["accent"] = optional_text(t.accent);
  o["logo"] = word_of(t.logo, kLogos);
  Ordered images = Ordered::object();
  images["background"] = optional_text(t.images.background);
  images["banner"] = optional_text(t.images.banner);
  images["logo"] = optional_text(t.images.logo);
  images["icon"] = optional_text(t.images.icon);
  o["images"] = std::move(images);
  Ordered motion = Ordered::object();
  motion["speed"] = t.motion.speed;
  motion["size"] = t.motion.size;
  motion["strength"] = t.motion.strength;
  o["motion"] = std::move(motion);
  o["angle"] = t.angle;
  o["shade"] = t.shade;
  o["blur"] = t.blur;
  o["picture"] = frame_to_json(t.picture);
  Ordered banner = Ordered::object();
  banner["frame"] = frame_to_json(t.banner.frame);
  banner["height"] = t.banner.height;
  banner["shade"] = t.banner.shade;
  o["banner"] = std::move(banner);
  Ordered title = Ordered::object();
  title["font"] = word_of(t.title.font, kFonts);
  title["align"] = word_of(t.title.align, kAligns);
  title["color"] = optional_text(t.title.color);
  title["size"] = t.title.size;
  title["spacing"] = t.title.spacing;
  title["uppercase"] = t.title.uppercase;
  o["title"] = std::move(title);
  return o;
}

// "accent" comes first here, for example, where theme_to_json starts with "background".
nlohmann::json theme_to_cloud_json(const Theme& theme) {
  // The plain json object keeps its keys sorted by byte order at every level.
  return nlohmann::json(theme_to_json(theme));
}

Theme read_cloud_look(const Value& value) {
  // The look is edited before it is read, so the work is done on a copy. The object form keeps its
  // fields in members and the array form in items, and each needs its own way of dropping the
  // pictures.
  Value look = value;
  // Removing the key before the read means that a malformed "images" cannot make the rest of the
  // look fail. Every member of that name goes, duplicates included.
  std::erase_if(look.members, [](const auto& member) { return member.first == "images"; });
  look.key_positions.resize(look.members.size());  // positions are only used in messages
  constexpr std::size_t kImagesField = 5;          // its place in the array form
  // An array of five items or fewer ends before the pictures. In a longer one the item is replaced
  // by an empty object, not erased, since erasing it would shift "motion" and all later fields one
  // place forward.
  if (look.items.size() > kImagesField) {
    look.items[kImagesField] = Value{};
    look.items[kImagesField].type = json::Type::Object;
  }
  auto theme = read_theme(look);
  if (!theme) return Theme{};
  theme->images = Images{};
  auto normal = normalize_theme(std::move(*theme));
  return normal ? std::move(*normal) : Theme{};
}

// The length is tested first, so text[0] is not read from an empty text. "#1a2B3c" passes, while
// "#fff" is bad because it has four characters.
bool bad_color(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return true;
  return !std::all_of(text.begin() + 1, text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

namespace {
// std::clamp requires least to be no greater than greatest; a zoom of 10 becomes 25 and one of 900
// becomes 400.
void bound(std::uint16_t& value, std::uint16_t least, std::uint16_t greatest) {
  value = std::clamp(value, least, greatest);
}
}  // namespace

Result<Theme> normalize_theme(Theme theme) {
  constexpr std::size_t kMostColors = 4;
  // The cut comes before the check, so a fifth colour is dropped unseen: four good colours
  // followed by "red" are accepted as the four.
  if (theme.colors.size() > kMostColors) theme.colors.resize(kMostColors);
  const auto refused = [] { return fail(ErrorKind::Data, "color"); };
  for (const auto& color : theme.colors) {
    if (bad_color(color)) return refused();
  }
  if (theme.accent && bad_color(*theme.accent)) return refused();
  if (theme.title.color && bad_color(*theme.title.color)) return refused();

  // Numbers out of range are corrected silently; colours alone can make the call fail. The
  // defaults in the structs all lie inside these ranges, so a default look comes through
  // unchanged, and a default moved outside them would be altered here.
  bound(theme.motion.speed, 0, 300);
  bound(theme.motion.size, 25, 300);
  bound(theme.motion.strength, 0, 200);
  bound(theme.angle, 0, 360);
  bound(theme.shade, 0, 90);
  bound(theme.blur, 0, 40);
  // Both frames share one set of limits. The loop goes over pointers so that it changes the frames
  // inside the theme and not copies.
  for (Frame* frame : {&theme.picture, &theme.banner.frame}) {
    bound(frame->x, 0, 100);
    bound(frame->y, 0, 100);
    bound(frame->zoom, 25, 400);
  }
  bound(theme.banner.height, 120, 420);
  bound(theme.banner.shade, 0, 90);
  bound(theme.title.size, 50, 200);
  bound(theme.title.spacing, 5, 50);
  return theme;
}

}  // namespace launcher_core
