// Fuzz target for the JSON reader: whatever the bytes, parsing ends (with a value or a failure),
// the same text always gives the same answer, parsed in place too, and every rendering and lookup
// works on it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace {

// Parses the same text twice from the fuzzer's bytes and once in place from a string of its own,
// and traps when the answers differ, so that the fuzzer records the input. A parsed value is then
// rendered, walked from the root down and copied; a failure has its position, description and
// rendering checked instead.
[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  __builtin_trap();
}

// Calls itself for each array element and object member, so the checks reach nested values too.
void visit(const json::Value& value, std::uint64_t& nodes) {
  ++nodes;
  (void)(value == 1);
  (void)value["agentPrompt"].as_string();
  if (value.as_bool().has_value() != (value.kind() == json::Kind::boolean)) broken("as_bool of another kind");
  if (value.number_kind().has_value() != (value.kind() == json::Kind::number)) {
    broken("number_kind of another kind");
  }
  if (const auto* array = value.as_array()) {
    // An array must render as "Array " followed by just what render_list gives for its elements.
    if (!json::render(value).starts_with("Array " + json::render_list(*array))) broken("array rendering");
    for (const auto& element : *array) visit(element, nodes);
  } else if (const auto* object = value.as_object()) {
    for (std::size_t i = 0; i < object->size(); ++i) {
      const json::Member& member = (*object)[i];
      // Strict order also rules out duplicates: two members named "a" fail, as neither is less
      // than the other.
      if (i > 0 && !((*object)[i - 1].name() < member.name())) broken("members not in strict byte order");
      // Addresses are compared, so the lookup must return the stored member itself, not an equal
      // value elsewhere.
      if (&value[member.name()] != &member.value()) broken("lookup does not find a member");
      visit(member.value(), nodes);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = json::parse(text);
  const auto second = json::parse(text);
  if (first.has_value() != second.has_value()) broken("two parses of one text disagree");
  // Parsing in place gets its own copy, because the fuzzer's input must not be modified.
  std::string given(text);
  const auto in_place = json::parse_in_place(given);
  if (in_place.has_value() != first.has_value()) broken("parsing in place disagrees");
  // The outcomes already agree here, so either both values or both errors can be read. Values are
  // compared by their rendering, failures by code, line and column.
  if (first ? json::render(*in_place) != json::render(*first)
            : in_place.error().code != first.error().code ||
                  in_place.error().line != first.error().line ||
                  in_place.error().column != first.error().column) {
    broken("parsing in place gives another answer");
  }
  if (first) {
    const std::string rendering = json::render(*first);
    if (rendering != json::render(*second)) broken("rendering is not stable");
    std::uint64_t nodes = 0;
    visit(*first, nodes);
    // The copy is compared by its rendering, so it must keep whatever render shows.
    const json::Value copy = first->copy();
    if (json::render(copy) != rendering) broken("a copy renders differently");
  } else {
    const auto& error = first.error();
    if (error.code != second.error().code || error.line != second.error().line ||
        error.column != second.error().column) {
      broken("two failures of one text disagree");
    }
    if (json::description(error.code).empty()) broken("empty description");
    // Lines count from 1, so a failure on the first line reports 1, not 0.
    if (error.line < 1) broken("line below 1");
    const auto rendering = json::render(error);
    if (!rendering.starts_with("Error(\"") || !rendering.ends_with(")")) broken("error rendering");
  }
  return 0;
}
