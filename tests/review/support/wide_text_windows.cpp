// Windows only: UTF-8 and UTF-16 conversions through the system's converter.
#include <windows.h>

#include <climits>

#include "support/wide_text.hpp"

namespace review {

// Converts in two passes in either direction: a first call with no output buffer returns the
// length needed, and a second fills a string of just that size. The input length is passed
// explicitly, so no terminator is needed or counted.
std::expected<std::wstring, std::string> wide_from_utf8(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected("text too long");
  const int in_length = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), in_length, nullptr, 0);
  // MB_ERR_INVALID_CHARS makes the first call return 0 for a malformed sequence instead of
  // substituting a character.
  if (length <= 0) return std::unexpected("text is not valid UTF-8");
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), in_length, wide.data(), length);
  return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
  // The converter reports an input length of 0 as an error, so empty text is answered before the
  // call.
  if (text.empty()) return {};
  const int in_length = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), in_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), in_length, narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace review
