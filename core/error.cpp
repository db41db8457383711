/*
 * Builds the errors of the core and turns them into names, codes and texts. The kind decides which
 * payload counts: Io uses the IoError, the kinds listed in kind_carries_text use the raiser's
 * text, and the others have a fixed message. code, message and debug rely on the same split, so a
 * new kind has to be placed in it as well as in the name table.
 */
#include "error.h"

#include <array>
#include <cstring>

#include <fmt/format.h>

namespace launcher_core {
namespace {

// Indexed by the numeric value of ErrorKind, so the order must follow the enum. Too few names
// would still compile and leave empty ones at the end.
constexpr std::array<std::string_view, kErrorKindCount> kNames = {
    "Network",       "Io",           "Data",          "Integrity",          "NotFound",
    "UnsupportedVersion", "GameClosed", "LoaderInstall", "Managed",          "UnknownPack",
    "CurseForge",    "ImageTooLarge", "UnknownImage", "InvalidSkin",        "Cloud",
    "CloudNotConfigured", "InvalidName", "Busy",       "Running",            "Cancelled",
    "NoAccount",     "LoginNotConfigured", "LoginTimeout", "LoginDeclined",  "SessionExpired",
    "AppNotApproved", "NoXboxProfile", "XboxRegion",  "ChildAccount",       "NoMinecraft",
    "Login",         "Vault",
};

// The default covers Io and the kinds with their own text, which message() answers before it gets
// here.
std::string_view fixed_message(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Managed: return "the instance is managed by its creator";
    case ErrorKind::UnknownPack: return "the pack format is not known";
    case ErrorKind::CurseForge: return "CurseForge files are not available";
    case ErrorKind::ImageTooLarge: return "the image is too large";
    case ErrorKind::UnknownImage: return "the image format is not supported";
    case ErrorKind::InvalidSkin: return "the skin is not valid";
    case ErrorKind::CloudNotConfigured: return "the cloud is not configured";
    case ErrorKind::InvalidName: return "invalid name";
    case ErrorKind::Busy: return "the instance is busy";
    case ErrorKind::Running: return "the game is running";
    case ErrorKind::Cancelled: return "cancelled";
    case ErrorKind::NoAccount: return "no account selected";
    case ErrorKind::LoginNotConfigured: return "the client id is not configured";
    case ErrorKind::LoginTimeout: return "the sign-in timed out";
    case ErrorKind::LoginDeclined: return "the sign-in was declined";
    case ErrorKind::SessionExpired: return "the session expired";
    case ErrorKind::AppNotApproved: return "the app is not approved for the Minecraft API";
    case ErrorKind::NoXboxProfile: return "the account has no Xbox profile";
    case ErrorKind::XboxRegion: return "Xbox Live is not available in this region";
    case ErrorKind::ChildAccount: return "the account belongs to a minor without a family";
    case ErrorKind::NoMinecraft: return "the account does not own Minecraft";
    default: return {};
  }
}

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  // Unsigned, because as negative chars the bytes of UTF-8 text from 0x80 up would pass the c <
  // 0x20 test and be escaped.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string_view kind_name(ErrorKind kind) { return kNames[static_cast<std::size_t>(kind)]; }

bool kind_carries_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Network:
    case ErrorKind::Data:
    case ErrorKind::Integrity:
    case ErrorKind::NotFound:
    case ErrorKind::UnsupportedVersion:
    case ErrorKind::GameClosed:
    case ErrorKind::LoaderInstall:
    case ErrorKind::Cloud:
    case ErrorKind::Login:
    case ErrorKind::Vault:
      return true;
    default:
      return false;
  }
}

// A non-zero number wins over the message: 2 gives "No such file or directory (os error 2)" on
// Linux.
std::string IoError::display() const {
  if (os_code != 0) return fmt::format("{} (os error {})", std::strerror(os_code), os_code);
  return message;
}

// Doubled braces are how fmt prints a single one, so the result reads Os { code: 2, message: "..."
// }.
std::string IoError::debug() const {
  if (os_code != 0) return fmt::format("Os {{ code: {}, message: {} }}", os_code, debug_quote(std::strerror(os_code)));
  return fmt::format("Custom {{ error: {} }}", debug_quote(message));
}

// An Io text becomes a library error with number 0. For kinds with a fixed message the given text
// is dropped, so two Busy errors compare equal whatever text they were made with.
LauncherError::LauncherError(ErrorKind kind, std::string text) : kind_(kind) {
  if (kind == ErrorKind::Io) {
    io_.message = std::move(text);
  } else if (kind_carries_text(kind)) {
    text_ = std::move(text);
  }
}

// Only these two categories hold numbers that strerror can explain later. For another category the
// number would be misread, so its message is kept instead.
LauncherError LauncherError::from_error_code(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return LauncherError(IoError{ec.value(), {}});
  }
  return LauncherError(IoError{0, ec.message()});
}

std::string LauncherError::code() const {
  // For Cloud the carried text is the second half of the code, so it should be a short identifier:
  // "badCode" gives "cloud.badCode".
  if (kind_ == ErrorKind::Cloud) return "cloud." + text_;
  std::string name(kind_name(kind_));
  // Lowers the first letter by its distance from 'A', which needs the names to start with an ASCII
  // capital: "NotFound" becomes "notFound".
  name[0] = static_cast<char>(name[0] - 'A' + 'a');
  return name;
}

std::string LauncherError::message() const {
  if (kind_ == ErrorKind::Io) return io_.display();
  if (kind_carries_text(kind_)) return text_;
  return std::string(fixed_message(kind_));
}

// Kinds with a fixed message print the bare name, such as Busy, without parentheses.
std::string LauncherError::debug() const {
  if (kind_ == ErrorKind::Io) return fmt::format("Io({})", io_.debug());
  if (kind_carries_text(kind_)) return fmt::format("{}({})", kind_name(kind_), debug_quote(text_));
  return std::string(kind_name(kind_));
}

nlohmann::ordered_json error_to_json(const LauncherError& error) {
  // ordered_json keeps insertion order; the plain json type would sort the keys.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["code"] = error.code();
  out["detail"] = error.message();
  return out;
}

// Data carries text, so the rejected segment shows up in message() and in the detail sent to the
// page.
LauncherError unsafe_segment_error(std::string_view segment) {
  return LauncherError(ErrorKind::Data, fmt::format("unsafe path segment: {}", segment));
}

}  // namespace launcher_core
