// Lookup that never fails, the equality with an integer, the accessors by kind (and which of them
// a temporary offers), and values that own what they hold when copied or moved out of a tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "parsed.hpp"
#include "text.hpp"
#include "json/json.hpp"

namespace {

using json::test::concat;
using json::test::i64_max;
using json::test::i64_min;
using json::test::parsed;
using json::test::printable;

using json::Kind;

TEST(Lookup, GivesTheMemberOrNull) {
  const json::Value report = parsed(
      "{\"schemaVersion\":1,\"findings\":[],\"agentPrompt\":\"p\",\"nested\":{\"x\":false}}");
  EXPECT_EQ(report["schemaVersion"], 1);
  EXPECT_NE(report["findings"].as_array(), nullptr);
  EXPECT_EQ(*report["agentPrompt"].as_string(), "p");
  EXPECT_EQ(*report["nested"]["x"].as_bool(), false);
  // Near misses of real names: another case, the empty name, one letter too many, one too few. "x"
  // exists only inside nested, so finding it here would mean that lookup descends into members.
  for (const char* missing : {"schemaversion", "", "findingsX", "finding", "x", "zzz"}) {
    EXPECT_TRUE(report[missing].is_null()) << missing;
  }
  // x holds false. Looking into a boolean gives null, and looking into that null gives null again,
  // so a chain of lookups needs no check between its steps.
  EXPECT_TRUE(report["nested"]["x"]["deeper"]["still"].is_null());
}

TEST(Lookup, IntoAnythingButAnObjectGivesNull) {
  // In the first text the name does occur, but in an object inside the array; lookup does not
  // search elements.
  for (const char* text : {"[{\"a\":1}]", "\"a\"", "1", "-1", "1.5", "true", "null", "[]"}) {
    const json::Value v = parsed(text);
    EXPECT_TRUE(v["a"].is_null()) << text;
    EXPECT_EQ(v["a"].kind(), Kind::null) << text;
  }
  const json::Value null;
  EXPECT_TRUE(null["schemaVersion"].is_null());
}

TEST(Lookup, FindsEveryMemberOfALargeObject) {
  std::string text = "{";
  // Writes m999 down to m0, with the closing brace in place of the comma after the last. As text
  // m10 sorts before m2, so the names' sorted order is neither the order written nor the numeric
  // one.
  for (int i = 999; i >= 0; --i) text += concat("\"m", std::to_string(i), "\":", std::to_string(i), i ? "," : "}");
  const json::Value v = parsed(text);
  ASSERT_EQ(v.as_object()->size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(v[concat("m", std::to_string(i))], i) << i;
  // m100 is a member and a prefix of this name, so a match on the prefix alone would show up here.
  EXPECT_TRUE(v["m1000"].is_null());
}

struct Comparison {
  std::string text;
  std::int64_t integer;
  bool equal;
};

void PrintTo(const Comparison& c, std::ostream* os) { *os << printable(c.text) << " == " << c.integer; }

class Equality : public testing::TestWithParam<Comparison> {};

// Compares the outcome of == with the expected bool, so one test serves rows that must be equal
// and rows that must not.
TEST_P(Equality, HoldsOnlyForIntegersOfThatValue) {
  const Comparison& c = GetParam();
  EXPECT_EQ(parsed(c.text) == c.integer, c.equal);
}


// The notation decides, not only the value: 1.0, 1e0 and -0 are held as floating point and equal
// no integer. In the two wrapping rows the 64 bits are the same on both sides, as
// 18446744073709551615 cast to a signed integer would be -1.
const Comparison equality_rule[] = {
    Comparison{"1", 1, true}, Comparison{"2", 1, false}, Comparison{"0", 0, true},
    Comparison{"-1", -1, true}, Comparison{"-1", 1, false},
    Comparison{"1.0", 1, false}, Comparison{"1e0", 1, false}, Comparison{"0.0", 0, false},
    Comparison{"-0", 0, false}, Comparison{"\"1\"", 1, false}, Comparison{"true", 1, false},
    Comparison{"null", 0, false}, Comparison{"[1]", 1, false}, Comparison{"{\"a\":1}", 1, false},
    Comparison{"9223372036854775807", i64_max, true},
    // Above 2^63 - 1 an unsigned integer equals no signed one, not even after wrapping.
    Comparison{"9223372036854775808", i64_min, false},
    Comparison{"18446744073709551615", -1, false},
    Comparison{"-9223372036854775808", i64_min, true}};
INSTANTIATE_TEST_SUITE_P(Rule, Equality, testing::ValuesIn(equality_rule));

TEST(Accessors, AnswerOnlyForTheirKind) {
  const json::Value v = parsed("[null, true, 1, \"s\", [], {}]");
  const json::Array& a = *v.as_array();
  // Has to keep the order of the elements in the text above, since the loop pairs them by index
  // and expects each accessor to answer at one index only.
  const Kind kinds[] = {Kind::null, Kind::boolean, Kind::number, Kind::string, Kind::array, Kind::object};
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].kind(), kinds[i]);
    EXPECT_EQ(a[i].is_null(), i == 0);
    EXPECT_EQ(a[i].as_bool().has_value(), i == 1);
    EXPECT_EQ(a[i].number_kind().has_value(), i == 2);
    EXPECT_EQ(a[i].as_string() != nullptr, i == 3);
    EXPECT_EQ(a[i].as_array() != nullptr, i == 4);
    EXPECT_EQ(a[i].as_object() != nullptr, i == 5);
  }
  EXPECT_EQ(v.as_object(), nullptr);
  EXPECT_EQ(v.as_string(), nullptr);
  EXPECT_EQ(a[1].as_bool(), std::optional<bool>(true));
  // An integer without a minus sign is unsigned even when it would fit a signed one; -3 in the
  // next test is signed.
  EXPECT_EQ(a[2].number_kind(), std::optional<json::NumberKind>(json::NumberKind::unsigned_integer));
  EXPECT_EQ(*a[3].as_string(), "s");
}

// Answers by value hold after the value they came from is gone, so a temporary gives them too.
TEST(Accessors, AnswersByValueComeFromTemporaries) {
  EXPECT_EQ(parsed("false").as_bool(), std::optional<bool>(false));
  // Null has no boolean, which is not the same answer as false.
  EXPECT_EQ(parsed("null").as_bool(), std::nullopt);
  EXPECT_EQ(parsed("-3").number_kind(), std::optional<json::NumberKind>(json::NumberKind::signed_integer));
  EXPECT_EQ(parsed("2.5").number_kind(), std::optional<json::NumberKind>(json::NumberKind::floating_point));
  // The kind asked for is that of the array, not of the number inside it.
  EXPECT_EQ(parsed("[2.5]").number_kind(), std::nullopt);
  EXPECT_EQ(parsed("-3").as_signed(), -3);
  EXPECT_EQ(parsed("{\"a\":1}").kind(), Kind::object);
}

// What points into a tree (a member's value, the contents, a string's text) is offered only on a
// value that outlives the statement: a temporary's tree goes at its end.
template <class V>
concept looks_up = requires(V&& v) { std::forward<V>(v)["a"]; };
// With V as const json::Value& the forwarded v is an lvalue, with V as json::Value it is an
// rvalue, as a temporary would be. The concept is false when the call does not compile for that
// category, which lets the assertions below test for a refused call.
template <class V>
concept views_array = requires(V&& v) { std::forward<V>(v).as_array(); };
template <class V>
concept views_object = requires(V&& v) { std::forward<V>(v).as_object(); };
template <class V>
concept views_string = requires(V&& v) { std::forward<V>(v).as_string(); };

static_assert(looks_up<const json::Value&> && views_array<const json::Value&> &&
              views_object<const json::Value&> && views_string<const json::Value&>);
static_assert(!looks_up<json::Value> && !views_array<json::Value> && !views_object<json::Value> &&
              !views_string<json::Value>);
// Const rvalues need their own check: they do not bind to a Value&& overload, so refusing only
// that one would let them reach a const Value& overload.
static_assert(!looks_up<const json::Value> && !views_array<const json::Value> &&
              !views_object<const json::Value> && !views_string<const json::Value>);
// A copy is deep, so it is asked for by name; moves stay cheap and never throw.
static_assert(!std::is_copy_constructible_v<json::Value> && !std::is_copy_assignable_v<json::Value>);
static_assert(std::is_nothrow_move_constructible_v<json::Value> &&
              std::is_nothrow_move_assignable_v<json::Value>);
// The exact types matter: name() gives a view and value() a reference to const, so reading a
// member copies neither its text nor its tree.
static_assert(std::is_same_v<decltype(std::declval<const json::Member&>().name()), std::string_view>);
static_assert(std::is_same_v<decltype(std::declval<const json::Member&>().value()), const json::Value&>);

TEST(Ownership, CopiesOutliveTheTreeTheyCameFrom) {
  // Declared outside the block so that both are read after report is destroyed; anything in them
  // that still pointed into its tree would then dangle.
  json::Value finding;
  json::Value prompt;
  {
    json::Value report = parsed(
        "{\"findings\":[{\"rule\":\"a rule name longer than sixteen\",\"line\":3}],"
        "\"agentPrompt\":\"Tag placement review for REQ-A-001\"}");
    finding = (*report["findings"].as_array())[0].copy();
    prompt = report["agentPrompt"].copy();
  }
  EXPECT_EQ(json::render(finding),
            "Object {\"line\": Number(3), \"rule\": String(\"a rule name longer than sixteen\")}");
  EXPECT_EQ(*prompt.as_string(), "Tag placement review for REQ-A-001");
  json::Value again = finding.copy();
  // Assigns over a value that already holds an object, so the old content has to give way to the
  // string.
  again = prompt.copy();
  EXPECT_EQ(*again.as_string(), *prompt.as_string());
}

TEST(Ownership, MovesLeaveNull) {
  json::Value report = parsed("{\"a\":[1,2,3]}");
  json::Value moved = std::move(report);
  // A moved-from value is null rather than unspecified, so it can still be read and assigned.
  EXPECT_TRUE(report.is_null());  // NOLINT(bugprone-use-after-move): the moved-from state is fixed
  EXPECT_EQ(moved["a"].as_array()->size(), 3u);
  json::Value assigned;
  assigned = std::move(moved);
  EXPECT_TRUE(moved.is_null());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ((*assigned["a"].as_array())[2], 3);
  // Here the target already holds a tree, unlike the assignment above, whose target was null.
  assigned = parsed("\"text\"");
  EXPECT_EQ(*assigned.as_string(), "text");
}

TEST(Ownership, CopiesOfScalarsKeepTheirKindAndValue) {
  // The four numbers share one kind, so number_kind is compared too: 0 and 18446744073709551615
  // are unsigned, -7 is signed, -0 and 1.5e300 are floating point. The rendering then compares the
  // values, including the sign of -0.0.
  for (const char* text : {"null", "true", "false", "0", "18446744073709551615", "-7", "-0", "1.5e300"}) {
    const json::Value original = parsed(text);
    const json::Value copy = original.copy();
    EXPECT_EQ(copy.kind(), original.kind()) << text;
    EXPECT_EQ(copy.number_kind(), original.number_kind()) << text;
    EXPECT_EQ(json::render(copy), json::render(original)) << text;
  }
}

TEST(Ownership, ACopyOfAWholeDocumentIsIndependent) {
  json::Value original = parsed("{\"b\":\"long enough to leave the small buffer\",\"a\":[{}]}");
  const json::Value copy = original.copy();
  // Drops the source tree before the copy is rendered, so the rendering can rely only on what the
  // copy owns.
  original = json::Value();
  EXPECT_EQ(json::render(copy),
            "Object {\"a\": Array [Object {}], \"b\": String(\"long enough to leave the small buffer\")}");
}

TEST(Concurrency, TreesOnSeveralThreadsShareNothing) {
  // The review checks run on threads of their own; each parses and renders its own tree.
  const std::string text =
      "{\"findings\":[{\"rule\":\"r\",\"line\":1},{\"rule\":\"r\",\"line\":2}],\"x\":[1.5,\"s\"]}";
  // Sized before the threads start and not resized later, because each thread holds a reference to
  // its own element. No two threads write the same string, so no lock is needed.
  std::vector<std::string> renderings(4);
  std::vector<std::thread> threads;
  for (std::string& rendering : renderings) {
    threads.emplace_back([&text, &rendering] {
      for (int i = 0; i < 200; ++i) {
        const auto result = json::parse(text);
        // A refused text leaves an empty string, which the comparison after the join reports. Each
        // round overwrites the one before, so the last of the 200 is what gets compared.
        rendering = result ? concat(json::render((*result)["findings"]), json::render((*result)["x"]))
                           : std::string();
      }
    });
  }
  // Joining has to come before the strings are read and before text and renderings go out of
  // scope. Destroying a thread that is still joinable would end the program.
  for (std::thread& t : threads) t.join();
  const json::Value tree = parsed(text);
  for (const std::string& rendering : renderings) {
    EXPECT_EQ(rendering, concat(json::render(tree["findings"]), json::render(tree["x"])));
  }
}

}  // namespace
