// The handle owner: it closes what it owns exactly once, gives it up on release, and reports a
// close that the system refused; and the system's error texts come in UTF-8 on one line.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/handle.hpp"
#include "base/utf16.hpp"

namespace base {
namespace {

HANDLE new_event() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

bool is_open(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

TEST(Handle, ClosesWhatItOwnsOnceAndMovesOwnership) {
  HANDLE raw = new_event();
  ASSERT_NE(raw, nullptr);
  {
    Handle owner(raw);
    Handle moved(std::move(owner));
    EXPECT_FALSE(owner);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(moved.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
  EXPECT_FALSE(Handle(INVALID_HANDLE_VALUE));
}

TEST(Handle, CloseReportsWhatTheSystemSays) {
  Handle owner(new_event());
  ASSERT_TRUE(owner);
  EXPECT_TRUE(owner.close("close the event").has_value());
  EXPECT_FALSE(owner);
  EXPECT_TRUE(owner.close("close nothing").has_value());
}

TEST(SystemErrorText, OneLineOfUtf8) {
  const std::string text = system_error_text(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_NE(text.back(), ' ');
  EXPECT_EQ(system_error_text(0x7FFFFFF0), "Windows error 2147483632");
}

TEST(Utf16, RoundTripsAndRefusesIllFormedUtf8WhenExact) {
  const std::string text = "d\xC3\xBCr \xE2\x80\x94 \xF0\x9F\x99\x82";
  EXPECT_EQ(to_utf8(to_utf16(text)), text);
  EXPECT_EQ(to_utf16_exact(text).value(), to_utf16(text));
  EXPECT_EQ(to_utf16_exact("bad \xFF").error(), "text is not valid UTF-8");
  EXPECT_EQ(to_utf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace base
