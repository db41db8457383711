/*
 * Turns arguments from a version document into finished command-line entries. A modern argument is
 * first reduced to the texts its rules allow, and then each text has its placeholders filled in;
 * the legacy form is split at spaces before the same filling. Because filling comes last in both,
 * an inserted value with spaces stays inside one entry. The appending functions add to the end of
 * the target and leave what is already there.
 */
#include "core/launch/launch_arguments.h"

#include "core/minecraft/rules.h"

namespace launcher_core::launch {

namespace {

// Joins several lambdas into one callable for std::visit, which picks by the held alternative. An
// alternative that no lambda accepts stops the build.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::vector<std::string> argument_values(const minecraft::Argument& argument,
                                         std::span<const std::string> features) {
  return std::visit(
      Overloaded{[](const minecraft::Argument::Plain& text) { return std::vector<std::string>{text}; },
                 [&](const minecraft::Argument::Conditional& conditional) {
                   // Refused rules give an empty list, so the argument adds no entry at all, not
                   // even an empty one.
                   if (!minecraft::rules_allow(conditional.rules, features))
                     return std::vector<std::string>{};
                   return std::visit(Overloaded{[](const minecraft::Value::One& one) {
                                                  return std::vector<std::string>{one};
                                                },
                                                [](const minecraft::Value::Many& many) { return many; }},
                                     conditional.value.form);
                 }},
      argument.form);
}

// With a set to 1 and b unknown, "-Dx=${a}/${b}" becomes "-Dx=1/${b}".
std::string substitute_placeholders(std::string_view text, const Placeholders& placeholders) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find("${", at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 2);
    // Without a closing brace nothing more can be replaced; the append after the loop copies the
    // rest, including the open "${".
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string_view name = text.substr(open + 2, close - open - 2);
    if (const auto found = placeholders.find(name); found != placeholders.end()) {
      out.append(found->second);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

void extend_arguments(std::vector<std::string>& target, std::span<const minecraft::Argument> arguments,
                      std::span<const std::string> features, const Placeholders& placeholders) {
  for (const auto& argument : arguments) {
    for (const auto& text : argument_values(argument, features)) {
      target.push_back(substitute_placeholders(text, placeholders));
    }
  }
}

std::vector<std::string> collect_arguments(std::span<const minecraft::Argument> arguments,
                                           std::span<const std::string> features,
                                           const Placeholders& placeholders) {
  std::vector<std::string> out;
  extend_arguments(out, arguments, features, placeholders);
  return out;
}

void split_legacy_arguments(std::vector<std::string>& target, std::string_view text,
                            const Placeholders& placeholders) {
  std::size_t at = 0;
  while (true) {
    const std::size_t space = text.find(' ', at);
    // At the last piece space is npos, and substr cuts the oversized count to the end of the text.
    // "a  b" with two spaces gives "a", "" and "b", and an empty text gives one empty entry.
    target.push_back(substitute_placeholders(text.substr(at, space - at), placeholders));
    if (space == std::string_view::npos) return;
    at = space + 1;
  }
}

void drop_heap_flags(std::vector<std::string>& target, std::span<const std::string> texts) {
  for (const auto& text : texts) {
    // The option name is matched anywhere in the text, so its prefix and its value do not matter.
    if (text.find("MaxRAMPercentage") != std::string::npos) continue;
    if (text.find("ErgoHeapSizeLimit") != std::string::npos) continue;
    target.push_back(text);
  }
}

}  // namespace launcher_core::launch
