/*
 * Expands printf-style formats into UTF-8 or UTF-16 strings from an array of arguments that carry
 * their own kind. One template walks the format, parses each directive into flags, width,
 * precision and length, and takes arguments strictly left to right. Text goes through a
 * conversion, cut and padding step, while numbers are handed back to snprintf under a rebuilt
 * directive. The argument's kind decides which member is read, so a directive that disagrees with
 * its argument converts the value. Directives that are unknown or lack arguments stay in the
 * output as written.
 */
#include "platform/core/format.h"

#include <cstdio>

#include "platform/core/utf.h"

namespace velmar {
namespace {

// For width and precision, -1 means not given, which differs from 0: "%.0s" prints nothing, "%s"
// prints everything. Flags stay as characters because Number puts them back into a snprintf
// directive.
struct Directive {
  std::string flags;
  int width = -1;
  int precision = -1;
  char length = 0;  // 'h', 'l', 'L' (long long / I64)
  char conv = 0;
};

// Appends text converted to the output character type.
void Put(std::u16string& out, std::string_view s) { out += Utf8ToUtf16(s); }
void Put(std::string& out, std::string_view s) { out += s; }
void Put(std::u16string& out, std::u16string_view s) { out += s; }
void Put(std::string& out, std::u16string_view s) { out += Utf16ToUtf8(s); }

// Both callers deal with string arguments first, so only the other kinds arrive here.
std::string Number(const Directive& sp, const FmtArg& a) {
  std::string directive = "%" + sp.flags;
  if (sp.width >= 0) directive += std::to_string(sp.width);
  if (sp.precision >= 0) directive += "." + std::to_string(sp.precision);
  char conv = sp.conv;
  char buf[512];
  switch (conv) {
    case 'd':
    case 'i': {
      long long v = a.kind == FmtArg::Int ? a.i : a.kind == FmtArg::UInt ? static_cast<long long>(a.u)
                  : a.kind == FmtArg::Double ? static_cast<long long>(a.d)
                                              : static_cast<long long>(reinterpret_cast<intptr_t>(a.p));
      // No length and a single 'l' both mean 32 bits, as long has on Windows; only 'L' keeps all
      // 64. So 0x100000001 prints as 1 under %ld and as 4294967297 under %lld. The value is
      // narrowed here because snprintf always gets a long long.
      if (sp.length == 'h') v = static_cast<short>(v);
      else if (sp.length == 0 || sp.length == 'l') v = static_cast<int>(v);
      snprintf(buf, sizeof buf, (directive + "lld").c_str(), v);
      return buf;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      unsigned long long v = a.kind == FmtArg::UInt ? a.u : a.kind == FmtArg::Int ? static_cast<unsigned long long>(a.i)
                           : a.kind == FmtArg::Double ? static_cast<unsigned long long>(a.d)
                                                      : static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.p));
      // Narrowing also settles how negative arguments look: -1 gives 4294967295 under %u, 65535
      // under %hu.
      if (sp.length == 'h') v = static_cast<unsigned short>(v);
      else if (sp.length == 0 || sp.length == 'l') v = static_cast<unsigned int>(v);
      snprintf(buf, sizeof buf, (directive + "ll" + conv).c_str(), v);
      return buf;
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
      double v = a.kind == FmtArg::Double ? a.d : a.kind == FmtArg::Int ? static_cast<double>(a.i)
               : a.kind == FmtArg::UInt ? static_cast<double>(a.u) : 0.0;
      snprintf(buf, sizeof buf, (directive + conv).c_str(), v);
      return buf;
    }
    case 'p': {
      uintptr_t v = a.kind == FmtArg::Pointer ? reinterpret_cast<uintptr_t>(a.p)
                  : a.kind == FmtArg::Int ? static_cast<uintptr_t>(a.i) : static_cast<uintptr_t>(a.u);
      // Handles are 32-bit values: print them as eight upper-case digits.
      if (v <= 0xFFFFFFFFu) snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(v));
      else snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(v));
      return buf;
    }
  }
  return {};
}

template <class Ch>
void PutPadded(std::basic_string<Ch>& out, const std::basic_string<Ch>& body, const Directive& sp) {
  // Width counts units of the output type, so in UTF-8 a two-byte letter fills two columns.
  // Padding is always spaces; a '0' flag has no effect here.
  size_t w = sp.width > 0 ? static_cast<size_t>(sp.width) : 0;
  bool left = sp.flags.find('-') != std::string::npos;
  if (body.size() < w && !left) out.append(w - body.size(), static_cast<Ch>(' '));
  out += body;
  if (body.size() < w && left) out.append(w - body.size(), static_cast<Ch>(' '));
}

template <class Ch>
std::basic_string<Ch> StringOf(const FmtArg& a, const Directive& sp) {
  std::basic_string<Ch> body;
  if (a.kind == FmtArg::Str8) Put(body, std::string_view(a.s8, a.len));
  else if (a.kind == FmtArg::Str16) Put(body, std::u16string_view(a.s16, a.len));
  else {
    // A number under %s is printed in its natural form, with length 'L' so that 64-bit values are
    // not narrowed.
    Directive num;
    num.conv = a.kind == FmtArg::Double ? 'g' : a.kind == FmtArg::Pointer ? 'p' : a.kind == FmtArg::UInt ? 'u' : 'd';
    num.length = 'L';
    Put(body, Number(num, a));
  }
  // Precision applies after conversion and counts output units, also for numbers: 12345 under
  // "%.2s" gives "12".
  if (sp.precision >= 0 && body.size() > static_cast<size_t>(sp.precision)) {
    size_t cut = static_cast<size_t>(sp.precision);
    if constexpr (std::is_same_v<Ch, char>) cut = Utf8CutPoint(body, cut);
    else cut = Utf16CutPoint(body, cut);
    body.resize(cut);
  }
  return body;
}

template <class Ch>
std::basic_string<Ch> FormatImpl(std::basic_string_view<Ch> fmt, const FmtArg* args, size_t count) {
  std::basic_string<Ch> out;
  size_t next = 0;
  size_t i = 0;
  while (i < fmt.size()) {
    Ch c = fmt[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    // Kept so that a directive that cannot be expanded can be copied from its '%' on.
    size_t start = i++;
    if (i < fmt.size() && fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    Directive sp;
    bool needArgForWidth = false, needArgForPrec = false;
    while (i < fmt.size() && (fmt[i] == '-' || fmt[i] == '+' || fmt[i] == ' ' || fmt[i] == '#' || fmt[i] == '0'))
      sp.flags.push_back(static_cast<char>(fmt[i++]));
    if (i < fmt.size() && fmt[i] == '*') {
      needArgForWidth = true;
      ++i;
    } else {
      // The bound keeps the int from overflowing: the value stops growing at six digits. A seventh
      // digit is then read as the conversion letter, which is unknown, so the directive stays as
      // text.
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9' && sp.width < 100000)
        sp.width = (sp.width < 0 ? 0 : sp.width * 10) + (fmt[i++] - '0');
    }
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      sp.precision = 0;
      if (i < fmt.size() && fmt[i] == '*') {
        needArgForPrec = true;
        ++i;
      } else {
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9' && sp.precision < 100000)
          sp.precision = sp.precision * 10 + (fmt[i++] - '0');
      }
    }
    bool wideFlag = false, narrowFlag = false;
    while (i < fmt.size()) {
      Ch m = fmt[i];
      if (m == 'h') { sp.length = 'h'; narrowFlag = true; ++i; }
      else if (m == 'l') { sp.length = sp.length == 'l' ? 'L' : 'l'; wideFlag = true; ++i; }
      else if (m == 'L' || m == 'z' || m == 'j' || m == 't') { sp.length = 'L'; ++i; }
      else if (m == 'I' && i + 2 < fmt.size() && fmt[i + 1] == '6' && fmt[i + 2] == '4') { sp.length = 'L'; i += 3; }
      else break;
    }
    (void)wideFlag;
    (void)narrowFlag;
    if (i >= fmt.size()) {  // dangling directive: keep its text
      out.append(fmt.substr(start));
      break;
    }
    Ch conv = fmt[i++];
    static const std::string_view known = "diuxXofFeEgGcCsSp";
    // The range test must come before the cast: U+0164 narrowed to char would become 0x64 and pass
    // for 'd'. An unknown letter uses up no argument.
    if (conv > 0x7F || known.find(static_cast<char>(conv)) == std::string_view::npos) {
      out.append(fmt.substr(start, i - start));
      continue;
    }
    sp.conv = static_cast<char>(conv);
    // Stars take their arguments before the value, width first, so "%*.*f" needs three.
    size_t needed = (needArgForWidth ? 1 : 0) + (needArgForPrec ? 1 : 0) + 1;
    if (next + needed > count) {  // missing argument: keep the directive as written
      out.append(fmt.substr(start, i - start));
      // Marks all arguments as used, so later directives stay as text too. With "%*d %d" and one
      // argument, the second %d would otherwise print the value meant as a width.
      next = count;
      continue;
    }
    if (needArgForWidth) {
      const FmtArg& w = args[next++];
      long long v = w.kind == FmtArg::Int ? w.i : w.kind == FmtArg::UInt ? static_cast<long long>(w.u) : 0;
      // A negative star width means left alignment: -8 acts like "%-8".
      if (v < 0) { sp.flags.push_back('-'); v = -v; }
      sp.width = static_cast<int>(v > 100000 ? 100000 : v);
    }
    if (needArgForPrec) {
      const FmtArg& p = args[next++];
      long long v = p.kind == FmtArg::Int ? p.i : p.kind == FmtArg::UInt ? static_cast<long long>(p.u) : -1;
      // A negative star precision counts as none given, and so does an argument that is not an
      // integer.
      sp.precision = static_cast<int>(v > 100000 ? 100000 : v < 0 ? -1 : v);
    }
    const FmtArg& a = args[next++];
    switch (sp.conv) {
      case 's':
      case 'S':
        PutPadded(out, StringOf<Ch>(a, sp), sp);
        break;
      case 'c':
      case 'C': {
        std::basic_string<Ch> body;
        if (a.kind == FmtArg::Int || a.kind == FmtArg::UInt) {
          unsigned long long v = a.kind == FmtArg::Int ? static_cast<unsigned long long>(a.i) : a.u;
          // The value is one UTF-16 unit in both outputs; for char it is then converted, so it may
          // take several bytes.
          if constexpr (std::is_same_v<Ch, char>) {
            std::u16string one(1, static_cast<char16_t>(v & 0xFFFF));
            body = Utf16ToUtf8(one);
          } else {
            body.push_back(static_cast<Ch>(v & 0xFFFF));
          }
        } else {
          Directive plain;
          // Any other argument gives only the start of its text; the directive's own width is
          // applied afterwards.
          plain.precision = 1;
          body = StringOf<Ch>(a, plain);
        }
        PutPadded(out, body, sp);
        break;
      }
      default:
        // Text under a numeric directive is printed whole, keeping only the width: "abc" under
        // "%-8.2d" comes out right-aligned after five spaces.
        if (a.kind == FmtArg::Str8 || a.kind == FmtArg::Str16) {
          Directive plain;
          plain.width = sp.width;
          PutPadded(out, StringOf<Ch>(a, Directive{}), plain);
        } else {
          Put(out, Number(sp, a));
        }
        break;
    }
  }
  return out;
}

}  // namespace

// The format is read by its size and needs no terminator; `args` must hold `count` elements.
std::u16string FormatArgs(std::u16string_view fmt, const FmtArg* args, size_t count) {
  return FormatImpl<char16_t>(fmt, args, count);
}
std::string FormatArgs(std::string_view fmt, const FmtArg* args, size_t count) {
  return FormatImpl<char>(fmt, args, count);
}

}  // namespace velmar
