// stdout_text's decoding: valid text unchanged, each maximal ill-formed subpart one U+FFFD.
#include <gtest/gtest.h>

#include <cctype>

#include "support/steps/tool_result.hpp"
#include "support/utf8_lossy.hpp"

namespace review {
namespace {

constexpr std::string_view fffd = "\xEF\xBF\xBD";

struct DecodeCase {
  const char* what;
  std::string_view bytes;
  std::string expected;
};

// The expected text with each '~' standing for one U+FFFD (no case holds a real '~').
std::string r(std::string_view pattern) {
  std::string text;
  for (const char c : pattern) {
    if (c == '~') {
      text.append(fffd);
    } else {
      text.push_back(c);
    }
  }
  return text;
}

using namespace std::string_view_literals;

const DecodeCase decode_cases[] = {
    {"empty", ""sv, ""},
    {"ascii", "Tag placement review\n"sv, "Tag placement review\n"},
    {"nul byte", "a\0b"sv, std::string("a\0b", 3)},
    {"two, three and four byte forms", "\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x99\x82"sv,
     "\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x99\x82"},
    {"edges of the ranges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"sv,
     "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"a byte that starts nothing", "\x66\xFF\x6F"sv, r("f~o")},
    {"three-byte sequence cut short", "\xE2\x82\x41"sv, r("~A")},
    {"cut short at the end", "ok\xF0\x9F\x99"sv, r("ok~")},
    {"lone continuation bytes", "\x80\xBF"sv, r("~~")},
    {"overlong two-byte form", "\xC0\xAF"sv, r("~~")},
    {"overlong three-byte form", "\xE0\x80\xAF"sv, r("~~~")},
    {"overlong four-byte form", "\xF0\x8F\xBF\xBF"sv, r("~~~~")},
    {"surrogate", "\xED\xA0\x80"sv, r("~~~")},
    {"above U+10FFFF", "\xF4\x90\x80\x80"sv, r("~~~~")},
    {"bytes above F4", "\xF5\x80\xF8\xFE"sv, r("~~~~")},
    {"lead then a new lead", "\xE2\xE2\x80\x94"sv, r("~\xE2\x80\x94")},
    {"em dash in a single-byte code page", "REQ-A-001 \x97 Authenticate"sv,
     r("REQ-A-001 ~ Authenticate")},
    // The Unicode Standard's own example of maximal subparts (section 3.9).
    {"standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64"sv,
     r("a~~~b~c~~d")},
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.what; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, SubstitutesMaximalSubparts) {
  EXPECT_EQ(decode_utf8_lossy(GetParam().bytes), GetParam().expected) << GetParam().what;
}

std::string case_name(const ::testing::TestParamInfo<DecodeCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != '\0'; ++c) {
    name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Vectors, Decode, ::testing::ValuesIn(decode_cases), case_name);

TEST(StdoutText, DecodesTheStandardOutputOnly) {
  ToolRun run;
  run.exit_code = 0;
  run.stdout_bytes.append("f\xFFo");
  run.stderr_bytes.append("ignored");
  EXPECT_EQ(stdout_text(run), r("f~o"));
  EXPECT_EQ(stdout_text(ToolRun{}), "");
}

struct LengthCase {
  std::string_view bytes;
  std::size_t length;
};

// The length of the sequence at the start follows the same table as the decoding.
TEST(Utf8SequenceLength, WellFormedLengthOrZero) {
  const LengthCase cases[] = {
      {""sv, 0},          {"a"sv, 1},           {"\0"sv, 1},
      {"\xC3\xBC!"sv, 2}, {"\xE2\x80\x94"sv, 3}, {"\xF0\x9F\x99\x82"sv, 4},
      {"\x80"sv, 0},      {"\xC3"sv, 0},        {"\xE2\x80"sv, 0},
      {"\xE2\x80" "A"sv, 0}, {"\xC0\x80"sv, 0},    {"\xE0\x80\x80"sv, 0},
      {"\xED\xA0\x80"sv, 0}, {"\xF4\x90\x80\x80"sv, 0}, {"\xFF"sv, 0},
  };
  for (const LengthCase& c : cases) {
    EXPECT_EQ(utf8_sequence_length(c.bytes), c.length) << ::testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace review
