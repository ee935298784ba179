// Generators of the benchmark texts. The shapes follow what the review tool prints: a report
// object with an array of findings; the number and string arrays stress one part of the reader.
#include "inputs.hpp"

#include <array>
#include <cstdint>
#include <charconv>
#include <string_view>

namespace bench {
namespace {

// xorshift64*: fast and fixed, so the texts are the same on every run.
class Random {
 public:
  // The state must never be zero, since the shifts would then yield zero forever; from a nonzero
  // seed they cannot reach it. The product wraps modulo 2^64 and does not feed back into the
  // state.
  std::uint64_t next() noexcept {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717u;
  }
  // Gives 0 to n - 1; n must not be zero.
  std::size_t below(std::size_t n) noexcept { return static_cast<std::size_t>(next() % n); }

 private:
  // Each generator makes its own Random and so starts from this seed, whichever texts were made
  // before. An added or removed draw changes all that follows it in that text.
  std::uint64_t state_ = 0x9E3779B97F4A7C15u;
};

template <std::size_t N>
std::string_view pick(Random& random, const std::array<std::string_view, N>& choices) {
  return choices[random.below(N)];
}

// The buffer is ample for 64-bit integers, which take at most 20 characters. Zeros go in front of
// whatever was written, so 7 with min_digits 3 gives 007; a negative value must not be padded, as
// they would precede its sign.
template <class T>
void append_integer(std::string& out, T value, std::size_t min_digits = 1) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  const auto digits = static_cast<std::size_t>(end - buffer);
  if (digits < min_digits) out.append(min_digits - digits, '0');
  out.append(buffer, end);
}

// The text must fit in 64 characters, which a large value in fixed notation can exceed; the values
// and precisions used below stay well under that.
void append_double(std::string& out, double value, std::chars_format format, int precision) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr;
  out.append(buffer, end);
}

// These strings and those in the three arrays below go into the JSON text unescaped, so they must
// hold no quotes, backslashes or control characters.
constexpr std::array<std::string_view, 6> rules = {
    "tag-outside-scope", "unknown-requirement", "stage-mismatch",
    "duplicate-tag",     "missing-impl",        "orphan-test"};
constexpr std::array<std::string_view, 4> stages = {"impl", "test", "doc", "design"};
constexpr std::array<std::string_view, 3> severities = {"warning", "error", "note"};
constexpr std::array<std::string_view, 8> words = {
    "the",    "tag",     "requirement", "stands", "outside", "declared",
    "module", "scope;"};

}  // namespace

std::string report_text(std::size_t bytes) {
  Random random;
  std::string out;
  out.reserve(bytes + 4096);
  out += "{\"agentPrompt\":\"Tag placement review\\n\\nRequirements:\\n  REQ-A-001 \xE2\x80\x94 "
         "Authenticate the user\\n\\nHow to report back: ...\",\"findings\":[";
  // The size is checked before each finding, so the text ends at or above `bytes`, past it by no
  // more than one finding and the closing part. The one-shot benchmark relies on this when it
  // takes a smaller file for an incomplete one.
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    if (i != 0) out += ',';
    // Drawn once and used twice, so that the tag in the message and the requirement field agree.
    const std::size_t requirement = random.below(1000);
    const std::string_view stage = pick(random, stages);
    out += "{\"column\":";
    append_integer(out, 1 + random.below(120));
    out += ",\"confidence\":";
    append_double(out, static_cast<double>(random.below(10000)) / 10000.0, std::chars_format::general, 4);
    out += ",\"file\":\"src/module_";
    append_integer(out, random.below(100));
    out += "/file_";
    append_integer(out, random.below(1000));
    out += ".rs\",\"id\":";
    append_integer(out, i);
    out += ",\"line\":";
    append_integer(out, 1 + random.below(5000));
    out += ",\"message\":\"[";
    out += stage;
    out += "->REQ-A-";
    append_integer(out, requirement, 3);
    out += "]";
    // n is drawn once, in the initializer, giving 4 to 11 words; in the condition it would be
    // drawn anew for each word.
    for (std::size_t w = 0, n = 4 + random.below(8); w < n; ++w) {
      out += ' ';
      out += pick(random, words);
    }
    out += "\",\"requirement\":\"REQ-A-";
    append_integer(out, requirement, 3);
    out += "\",\"rule\":\"";
    out += pick(random, rules);
    out += "\",\"severity\":\"";
    out += pick(random, severities);
    out += "\",\"stage\":\"";
    out += stage;
    out += "\",\"weight\":";
    // The shift leaves 53 bits, as many as a double holds exactly, and the factor 2^-53 brings
    // them into 0 up to but not including 1. With 17 significant digits the value reads back
    // unchanged.
    append_double(out, static_cast<double>(random.next() >> 11) * 0x1p-53 * 100.0, std::chars_format::general, 17);
    out += '}';
  }
  out += "],\"schemaVersion\":1}";
  return out;
}

std::string number_array_text(std::size_t bytes) {
  Random random;
  std::string out;
  out.reserve(bytes + 64);
  out += '[';
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    if (i != 0) out += ',';
    const std::uint64_t r = random.next();
    switch (random.below(6)) {
      case 0:
        // A shift of 0 to 63 gives integers of all lengths up to 64 bits, some of them too large
        // for a signed 64-bit type.
        append_integer(out, r >> random.below(64));
        break;
      case 1:
        // A shift of at least 1 clears the top bit, so the value fits a signed integer and can be
        // negated without overflow.
        append_integer(out, -static_cast<std::int64_t>(r >> (1 + random.below(63))));
        break;
      case 2:
        append_integer(out, random.below(1000));
        break;
      case 3:
        append_double(out, static_cast<double>(r >> 11) * 0x1p-53, std::chars_format::general, 17);
        break;
      case 4:
        // Spreads the values around zero, from -5e29 to 5e29, so both signs occur along with large
        // exponents.
        append_double(out, (static_cast<double>(r >> 11) * 0x1p-53 - 0.5) * 1e30, std::chars_format::scientific, 6);
        break;
      default:
        append_double(out, static_cast<double>(random.below(1000000)) / 7.0, std::chars_format::fixed, 3);
        break;
    }
  }
  out += ']';
  return out;
}

std::string string_array_text(std::size_t bytes) {
  // The pieces are JSON source with the escapes already written out, and are appended as they
  // stand. Each must be complete in itself: the surrogate pair is one piece, so that random order
  // cannot part its halves.
  constexpr std::array<std::string_view, 10> pieces = {
      "plain words of a message ", "\\\"quoted\\\" ", "C:\\\\path\\\\to\\\\file ", "line\\nbreak ",
      "tab\\tstop ", "caf\\u00e9 ", "\\ud83d\\ude00 ", "\xC3\xA9t\xC3\xA9 \xE2\x80\x94 ",
      "\\u20ac\\u0041 ", "slash\\/ "};
  Random random;
  std::string out;
  out.reserve(bytes + 256);
  out += '[';
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    if (i != 0) out += ',';
    out += '"';
    // One to twelve pieces, so no string is empty.
    for (std::size_t p = 0, n = 1 + random.below(12); p < n; ++p) out += pick(random, pieces);
    out += '"';
  }
  out += ']';
  return out;
}

}  // namespace bench
