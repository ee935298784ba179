// mossgate: traces the requirements of mossgate.toml to [STAGE->ID] tags in the sources.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform.hpp"
#include "prompt.hpp"
#include "report_json.hpp"
#include "review.hpp"

namespace {

// Runs the command line: main picks the command from the first argument, and review reads its
// options, reviews the current directory and prints the prompt or the JSON. Results go to standard
// output through write_stdout and failures to standard error through error. Both return an exit
// status, so a caller can return their result directly. Status 1 is kept for a review that worked
// and has findings, which lets a script tell it from a failure with status 2.
constexpr int exit_ok = 0;
constexpr int exit_findings = 1;
constexpr int exit_error = 2;

constexpr const char* usage =
    "usage: mossgate review [--json]\n"
    "       mossgate --help | --version\n"
    "\n"
    "Reads mossgate.toml in the current directory, scans its [scan] roots for tags of the form\n"
    "[STAGE->ID], and prints a review prompt for checking that each tag sits on code that\n"
    "implements its requirement, with the deterministic findings.\n"
    "\n"
    "  --json     print one JSON object (schemaVersion, findings, requirements, agentPrompt)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 no findings, 1 findings, 2 usage or configuration error.\n";

int error(const std::string& text) {
  std::fprintf(stderr, "mossgate: %s\n", text.c_str());
  return exit_error;
}

int write_stdout(std::string_view text) {
  // The flush pushes buffered bytes out now, so a full disk or similar failure shows up while the
  // exit status can still change.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return error("cannot write to standard output");
  }
  return exit_ok;
}

int review(const std::vector<std::string_view>& options) {
  bool json = false;
  for (const auto option : options) {
    // A second --json fails this test and falls through to the unexpected-argument error.
    if (option == "--json" && !json) {
      json = true;
    } else if (option == "--help" || option == "-h") {
      // Options are handled from left to right: `--json --help` prints the usage text, while an
      // unknown option before --help ends in an error.
      return write_stdout(usage);
    } else {
      return error("review: unexpected argument '" + std::string(option) + "' (usage: mossgate review [--json])");
    }
  }
  // The error_code overload reports a failure, such as a removed directory, without throwing.
  std::error_code ec;
  const auto here = std::filesystem::current_path(ec);
  if (ec) return error("cannot read the current directory: " + ec.message());
  const auto result = mossgate::review_project(here);
  if (!result) return error(result.error().text);
  const int written = write_stdout(json ? mossgate::review_json(*result) : mossgate::review_prompt(*result));
  // A failed write outranks the findings: the status is then 2 even if the review has some.
  if (written != exit_ok) return written;
  return result->findings.empty() ? exit_ok : exit_findings;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to run before the first write, or bytes written earlier on Windows would have their line
  // ends translated.
  mossgate::set_binary_stdout();
  // Skips the program name. argc may be 0, and then both ends are argv and the list is empty.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty()) {
    // Without arguments the usage text goes to standard error with status 2; --help prints the
    // same text to standard output with status 0.
    std::fputs(usage, stderr);
    return exit_error;
  }
  if (args[0] == "--help" || args[0] == "-h") return write_stdout(usage);
  if (args[0] == "--version") return write_stdout("mossgate 0.1.0\n");
  if (args[0] == "review") return review({args.begin() + 1, args.end()});
  return error("unknown command '" + std::string(args[0]) + "' (try mossgate --help)");
}
