// Helpers that keep every dispatch over a variant exhaustive: a variant that
// gains an alternative must not slip silently into some other branch.
//
//   std::visit(lib::overloaded{[](const A&) {...}, [](const B&) {...}}, v);
//
// or, in a chain of `if constexpr` tests, a last branch that names what it
// serves:
//
//   } else {
//     static_assert(lib::is_one_of<T, C, D>);
//
// Either way a new alternative is a compile error until it is given a branch.
#pragma once

#include <type_traits>

namespace lib {

template <class... Fs>
struct overloaded : Fs... {
  using Fs::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang 14).
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

template <class T, class... Alts>
inline constexpr bool is_one_of = (std::is_same_v<T, Alts> || ...);

// For the last branch of a chain that should never be reached:
// `static_assert(lib::always_false<T>)`.
template <class>
inline constexpr bool always_false = false;

}  // namespace lib
