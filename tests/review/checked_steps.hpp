// The checked steps: the fixture's steps as the test cases call them. Each either does its work or
// ends the test case with its failure message, reported at the line of the test that called it;
// beneath them, support/ returns the same failures as errors.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "support/process/tool_run.hpp"
#include "support/steps/review_fixture.hpp"

namespace review {

// A fresh directory below the system temporary directory: mg-review-int-<pid>-<nanoseconds>.
std::filesystem::path make_scratch_root(
    std::source_location where = std::source_location::current());

// Writes `contents` to `relative` (components separated by "/") below the scratch root.
void write_project_file(const std::filesystem::path& scratch_root, std::string_view relative,
                        std::string_view contents,
                        std::source_location where = std::source_location::current());

// The title of the note with the tool's transcript that run_tool attaches to the test case.
inline constexpr std::string_view transcript_title = "tool transcript";

// Runs the tool at tool_executable_path in the scratch root with the given arguments (a build
// that cannot name the tool fails the test case with the reason). The test
// case carries the tool's transcript from then on, shown only if it fails. A tool still running
// at the test case's deadline (harness::test_deadline) is ended there, and what it printed until
// then is returned.
ToolRun run_tool(const std::filesystem::path& scratch_root,
                 std::initializer_list<std::string_view> arguments,
                 std::source_location where = std::source_location::current());

// The same with any program; the tests of this layer use it.
ToolRun run_program(const std::filesystem::path& program, const std::filesystem::path& scratch_root,
                    std::span<const std::string> arguments,
                    std::source_location where = std::source_location::current());

}  // namespace review
