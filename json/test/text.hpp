// Helpers for building and naming test texts.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace json::test {

// Appends the parts; this also keeps GCC 12's -Wrestrict false alarm on "literal" + std::string&&
// out of optimised builds.
template <class... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

// A test text as a one-line printable name (CTest names tests after it): bytes outside printable
// ASCII as \xNN, and long texts cut short.
inline std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 60)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != ';') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  if (text.size() > 60) out += "...";
  return out;
}

}  // namespace json::test
