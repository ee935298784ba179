// Time limits per kind of test: the defaults and the setting that changes them.
#include "options/time_limits.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "text/number.hpp"

namespace harness::internal {
namespace {

// kind_named searches this list and time_limits_text writes its entries in this order. Its size is
// also the bound that slot checks and the number of flags in parse_time_limits.
constexpr std::array<TestKind, 4> kinds{TestKind::unit, TestKind::integration,
                                        TestKind::doc_example, TestKind::other};

// A kind whose value lies beyond the list shares the slot of other, which keeps the index into
// by_kind within bounds. kind_name falls back to "other" in the same way.
std::size_t slot(TestKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kinds.size() ? index : static_cast<std::size_t>(TestKind::other);
}

// Compares with what kind_name returns, so the spelling that is written is the one that is read:
// "doc" is found, "doc_example" is not.
std::optional<TestKind> kind_named(std::string_view name) {
  for (const TestKind kind : kinds) {
    if (kind_name(kind) == name) return kind;
  }
  return std::nullopt;
}

// Passes the NumberError on unchanged, because parse_time_limits chooses its message by the
// error's kind.
std::expected<std::chrono::milliseconds, NumberError> milliseconds_of(std::string_view text) {
  const auto count =
      parse_whole_number(text, static_cast<std::uint64_t>(longest_time_limit.count()));
  if (!count) return std::unexpected(count.error());
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(*count));
}

}  // namespace

const TimeLimit& TimeLimits::of(TestKind kind) const { return by_kind[slot(kind)]; }

TimeLimit& TimeLimits::of(TestKind kind) { return by_kind[slot(kind)]; }

bool TimeLimits::any_end_after() const {
  for (const TimeLimit& limit : by_kind) {
    if (limit.end_after) return true;
  }
  return false;
}

std::string_view kind_name(TestKind kind) {
  switch (kind) {
    case TestKind::unit:
      return "unit";
    case TestKind::integration:
      return "integration";
    case TestKind::doc_example:
      return "doc";
    case TestKind::other:
      break;
  }
  return "other";
}

TimeLimits default_time_limits() {
  using std::chrono::milliseconds;
  // The entries below give only a warning and a critical limit, so end_after stays empty for each
  // kind.
  TimeLimits limits;
  // A unit test does no I/O worth the name; an integration test starts programs, which under an
  // emulator or on a loaded CI machine can take seconds.
  limits.of(TestKind::unit) = {milliseconds(200), milliseconds(1000)};
  limits.of(TestKind::integration) = {milliseconds(5000), milliseconds(30000)};
  limits.of(TestKind::doc_example) = {milliseconds(500), milliseconds(2000)};
  limits.of(TestKind::other) = {milliseconds(2000), milliseconds(10000)};
  return limits;
}

// Writes the form that parse_time_limits reads. The defaults come out as
// "unit=200:1000,integration=5000:30000,doc=500:2000,other=2000:10000"; a third number follows
// only where there is an end-after limit.
std::string time_limits_text(const TimeLimits& limits) {
  std::string text;
  for (const TestKind kind : kinds) {
    const TimeLimit& limit = limits.of(kind);
    if (!text.empty()) text += ',';
    text += kind_name(kind);
    text += '=';
    text += std::to_string(limit.warning.count());
    text += ':';
    text += std::to_string(limit.critical.count());
    if (limit.end_after) {
      text += ':';
      text += std::to_string(limit.end_after->count());
    }
  }
  return text;
}

// Starts from the defaults and overwrites the kinds that are named. The first fault found refuses
// the whole text, so no partly applied limits are returned.
std::expected<TimeLimits, std::string> parse_time_limits(std::string_view text) {
  const std::string form =
      "expected KIND=WARNING:CRITICAL[:END_AFTER] entries separated by commas, with KIND one of "
      "unit, integration, doc and other and the limits in whole milliseconds";
  // The limits of an entry in the order they are written, by the names its errors give them.
  constexpr std::array<std::string_view, 3> limit_names{"warning", "critical", "end-after"};
  TimeLimits limits = default_time_limits();
  std::array<bool, kinds.size()> given{};
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // For the last entry comma is npos, and substr cuts the oversized length at the end of the
    // text. A trailing comma leaves an empty entry, which has no '=' and is refused.
    const std::string_view entry = text.substr(start, comma - start);
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return std::unexpected(form);
    const std::string_view name = entry.substr(0, equals);
    // Without this, a ':' before the '=' would be reported as an unknown kind instead of a wrong
    // form.
    if (name.contains(':')) return std::unexpected(form);
    std::vector<std::string_view> fields;
    // Keeps empty fields: "unit=:5" gives two fields, the first of them empty.
    for (std::size_t from = equals + 1;;) {
      const std::size_t colon = entry.find(':', from);
      fields.push_back(entry.substr(from, colon - from));
      if (colon == std::string_view::npos) break;
      from = colon + 1;
    }
    // The upper bound also keeps the later look-ups in limit_names within range.
    if (fields.size() < 2 || fields.size() > limit_names.size()) return std::unexpected(form);
    const auto kind = kind_named(name);
    if (!kind) return std::unexpected("unknown kind '" + std::string(name) + "'; " + form);
    std::vector<std::expected<std::chrono::milliseconds, NumberError>> values;
    for (const std::string_view field : fields) values.push_back(milliseconds_of(field));
    // A text that is no number at all gets the form, before a number that is only too large.
    for (const auto& value : values) {
      if (!value && value.error().kind == NumberError::Kind::malformed) {
        return std::unexpected(form);
      }
    }
    // Malformed fields have been turned away above, so a failure here is reported as a number over
    // the maximum. After this loop each value can be dereferenced.
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!values[i]) {
        return std::unexpected("the " + std::string(limit_names[i]) + " limit of " +
                               std::string(name) + " is larger than " +
                               std::to_string(longest_time_limit.count()) + " milliseconds");
      }
    }
    // Compares neighbours, so the limits may be equal but not fall: "unit=200:200" passes, while
    // "unit=300:200" says that the warning limit is above the critical one.
    for (std::size_t i = 1; i < values.size(); ++i) {
      if (*values[i - 1] > *values[i]) {
        return std::unexpected("the " + std::string(limit_names[i - 1]) + " limit of " +
                               std::string(name) + " is above its " +
                               std::string(limit_names[i]) + " limit");
      }
    }
    // The limits cannot show whether a kind was already given, since they start out filled with
    // defaults; the flags can.
    if (given[slot(*kind)]) {
      return std::unexpected("the kind " + std::string(name) + " is given more than once");
    }
    given[slot(*kind)] = true;
    TimeLimit& limit = limits.of(*kind);
    limit = {*values[0], *values[1], std::nullopt};
    if (values.size() == 3) limit.end_after = *values[2];
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return limits;
}

// A duration equal to a limit does not exceed it: with the unit defaults, exactly 200 ms is
// normal, 201 ms is slow and 1001 ms is very slow. The critical limit is tested first, because a
// duration above it is above the warning limit too.
Pace pace_of(std::chrono::nanoseconds duration, const TimeLimit& limit) {
  if (duration > limit.critical) return Pace::very_slow;
  if (duration > limit.warning) return Pace::slow;
  return Pace::normal;
}

}  // namespace harness::internal
