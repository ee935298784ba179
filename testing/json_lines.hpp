// A JSON event stream read back by an independent, strict parser, one event per line: what the
// tests of the harness and of the review program check the stream with.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace test_json {

// Each line of `out` parsed; a line that is not JSON, or a last event without its line feed,
// fails the test.
inline std::vector<nlohmann::json> json_lines(std::string_view out) {
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    EXPECT_NE(end, std::string_view::npos) << "every event ends its line";
    const std::string line(out.substr(start, end - start));
    try {
      lines.push_back(nlohmann::json::parse(line));
    } catch (const nlohmann::json::exception& error) {
      ADD_FAILURE() << error.what() << "\n" << line;
    }
    start = end == std::string_view::npos ? out.size() : end + 1;
  }
  return lines;
}

}  // namespace test_json
