#pragma once
// The one error type of the core. Every failure is a value of this type; the
// page receives it as {"code", "detail"} and picks its own text by code.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

namespace launcher_core {

// Order of declaration is fixed; the numbers are never sent anywhere.
enum class ErrorKind : std::uint8_t {
  Network,
  Io,
  Data,
  Integrity,
  NotFound,
  UnsupportedVersion,
  GameClosed,
  LoaderInstall,
  Managed,
  UnknownPack,
  CurseForge,
  ImageTooLarge,
  UnknownImage,
  InvalidSkin,
  Cloud,
  CloudNotConfigured,
  InvalidName,
  Busy,
  Running,
  Cancelled,
  NoAccount,
  LoginNotConfigured,
  LoginTimeout,
  LoginDeclined,
  SessionExpired,
  AppNotApproved,
  NoXboxProfile,
  XboxRegion,
  ChildAccount,
  NoMinecraft,
  Login,
  Vault,
};

inline constexpr int kErrorKindCount = 32;

// The kind's name as declared, e.g. "NotFound".
std::string_view kind_name(ErrorKind kind);
// True for the kinds that carry a text chosen by the raiser (not Io).
bool kind_carries_text(ErrorKind kind);

// An I/O failure: an operating-system error number, or a library error with a
// message of its own (number 0).
struct IoError {
  int os_code = 0;
  std::string message;  // only for library errors

  std::string display() const;
  std::string debug() const;
  bool operator==(const IoError&) const = default;
};

class LauncherError {
 public:
  // A kind without payload, or a text-carrying kind with the given text.
  explicit LauncherError(ErrorKind kind, std::string text = {});
  static LauncherError io(IoError error) { return LauncherError(std::move(error)); }
  static LauncherError io_errno(int os_code) { return LauncherError(IoError{os_code, {}}); }
  static LauncherError io_message(std::string message) { return LauncherError(IoError{0, std::move(message)}); }
  static LauncherError from_error_code(const std::error_code& ec);

  ErrorKind kind() const { return kind_; }
  // The carried text (empty for kinds without one, and for Io).
  const std::string& text() const { return text_; }
  // The Io payload (only meaningful when kind() == Io).
  const IoError& io_error() const { return io_; }

  // "network", "notFound", "cloud.badCode", ...
  std::string code() const;
  // The display text shown to the user as the technical detail.
  std::string message() const;
  // Kind name, with the payload in parentheses: NotFound("x"), Io(Os { code: 2, ... }).
  std::string debug() const;
  // The underlying cause: only an Io error has one.
  const IoError* cause() const { return kind_ == ErrorKind::Io ? &io_ : nullptr; }

  bool operator==(const LauncherError& other) const = default;

 private:
  explicit LauncherError(IoError error) : kind_(ErrorKind::Io), io_(std::move(error)) {}
  ErrorKind kind_;
  std::string text_;
  IoError io_;
};

template <class T>
using Result = std::expected<T, LauncherError>;
using Status = Result<void>;

inline std::unexpected<LauncherError> fail(ErrorKind kind, std::string text = {}) {
  return std::unexpected(LauncherError(kind, std::move(text)));
}
inline std::unexpected<LauncherError> fail(LauncherError error) { return std::unexpected(std::move(error)); }
inline std::unexpected<LauncherError> fail_errno(int os_code) {
  return std::unexpected(LauncherError::io_errno(os_code));
}
inline std::unexpected<LauncherError> fail_io(const std::error_code& ec) {
  return std::unexpected(LauncherError::from_error_code(ec));
}

// {"code": ..., "detail": ...} in that order.
nlohmann::ordered_json error_to_json(const LauncherError& error);

// The Data error for a rejected segment, shared by every path check.
LauncherError unsafe_segment_error(std::string_view segment);

}  // namespace launcher_core

// Early return of an error from a Result-returning function.
#define LC_TRY(expr)                                                       \
  do {                                                                     \
    auto&& lc_try_result_ = (expr);                                        \
    if (!lc_try_result_) return std::unexpected(std::move(lc_try_result_).error()); \
  } while (0)

#define LC_CONCAT_INNER_(a, b) a##b
#define LC_CONCAT_(a, b) LC_CONCAT_INNER_(a, b)
#define LC_TRY_ASSIGN_IMPL_(tmp, decl, expr)                       \
  auto tmp = (expr);                                               \
  if (!tmp) return std::unexpected(std::move(tmp).error());        \
  decl = std::move(*tmp)

// Binds a declaration (or assigns a variable) to the value of a Result, or
// returns its error.
#define LC_TRY_ASSIGN(decl, expr) LC_TRY_ASSIGN_IMPL_(LC_CONCAT_(lc_try_tmp_, __LINE__), decl, expr)
