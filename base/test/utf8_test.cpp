// UTF-8: well-formed lengths, cutting on a character boundary, C1 controls, and the decoding
// that substitutes each maximal ill-formed subpart with one U+FFFD.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "base/utf8.hpp"

namespace base {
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

// The scan reads ASCII sixteen bytes at a time: every case decodes the same at every offset of
// such a block and of the one after it, with ASCII after it too (and the decoding never writes
// more than the room it is given).
TEST(DecodeAtEveryOffset, SameAsAlone) {
  for (const DecodeCase& c : decode_cases) {
    for (std::size_t pad = 0; pad <= 33; ++pad) {
      const std::string ascii(pad, 'a');
      const std::string bytes = ascii + std::string(c.bytes) + ascii;
      EXPECT_EQ(decode_utf8_lossy(bytes), ascii + c.expected + ascii) << c.what << ", " << pad;
      std::string room(utf8_lossy_room(bytes.size()) + 1, '#');
      const std::size_t written = decode_utf8_lossy_to(bytes, room.data());
      EXPECT_EQ(room.substr(0, written), ascii + c.expected + ascii) << c.what << ", " << pad;
      EXPECT_EQ(room.back(), '#') << c.what << ", " << pad;
    }
  }
}

// Runs of bytes that are ill-formed wherever they stand are written eight replacements at a
// time: every length around those blocks, each byte one U+FFFD, and the result exactly as long
// as three bytes for each.
TEST(DecodeRunsOfIllFormedBytes, OneReplacementPerByte) {
  const std::string_view never_well_formed = "\x80\xBF\xC0\xC1\xF5\xFF\x9B"sv;
  for (std::size_t count = 0; count <= 40; ++count) {
    std::string bytes = "<";
    std::string expected = "<";
    for (std::size_t i = 0; i < count; ++i) {
      bytes += never_well_formed[i % never_well_formed.size()];
      expected.append(fffd);
    }
    bytes += ">\xE2\x80";  // and a sequence cut short at the end
    expected += ">";
    expected.append(fffd);
    EXPECT_EQ(decode_utf8_lossy(bytes), expected) << count;
    std::string room(utf8_lossy_room(bytes.size()), '#');
    EXPECT_EQ(decode_utf8_lossy_to(bytes, room.data()), 3 * count + 5) << count;
  }
}

// The valid prefix ends at the first byte of the first ill-formed sequence, wherever in a block
// of ASCII it stands, and takes in every well-formed sequence before it.
TEST(Utf8ValidPrefix, EndsAtTheFirstIllFormedSequence) {
  EXPECT_EQ(utf8_valid_prefix(""sv), 0U);
  for (std::size_t at = 0; at <= 40; ++at) {
    std::string bytes(48, 'a');
    EXPECT_EQ(utf8_valid_prefix(bytes), bytes.size());
    bytes[at] = '\xFF';
    EXPECT_EQ(utf8_valid_prefix(bytes), at) << "FF at " << at;
    bytes.replace(at, 1, "\xE2\x80\x94");
    EXPECT_EQ(utf8_valid_prefix(bytes), bytes.size()) << "em dash at " << at;
    bytes.replace(at, 3, "\xC3\xBC\xF0\x9F\x99\x82\xE2\x80");
    EXPECT_EQ(utf8_valid_prefix(bytes), at + 6) << "cut sequence at " << at + 6;
    bytes.resize(at + 8);
    EXPECT_EQ(utf8_valid_prefix(bytes), at + 6) << "cut sequence at the end, " << at + 6;
  }
}

// The valid prefix as a walk from sequence to sequence finds it, with none of the scan's
// shortcuts: what the block-wise checks must agree with.
std::size_t valid_prefix_by_sequences(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t length = utf8_sequence_length(bytes.substr(i));
    if (length == 0) break;
    i += length;
  }
  return i;
}

// Long text beyond ASCII is checked 64 bytes at a time: every edge of the table (the last and
// first well-formed second bytes after E0, ED, F0 and F4, overlong forms, surrogates, bytes past
// U+10FFFF, sequences cut short, stray continuations) at every offset in and across blocks, and
// the text cut at every length, ends where a walk from sequence to sequence ends.
TEST(Utf8ValidPrefix, WideCheckAgreesAtEveryOffset) {
  std::string text;
  while (text.size() < 300) text += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xD0\x96\xEF\xBF\xBD";
  const std::string_view edges[] = {
      "\xFF"sv, "\xF5\x80\x80\x80"sv, "\xC0\x80"sv, "\xC1\xBF"sv, "\xC2\x80"sv, "\xDF\xBF"sv,
      "\xE0\x80\x80"sv, "\xE0\x9F\xBF"sv, "\xE0\xA0\x80"sv, "\xED\x9F\xBF"sv, "\xED\xA0\x80"sv,
      "\xED\xBF\xBF"sv, "\xEE\x80\x80"sv, "\xEF\xBF\xBF"sv, "\xF0\x8F\xBF\xBF"sv,
      "\xF0\x90\x80\x80"sv, "\xF4\x8F\xBF\xBF"sv, "\xF4\x90\x80\x80"sv, "\xE2\x82"sv,
      "\xF0\x9F\x98"sv, "\xC3"sv, "\x80"sv, "\xBF\xBF"sv, "\xC3\xA9\x80"sv, "\xE2\x82\xAC\x80"sv,
      "\xF0\x9F\x98\x80\x80"sv, "\xC3\x41"sv, "\xE2\x41\x41"sv, "\xF0\x9F\x41\x41"sv};
  for (std::size_t at = 0; at < 200; ++at) {
    for (const std::string_view edge : edges) {
      std::string bytes = text;
      bytes.replace(at, edge.size(), edge);
      ASSERT_EQ(utf8_valid_prefix(bytes), valid_prefix_by_sequences(bytes))
          << ::testing::PrintToString(edge) << " at " << at;
    }
  }
  for (std::size_t length = 0; length <= text.size(); ++length) {
    const std::string_view cut = std::string_view(text).substr(0, length);
    ASSERT_EQ(utf8_valid_prefix(cut), valid_prefix_by_sequences(cut)) << "cut to " << length;
  }
  // Bytes drawn at random from leads, continuations and ASCII, so that every pair of classes
  // meets within a block and across two.
  std::uint32_t state = 12345;
  const auto next = [&] { return state = state * 1664525U + 1013904223U; };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = text.substr(0, next() % 130);
    const std::size_t extra = next() % 8;
    for (std::size_t k = 0; k < extra; ++k) {
      const std::uint32_t r = next() >> 8;
      const std::size_t at = r % (bytes.size() + 1);
      bytes.insert(at, 1, static_cast<char>(r % 3 == 0 ? 0x80 + (r >> 4) % 64 : (r >> 4) % 256));
    }
    ASSERT_EQ(utf8_valid_prefix(bytes), valid_prefix_by_sequences(bytes))
        << ::testing::PrintToString(bytes);
  }
}

// A decoding made piece by piece, cut where utf8_lossy_cut says, is the decoding of the whole:
// wherever the cut is asked for, in a character, in a sequence cut short, in a long run of
// continuation bytes.
TEST(Utf8LossyCut, DecodingOfThePiecesIsTheWhole) {
  const std::string_view texts[] = {
      "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"sv, "\x80\x80\x80\x80\x80\x80\x80\x80\x80"sv,
      "\xF0\x9F\x98\xE2\x82\xC3\xFF\xF0\x9F\x98\x80\x80\x80\x80\x80\xED\xA0\x80"sv,
      "\xE0\xA0\x80\xF4\x8F\xBF\xBF\xF4\x90\x80\x80\xC0\xAF"sv};
  for (const std::string_view text : texts) {
    const std::string whole = decode_utf8_lossy(text);
    for (std::size_t at = 0; at <= text.size() + 1; ++at) {
      const std::size_t cut = utf8_lossy_cut(text, at);
      ASSERT_LE(cut, std::min(at, text.size()));
      ASSERT_LE(std::min(at, text.size()) - cut, 3U);
      EXPECT_EQ(decode_utf8_lossy(text.substr(0, cut)) + decode_utf8_lossy(text.substr(cut)), whole)
          << ::testing::PrintToString(std::string(text)) << " cut for " << at << " at " << cut;
    }
  }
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

struct PrefixCase {
  std::string_view input;
  std::size_t max;
  std::string_view expected;
};

TEST(Utf8Prefix, NeverEndsInsideACharacter) {
  const PrefixCase cases[] = {
      {"short", 15, "short"},
      {"exactly_fifteen", 15, "exactly_fifteen"},
      {"sixteen_bytes_xx", 15, "sixteen_bytes_x"},
      {"", 0, ""},
      {"abc", 0, ""},
      {"ab\xc3\xa9", 3, "ab"},          // é would be cut after its first byte
      {"ab\xc3\xa9", 4, "ab\xc3\xa9"},  // fits whole
      {"a\xe2\x80\x94z", 2, "a"},
      {"a\xe2\x80\x94z", 3, "a"},
      {"a\xe2\x80\x94z", 4, "a\xe2\x80\x94"},
      {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 7, "\xf0\x9f\x98\x80"},
  };
  for (const PrefixCase& c : cases) {
    EXPECT_EQ(utf8_prefix(c.input, c.max), c.expected) << c.input << " / " << c.max;
  }
}

TEST(StartsWithC1Control, OnlyU0080ToU009F) {
  EXPECT_TRUE(starts_with_c1_control("\xC2\x80"sv));
  EXPECT_TRUE(starts_with_c1_control("\xC2\x9B" "31m"sv));
  EXPECT_TRUE(starts_with_c1_control("\xC2\x9F"sv));
  EXPECT_FALSE(starts_with_c1_control("\xC2\xA0"sv));  // no-break space
  EXPECT_FALSE(starts_with_c1_control("\xC2"sv));
  EXPECT_FALSE(starts_with_c1_control("\x9B"sv));  // a lone continuation byte is no character
  EXPECT_FALSE(starts_with_c1_control(""sv));
}

}  // namespace
}  // namespace base
