// How a tree is stored: the parser's chunked stack against a plain vector, string lengths at the
// edges of their stored form, containers that close while their parents' elements sit in the
// same chunks, and copies that outlive the tree they came from.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "chunked_stack.hpp"
#include "parsed.hpp"
#include "text.hpp"
#include "json/json.hpp"

namespace {

using json::test::concat;
using json::test::parsed;

// Random pushes and pops against a vector: every popped run is the model's, in order, whatever
// chunk the pop starts in, and the stack stays usable after big chunks are given back.
TEST(ChunkedStack, PopsWhatAVectorWouldAcrossChunkEdges) {
  json::detail::ChunkedStack<std::uint64_t> stack;
  std::vector<std::uint64_t> model;
  std::mt19937_64 random(7);
  std::uint64_t next = 0;
  for (int step = 0; step < 400; ++step) {
    // Runs of pushes that reach up to about 600 000 elements, so that chunks of every size up to
    // the ones given back early fill, drain and fill again.
    const std::size_t pushes = random() % (step % 50 == 0 ? 300000 : 3000);
    for (std::size_t i = 0; i < pushes; ++i) {
      stack.push_back(next);
      model.push_back(next++);
    }
    ASSERT_EQ(stack.size(), model.size());
    const std::size_t start = model.empty() ? 0 : random() % (model.size() + 1);
    std::vector<std::uint64_t> popped;
    stack.pop_from(start, [&](const std::uint64_t* run, std::size_t count) {
      ASSERT_GT(count, 0u);
      popped.insert(popped.end(), run, run + count);
    });
    ASSERT_EQ(popped, std::vector<std::uint64_t>(model.begin() + static_cast<std::ptrdiff_t>(start), model.end()))
        << "step " << step << ", start " << start;
    model.resize(start);
    ASSERT_EQ(stack.size(), start);
  }
  stack.pop_from(0, [](const std::uint64_t*, std::size_t) {});
  EXPECT_EQ(stack.size(), 0u);
}

// The stored length of a string takes one byte below 128 and one more for every 7 bits.
TEST(Storage, StringsKeepEveryLengthAtTheEdgesOfTheirStoredForm) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{32}, std::size_t{33},
                                 std::size_t{127}, std::size_t{128}, std::size_t{16383},
                                 std::size_t{16384}, std::size_t{2097151}, std::size_t{2097152}}) {
    std::string body(size, 'a');
    for (std::size_t i = 0; i < size; i += 97) body[i] = static_cast<char>('b' + i % 20);
    const json::Value plain = parsed(concat("[\"", body, "\", \"", body, "\\n\"]"));
    ASSERT_EQ(plain.as_array()->size(), 2u);
    EXPECT_EQ(*(*plain.as_array())[0].as_string(), body) << size;
    EXPECT_EQ(*(*plain.as_array())[1].as_string(), body + "\n") << size;
    const json::Value named = parsed(concat("{\"", body, "\": \"", body, "\"}"));
    ASSERT_EQ(named.as_object()->size(), 1u);
    EXPECT_EQ(named.as_object()->front().name(), body) << size;
    EXPECT_EQ(*named[body].as_string(), body) << size;
  }
}

// Short texts are shared between values and between members; texts that differ in one byte,
// wherever it stands, or only in their length stay apart.
TEST(Storage, SharedShortTextsStayDistinct) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) {
    texts.push_back(concat("src/module_", std::to_string(i % 97), "/file_", std::to_string(i), ".rs"));
  }
  for (std::size_t size = 1; size <= 33; ++size) {
    texts.emplace_back(size, 'x');
    for (std::size_t at = 0; at < size; ++at) {
      texts.emplace_back(size, 'x');
      texts.back()[at] = 'y';
    }
  }
  std::string text = "[";
  for (int round = 0; round < 2; ++round) {
    for (const std::string& t : texts) text += concat("{\"", t, "\": \"", t, "\"},");
  }
  text.back() = ']';
  json::test::expect_same_in_place(text);
  const json::Value v = parsed(text);
  const json::Array& a = *v.as_array();
  ASSERT_EQ(a.size(), 2 * texts.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& t = texts[i % texts.size()];
    ASSERT_EQ(a[i].as_object()->front().name(), t) << i;
    ASSERT_EQ(*a[i][t].as_string(), t) << i;
  }
}

// Inner containers open and close while the outer array's elements wait in the same stack, and
// big inner arrays give their chunks back: every element lands in its own container.
TEST(Storage, NestedContainersKeepTheirOwnElements) {
  std::string text = "[";
  std::vector<std::size_t> sizes = {0, 1, 255, 256, 257, 70000, 3, 200000, 5};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    text += concat(std::to_string(i), ",[");
    for (std::size_t k = 0; k < sizes[i]; ++k) text += concat(k == 0 ? "" : ",", std::to_string(k * 3 + i));
    text += "],{\"n\":[";
    for (std::size_t k = 0; k < sizes[i] % 1000; ++k) text += concat(k == 0 ? "" : ",", "\"s", std::to_string(k), "\"");
    text += "]},";
  }
  text.back() = ']';
  const json::Value v = parsed(text);
  const json::Array& outer = *v.as_array();
  ASSERT_EQ(outer.size(), 3 * sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(outer[3 * i], static_cast<std::int64_t>(i));
    const json::Array& inner = *outer[3 * i + 1].as_array();
    ASSERT_EQ(inner.size(), sizes[i]);
    for (std::size_t k = 0; k < inner.size(); ++k) {
      ASSERT_EQ(inner[k], static_cast<std::int64_t>(k * 3 + i)) << i << " " << k;
    }
    const json::Array& strings = *outer[3 * i + 2]["n"].as_array();
    ASSERT_EQ(strings.size(), sizes[i] % 1000);
    for (std::size_t k = 0; k < strings.size(); ++k) {
      ASSERT_EQ(*strings[k].as_string(), concat("s", std::to_string(k)));
    }
  }
}

// A string with escapes is decoded into a scratch buffer of 4 KiB while it is short, and moves into
// the tree (room sized from the text left, its stored length before it) once it outgrows it:
// every kind of escape at and around that point, strings that end the text right after their
// last escape, long names, and long strings beside short ones in the same room.
TEST(Storage, LongStringsWithEscapesMoveIntoTheTreeWhole) {
  struct Escape {
    std::string_view text;
    std::string_view decoded;
  };
  const Escape escapes[] = {{"\\n", "\n"},
                            {"\\\"", "\""},
                            {"\\u00e9", "\xC3\xA9"},
                            {"\\u2014", "\xE2\x80\x94"},
                            {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"}};
  std::string text = "[";
  std::vector<std::string> expected;
  for (const Escape& e : escapes) {
    for (std::size_t before = 4088; before <= 4097; ++before) {
      std::string body(before, 'a');
      for (std::size_t i = 0; i < before; i += 61) body[i] = static_cast<char>('b' + i % 23);
      // Alone as a whole text, the escape its last bytes.
      const std::string alone = concat("\"", body, e.text, "\"");
      const json::Value whole = parsed(alone);
      EXPECT_EQ(*whole.as_string(), concat(body, e.decoded)) << e.text << " " << before;
      json::test::expect_same_in_place(alone);
      // Among others, with more text and escapes after it, and as a member name.
      text += concat("\"", body, e.text, "tail", e.text, "\",\"short\\n\",{\"", body, e.text,
                     "\":1},");
      expected.push_back(concat(body, e.decoded, "tail", e.decoded));
    }
  }
  text.back() = ']';
  const json::Value v = parsed(text);
  const json::Array& a = *v.as_array();
  ASSERT_EQ(a.size(), 3 * expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(*a[3 * i].as_string(), expected[i]) << i;
    EXPECT_EQ(*a[3 * i + 1].as_string(), "short\n") << i;
    EXPECT_EQ(a[3 * i + 2].as_object()->front().name(),
              std::string_view(expected[i]).substr(0, expected[i].find("tail"))) << i;
  }
}

// A copy lives in a document of its own: it outlives its source, and a copy of a copy too.
TEST(Storage, CopiesOutliveTheirSource) {
  json::Value copy;
  json::Value member;
  {
    const json::Value source = parsed(
        "{\"b\": [1, {\"x\": \"a long text that is not shared between values at all\"}], "
        "\"a\": \"\", \"c\": {}, \"d\": []}");
    copy = source.copy();
    member = source["b"].copy();
  }
  const json::Value again = copy.copy();
  copy = json::Value();
  EXPECT_EQ(json::render(again),
            "Object {\"a\": String(\"\"), \"b\": Array [Number(1), Object {\"x\": String(\"a long "
            "text that is not shared between values at all\")}], \"c\": Object {}, \"d\": Array []}");
  EXPECT_EQ(json::render(member),
            "Array [Number(1), Object {\"x\": String(\"a long text that is not shared between values "
            "at all\")}]");
  EXPECT_EQ(*member.as_array()->back()["x"].as_string(),
            "a long text that is not shared between values at all");
}

}  // namespace
