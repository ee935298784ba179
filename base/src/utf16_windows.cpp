// Windows: UTF-8 and UTF-16 conversions through the system's converter.
#include <windows.h>

#include <climits>

#include "base/utf16.hpp"

namespace base {

std::string to_utf8(std::wstring_view text) {
  std::string out;
  // The conversion works on int lengths, so very long texts are converted in pieces that never
  // split a surrogate pair.
  while (!text.empty()) {
    std::size_t piece = text.size() < (INT_MAX / 4) ? text.size() : (INT_MAX / 4);
    if (piece < text.size() && text[piece - 1] >= 0xD800 && text[piece - 1] <= 0xDBFF) --piece;
    const int in_length = static_cast<int>(piece);
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), in_length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) break;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), in_length, out.data() + start, needed, nullptr,
                        nullptr);
    text.remove_prefix(piece);
  }
  return out;
}

std::wstring to_utf16(std::string_view text) {
  std::wstring out;
  while (!text.empty()) {
    std::size_t piece = text.size() < (INT_MAX / 2) ? text.size() : (INT_MAX / 2);
    // Never cut inside a UTF-8 sequence: back up to a byte that starts a character.
    while (piece < text.size() && piece > 0 &&
           (static_cast<unsigned char>(text[piece]) & 0xC0U) == 0x80U) {
      --piece;
    }
    const int in_length = static_cast<int>(piece);
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), in_length, nullptr, 0);
    if (needed <= 0) break;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), in_length, out.data() + start, needed);
    text.remove_prefix(piece);
  }
  return out;
}

std::expected<std::wstring, std::string> to_utf16_exact(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected("text too long");
  const int in_length = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), in_length, nullptr, 0);
  if (length <= 0) return std::unexpected("text is not valid UTF-8");
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), in_length, wide.data(), length);
  return wide;
}

}  // namespace base
