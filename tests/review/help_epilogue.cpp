// The review program's own paragraphs of --help, with its paths quoted as its messages quote them.
#include "help_epilogue.hpp"

#include "base/escape.hpp"
#include "support/text/path_text.hpp"
#include "support/text/quoted_path.hpp"

namespace review {

namespace {

// Stands where a path would, so the help text keeps its shape when a lookup failed; control
// characters in the error's message are escaped first.
std::string not_found(const base::Error& error) {
  return "(not found: " + base::escape_controls(error.message()) + ")";
}

}  // namespace

// Each lookup is resolved on its own, so a failed one puts its reason in the text and the other
// path is still shown.
std::string help_epilogue(const std::expected<std::string_view, base::Error>& tool_path,
                          const std::expected<std::filesystem::path, base::Error>& temp_directory) {
  std::string text = "The tool under test, as this build of the program names it:\n  ";
  // The tool's path arrives as UTF-8 text and is converted before quoting; the temporary directory
  // already is a path.
  text += tool_path ? quoted_path(path_from_utf8(*tool_path)) : not_found(tool_path.error());
  text += "\n\n";
  text +=
      "Each test case works in a scratch root of its own, a directory named\n"
      "mg-review-int-<process id>-<nanoseconds> directly below the system's\n"
      "temporary directory, which here is:\n  ";
  if (temp_directory) {
    text += quoted_path(*temp_directory);
  } else {
    text += not_found(temp_directory.error());
  }
  // The leading newline ends the line that the directory or its error was appended to.
  text +=
      "\n"
      "The scratch roots are kept after every run, passed or failed, so that what\n"
      "the tool did can be looked at; remove them by hand while no run is under way.\n";
  return text;
}

}  // namespace review
