// The tool under test as the program names it to its caller.
#include "tool_under_test.hpp"

#include "base/files.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

std::optional<std::string> other_tool_refusal(std::string_view built,
                                              const std::optional<std::string>& named) {
  if (!named || named->empty() || *named == built) return std::nullopt;
  // A path that cannot be looked up is no file of the build's either.
  if (base::same_file(*named, std::string(built)).value_or(false)) return std::nullopt;
  return "error: " + std::string(tool_variable) + " names " +
         quoted_path(path_from_utf8(*named)) +
         ", but this program tests the tool it was built with, " +
         quoted_path(path_from_utf8(built)) + "; to test the other tool, configure the build with " +
         std::string(tool_variable) + " set to its path and build again";
}

harness::RunProperty tool_property(std::string_view built) {
  return {"tool_under_test", std::string(built)};
}

}  // namespace review
