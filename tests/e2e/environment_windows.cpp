// Windows: the process environment block, which CreateProcessW hands on when it is given none.
#include <windows.h>

#include "environment.hpp"

namespace review::e2e {

namespace {

std::wstring wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return result;
}

}  // namespace

void set_environment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
}

void unset_environment(const std::string& name) {
  SetEnvironmentVariableW(wide(name).c_str(), nullptr);
}

void set_temp_directory(const std::filesystem::path& dir) {
  // GetTempPathW reads TMP first, then TEMP; a trailing separator is what it returns itself.
  std::wstring value = dir.native();
  if (!value.empty() && value.back() != L'\\' && value.back() != L'/') value += L'\\';
  SetEnvironmentVariableW(L"TMP", value.c_str());
  SetEnvironmentVariableW(L"TEMP", value.c_str());
}

}  // namespace review::e2e
