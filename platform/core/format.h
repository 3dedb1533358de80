/*
 * Wraps each argument in a tagged FmtArg whose kind is picked at compile time, then hands the list
 * to FormatArgs, which needs no templates. Format builds that list on its stack through MakeFmtArg
 * and passes it with its count. String arguments are borrowed, not copied, so a FmtArg must not
 * outlive the text it was made from.
 */
#pragma once
// printf-style formatting with the argument types known, so a format whose
// directives do not match its arguments (a translated text, say) never reads
// a wrong or missing argument: a missing one leaves its directive as written,
// a mismatched one is printed in its own form.
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/types.h"

namespace velmar {

struct FmtArg {
  enum Kind { Int, UInt, Double, Pointer, Str8, Str16 } kind;
  union {
    long long i;
    unsigned long long u;
    double d;
    const void* p;
    const char* s8;
    const char16_t* s16;
  };
  size_t len = 0;  // for strings: length (no terminator needed)

  FmtArg(long long v) : kind(Int), i(v) {}
  FmtArg(unsigned long long v) : kind(UInt), u(v) {}
  FmtArg(double v) : kind(Double), d(v) {}
  FmtArg(const void* v) : kind(Pointer), p(v) {}
  FmtArg(std::string_view v) : kind(Str8), s8(v.data()), len(v.size()) {}
  FmtArg(std::u16string_view v) : kind(Str16), s16(v.data()), len(v.size()) {}
};

std::u16string FormatArgs(std::u16string_view fmt, const FmtArg* args, size_t count);
std::string FormatArgs(std::string_view fmt, const FmtArg* args, size_t count);

template <class T>
FmtArg MakeFmtArg(const T& v) {
  using D = std::decay_t<T>;
  // Asked of T, since decay would already have made a pointer of it. The text ends at the first
  // terminator, so "abc" (char[4]) gets len 3, and an array must hold one.
  if constexpr (std::is_array_v<T>) {
    using E = std::remove_cv_t<std::remove_extent_t<T>>;
    if constexpr (std::is_same_v<E, char>) return FmtArg(std::string_view(v));
    else if constexpr (std::is_same_v<E, char16_t>) return FmtArg(std::u16string_view(v));
    else return FmtArg(static_cast<const void*>(v));
  } else if constexpr (std::is_same_v<D, bool>) {
    // Tested before the integers: bool counts as an unsigned type and would otherwise become UInt.
    return FmtArg(static_cast<long long>(v));
  } else if constexpr (std::is_enum_v<D>) {
    return FmtArg(static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    return FmtArg(static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<D>) {
    return FmtArg(static_cast<unsigned long long>(v));
  } else if constexpr (std::is_floating_point_v<D>) {
    return FmtArg(static_cast<double>(v));
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    // A string_view cannot be built from a null pointer, so fixed text stands in.
    return v ? FmtArg(std::string_view(v)) : FmtArg(std::string_view("(null)"));
  } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
    return v ? FmtArg(std::u16string_view(v)) : FmtArg(std::u16string_view(u"(null)"));
  } else if constexpr (std::is_convertible_v<const D&, std::u16string_view>) {
    // A class that converts to both views is taken as UTF-16, as this test comes first.
    return FmtArg(std::u16string_view(v));
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    return FmtArg(std::string_view(v));
  } else if constexpr (std::is_pointer_v<D> || std::is_null_pointer_v<D>) {
    return FmtArg(static_cast<const void*>(v));
  } else {
    // Depends on D, so it fires only when this branch is instantiated.
    static_assert(sizeof(D) == 0, "type cannot be formatted");
  }
}

template <class Ch, class... A>
std::basic_string<Ch> Format(std::basic_string_view<Ch> fmt, const A&... args) {
  // An array of no elements is not allowed, hence null and 0.
  if constexpr (sizeof...(A) == 0) {
    return FormatArgs(fmt, nullptr, 0);
  } else {
    const FmtArg list[] = {MakeFmtArg(args)...};
    return FormatArgs(fmt, list, sizeof...(A));
  }
}

}  // namespace velmar
