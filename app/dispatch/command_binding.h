/*
 * Turns a plain function into a table row while compiling, and at run time turns a call's
 * arguments into that function's parameters. command checks the argument count, then the kinds,
 * and stores the address of the invoke_body made for that one function, so rows with different
 * parameter lists share one pointer type. When a row is invoked, invoke reads the arguments from
 * left to right into local slots, stops reading at the first failure, and calls the body only when
 * each slot is filled.
 */
#pragma once
// Ties a table row to its body: the row's argument kinds must match the
// body's parameters one for one (checked while compiling), and the invoker
// reads each argument by its parameter's type before calling the body.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/dispatch/arg_readers.h"
#include "app/dispatch/command_context.h"
#include "app/dispatch/command_row.h"

namespace vantorel {

namespace binding {

// Left without a definition, so a body that is not a plain function pointer, such as a lambda,
// does not compile.
template <class F>
struct BodyTraits;
template <class R, class... P>
struct BodyTraits<R (*)(P...)> {
  using Params = std::tuple<P...>;
  static constexpr std::size_t arity = sizeof...(P);
};

// The C++ type each kind arrives as.
template <class P>
constexpr bool fits(ArgKind kind) {
  using T = std::remove_cvref_t<P>;
  // T has lost const and reference, so a value kind fits a parameter taken by value or by const
  // reference. Otherwise the match is exact, with no conversions: an int parameter does not fit
  // Whole.
  switch (kind) {
    case ArgKind::Launcher:
      // A launcher taken by value does not fit, because read_param yields a pointer to the
      // context's launcher and not a copy.
      return std::is_same_v<T, launcher_core::Launcher> && std::is_reference_v<P>;
    case ArgKind::Jobs:
      return std::is_same_v<P, Jobs&>;
    case ArgKind::App:
      return std::is_same_v<T, AppHandle> && std::is_reference_v<P>;
    case ArgKind::Text:
      return std::is_same_v<T, std::string>;
    case ArgKind::OptionalText:
      return std::is_same_v<T, std::optional<std::string>>;
    case ArgKind::Flag:
      return std::is_same_v<T, bool>;
    case ArgKind::Whole:
      return std::is_same_v<T, std::uint32_t>;
    case ArgKind::OptionalWhole:
      return std::is_same_v<T, std::optional<std::uint32_t>>;
    case ArgKind::TextList:
      return std::is_same_v<T, std::vector<std::string>>;
    case ArgKind::Path:
      return std::is_same_v<T, std::filesystem::path>;
    case ArgKind::PathList:
      return std::is_same_v<T, std::vector<std::filesystem::path>>;
    case ArgKind::LoaderKindWord:
      return std::is_same_v<T, launcher_core::LoaderKind>;
    case ArgKind::ContentKindWord:
      return std::is_same_v<T, launcher_core::ContentKind>;
    case ArgKind::ImageSlotWord:
      return std::is_same_v<T, launcher_core::ImageSlot>;
    case ArgKind::SkinModelWord:
      return std::is_same_v<T, launcher_core::SkinModel>;
    case ArgKind::FolderKindWord:
      return std::is_same_v<T, launcher_core::FolderKind>;
    case ArgKind::SettingsRecord:
      return std::is_same_v<T, launcher_core::Settings>;
    case ArgKind::UpdateRecord:
      return std::is_same_v<T, commands::UpdateArg>;
    case ArgKind::ThemeRecord:
      return std::is_same_v<T, commands::ThemeArg>;
    case ArgKind::AnyJson:
      return std::is_same_v<T, nlohmann::json>;
  }
  // Reached by a kind that has no case above; a row using it then fails to compile.
  return false;
}

template <class Params, std::size_t... I>
constexpr bool all_fit(const ArgDef* args, std::index_sequence<I...>) {
  // args must hold at least as many entries as Params has types. With no parameters the fold is
  // true.
  return (fits<std::tuple_element_t<I, Params>>(args[I].kind) && ...);
}

// States are held by pointer, values by value.
template <class P>
using Held = std::conditional_t<std::is_lvalue_reference_v<P> &&
                                    (std::is_same_v<std::remove_cvref_t<P>, launcher_core::Launcher> ||
                                     std::is_same_v<std::remove_cvref_t<P>, Jobs> ||
                                     std::is_same_v<std::remove_cvref_t<P>, AppHandle>),
                                std::remove_reference_t<P>*, std::remove_cvref_t<P>>;

template <class P>
ArgResult<Held<P>> read_param(const ArgDef& arg, std::string_view command, const CommandContext& context,
                              const CallArgs& args) {
  using T = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<T, launcher_core::Launcher>) {
    return &context.launcher;
  } else if constexpr (std::is_same_v<T, Jobs>) {
    // A const context still gives a mutable Jobs through its shared pointer, and that pointer
    // keeps the registry alive during the call.
    return context.jobs.get();
  } else if constexpr (std::is_same_v<T, AppHandle>) {
    return &context.app;
  } else {
    return read_json_arg<T>(args, command, arg.key);
  }
}

// decltype(auto) keeps the result a reference; with plain auto the launcher or the application
// handle would be copied for each call.
template <class P>
decltype(auto) pass(Held<P>& held) {
  if constexpr (std::is_pointer_v<Held<P>>) {
    return *held;
  } else {
    return std::move(held);
  }
}

template <auto Body, std::size_t... I>
Answer invoke(const CommandRow& row, const CommandContext& context, const CallArgs& args,
              std::index_sequence<I...>) {
  using Params = typename BodyTraits<decltype(Body)>::Params;
  std::tuple<std::optional<Held<std::tuple_element_t<I, Params>>>...> held;
  std::optional<std::string> refusal;
  // The comma fold below runs this once per parameter, left to right. For play the order is
  // launcher, jobs, id, app: if id cannot be read, slots 0 and 1 are filled, refusal is set at K =
  // 2, K = 3 returns at once and the body does not run.
  auto read_one = [&]<std::size_t K>() {
    if (refusal) return;  // later arguments are not read
    auto value = read_param<std::tuple_element_t<K, Params>>(row.args()[K], row.name, context, args);
    if (value) {
      std::get<K>(held).emplace(std::move(*value));
    } else {
      refusal = std::move(value).error();
    }
  };
  (read_one.template operator()<I>(), ...);
  // Must come before the call below: only without a refusal is each slot filled and fit to
  // dereference.
  if (refusal) return refused_answer(std::move(*refusal));
  return result_answer(Body(pass<std::tuple_element_t<I, Params>>(*std::get<I>(held))...));
}

template <auto Body>
Answer invoke_body(const CommandRow& row, const CommandContext& context, const CallArgs& args) {
  return invoke<Body>(row, context, args, std::make_index_sequence<BodyTraits<decltype(Body)>::arity>{});
}

}  // namespace binding

// One row of the table; fails to compile when the arguments do not match the
// body's parameters.
template <auto Body>
consteval CommandRow command(std::string_view name, Runs runs, Area area, JobColumn job, ReplyKind reply,
                              std::initializer_list<ArgDef> args) {
  using Traits = binding::BodyTraits<decltype(Body)>;
  // The second test keeps the copy loop below inside arg_storage. A throw reached in a consteval
  // function stops the compilation; it is not an exception at run time.
  if (args.size() != Traits::arity || args.size() > kMaxCommandArgs) {
    throw "the arguments of the row do not match the parameters of its body";
  }
  CommandRow row{name, runs, area, job, reply, {}, args.size(), &binding::invoke_body<Body>};
  std::size_t i = 0;
  for (const ArgDef& a : args) row.arg_storage[i++] = a;
  if (!binding::all_fit<typename Traits::Params>(row.arg_storage.data(),
                                                 std::make_index_sequence<Traits::arity>{})) {
    throw "an argument kind of the row does not match the parameter type of its body";
  }
  return row;
}

}  // namespace vantorel
