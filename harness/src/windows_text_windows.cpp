// Text conversions and error descriptions for the Windows implementation files.
#include "windows_text.hpp"

#include <climits>

namespace harness::internal {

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

std::string windows_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) {
    text = to_utf8(std::wstring_view(buffer, length));
    LocalFree(buffer);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

}  // namespace harness::internal
