/*
 * Converts a UTC date text to Unix milliseconds. The text is split at its separators, the date
 * becomes a day count, and the clock and the fraction are folded onto it. Each stage answers
 * nothing on bad text or overflow, which the public function turns into a single error.
 */
#include "core/cloud/key_expiry.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace launcher_core {

namespace {

using Int = std::int64_t;

// A decimal integer with an optional leading "+" or "-", nothing else.
std::optional<Int> parse_int(std::string_view text) {
  // from_chars takes a minus but no plus, so the plus is dropped here; without the second check
  // "+-5" would pass as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  Int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Exactly three integers between the separators.
std::optional<std::vector<Int>> three_ints(std::string_view text, char separator) {
  std::vector<Int> out;
  while (true) {
    // The last piece has no separator after it, and a length of npos takes the rest. A leading "-"
    // in a date gives an empty first piece, so negative years are refused.
    const auto at = text.find(separator);
    auto value = parse_int(text.substr(0, at));
    if (!value) return std::nullopt;
    out.push_back(*value);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  if (out.size() != 3) return std::nullopt;
  return out;
}

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Checked steps: any overflow ends the whole computation.
struct Checked {
  // After an overflow this is meaningless; read it only once ok was checked.
  Int value;
  bool ok = true;
  Checked& mul(Int by) {
    ok = ok && !__builtin_mul_overflow(value, by, &value);
    return *this;
  }
  Checked& add(Int more) {
    ok = ok && !__builtin_add_overflow(value, more, &value);
    return *this;
  }
  Checked& sub(Int less) {
    ok = ok && !__builtin_sub_overflow(value, less, &value);
    return *this;
  }
};

// Days since 1970-01-01 in the proleptic Gregorian calendar.
std::optional<Int> days_from_civil(Int year, Int month, Int day) {
  // The year is counted from March, which puts the leap day last, so January and February belong
  // to the year before. For 2024-05-01: era 5, year of era 24, month 2, day of year 61, day of era
  // 8827, and 19844 days in the end.
  Checked y{year};
  if (month < 3) y.sub(1);
  if (!y.ok) return std::nullopt;
  // Division rounds towards zero, so a negative remainder needs one less: year -1 is in era -1,
  // not 0.
  const Int era = y.value / 400 - (y.value % 400 < 0 ? 1 : 0);
  Checked yoe{era};
  yoe.mul(-400).add(y.value);
  Checked mp{month};
  mp.add(9);
  if (!mp.ok) return std::nullopt;
  mp.value %= 12;
  Checked doy{mp.value};
  doy.mul(153).add(2);
  if (!doy.ok) return std::nullopt;
  doy.value /= 5;
  doy.add(day).sub(1);
  if (!yoe.ok || !doy.ok) return std::nullopt;
  Checked doe{yoe.value};
  doe.mul(365).add(yoe.value / 4).sub(yoe.value / 100).add(doy.value);
  Checked days{era};
  days.mul(146097).add(doe.value).sub(719468);
  if (!doe.ok || !days.ok) return std::nullopt;
  return days.value;
}

std::optional<Int> parse(std::string_view text) {
  if (!text.ends_with('Z')) return std::nullopt;
  text.remove_suffix(1);
  const auto t = text.find('T');
  if (t == std::string_view::npos) return std::nullopt;
  const std::string_view date = text.substr(0, t);
  const std::string_view time = text.substr(t + 1);
  const auto dot = time.find('.');
  const std::string_view clock = time.substr(0, dot);
  std::string fraction = dot == std::string_view::npos ? std::string("0") : std::string(time.substr(dot + 1));
  // Padding on the right keeps the value: ".5" becomes 500, while ".123456" is cut to 123 below.
  if (fraction.size() < 3) fraction.append(3 - fraction.size(), '0');
  // A continuation byte here means the cut after three bytes would split a UTF-8 character.
  if (fraction.size() > 3 && is_continuation(fraction[3])) return std::nullopt;

  const auto ymd = three_ints(date, '-');
  const auto hms = three_ints(clock, ':');
  const auto millis = parse_int(std::string_view(fraction).substr(0, 3));
  if (!ymd || !hms || !millis) return std::nullopt;
  const auto days = days_from_civil((*ymd)[0], (*ymd)[1], (*ymd)[2]);
  if (!days) return std::nullopt;
  Checked total{*days};
  // With 19844 days and 12:00:00.123 this gives 1714564800123.
  total.mul(24).add((*hms)[0]).mul(60).add((*hms)[1]).mul(60).add((*hms)[2]).mul(1000).add(*millis);
  if (!total.ok) return std::nullopt;
  return total.value;
}

}  // namespace

Result<std::int64_t> parse_expiry_millis(std::string_view text) {
  const auto value = parse(text);
  if (!value) return fail(ErrorKind::Data, "date: " + std::string(text));
  return *value;
}

}  // namespace launcher_core
