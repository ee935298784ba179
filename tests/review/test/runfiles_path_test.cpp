// Tests of the runfiles resolution of the Bazel build, themselves a program on the harness: one
// test case per row of the table, each against a runfiles tree made in the scratch directory.
#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "harness/check.hpp"
#include "harness/harness.hpp"
#include "runfiles_path.hpp"

namespace {

namespace fs = std::filesystem;

// A variable's value as the row gives it: "@" stands for the tree's absolute directory, "!" for a
// directory without the runfile; nothing means unset.
struct Variable {
  std::string_view name;
  std::string_view value;
};

struct Row {
  std::string_view name;
  std::array<Variable, 3> variables;
  std::string_view runfile;
  std::string_view working_directory;  // "@" for the tree's parent, as above
  std::string_view found;              // the expected path below the tree, or empty for an error
  std::string_view error_text;         // a part of the expected error
};

constexpr std::array rows{
    Row{"a_relative_runfiles_dir_is_taken_from_the_working_directory",
        {{{"RUNFILES_DIR", "runfiles"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/tool", "@", "ws/tools/tool", ""},
    Row{"a_runfile_that_is_a_directory_is_an_error",
        {{{"RUNFILES_DIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools", "/", "", "the runfile 'tools' is not in the runfiles"},
    Row{"a_runfile_that_is_missing_is_an_error",
        {{{"RUNFILES_DIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/no_such_tool", "/", "", "the runfile 'tools/no_such_tool' is not in the runfiles"},
    Row{"a_control_character_in_a_runfile_is_shown_escaped",
        {{{"RUNFILES_DIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/\x1b[2Jtool", "/", "", "the runfile 'tools/\\x1b[2Jtool' is not in the runfiles"},
    Row{"an_empty_runfiles_dir_counts_as_unset",
        {{{"RUNFILES_DIR", ""}, {"TEST_SRCDIR", "@"}, {"TEST_WORKSPACE", "ws"}}},
        "tools/tool", "/", "ws/tools/tool", ""},
    Row{"no_runfiles_directory_is_an_error",
        {{{"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools/tool", "/", "", "neither RUNFILES_DIR nor TEST_SRCDIR is set"},
    Row{"no_workspace_is_an_error",
        {{{"RUNFILES_DIR", "@"}, {}, {}}},
        "tools/tool", "/", "", "TEST_WORKSPACE is not set"},
    Row{"runfiles_dir_comes_before_test_srcdir",
        {{{"RUNFILES_DIR", "@"}, {"TEST_SRCDIR", "!"}, {"TEST_WORKSPACE", "ws"}}},
        "tools/tool", "/", "ws/tools/tool", ""},
    Row{"test_srcdir_alone_finds_the_runfile",
        {{{"TEST_SRCDIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/tool", "/", "ws/tools/tool", ""},
};

// <scratch>/runfiles/ws/tools/tool, a file, and <scratch>/empty, a directory without it. Each row
// has a scratch directory of its own, since the harness may run the rows at the same time.
fs::path make_tree(std::string_view row) {
  const char* base = std::getenv("TEST_TMPDIR");
  const fs::path scratch =
      fs::path(base != nullptr && *base != '\0' ? base : fs::temp_directory_path().string()) /
      "runfiles_path_test" / row;
  std::error_code error;
  fs::remove_all(scratch, error);
  fs::create_directories(scratch / "runfiles" / "ws" / "tools", error);
  fs::create_directories(scratch / "empty", error);
  harness::check(!error, "cannot make the runfiles tree in " + scratch.string());
  std::ofstream(scratch / "runfiles" / "ws" / "tools" / "tool") << "#!/bin/sh\n";
  harness::check(fs::is_regular_file(scratch / "runfiles" / "ws" / "tools" / "tool"),
                 "cannot write the runfile in " + scratch.string());
  return scratch;
}

template <std::size_t I>
harness::Outcome check_row() {
  const Row& row = rows[I];
  const fs::path scratch = make_tree(row.name);
  const fs::path tree = scratch / "runfiles";
  std::map<std::string, std::string, std::less<>> values;
  for (const Variable& variable : row.variables) {
    if (variable.name.empty()) continue;
    std::string value(variable.value);
    if (value == "@") value = tree.string();
    if (value == "!") value = (scratch / "empty").string();
    values.emplace(std::string(variable.name), std::move(value));
  }
  const review::EnvironmentLookup environment =
      [&values](std::string_view name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
  const fs::path working_directory =
      row.working_directory == "@" ? scratch : fs::path(row.working_directory);

  const auto path = review::runfile_path(row.runfile, environment, working_directory);
  if (!row.found.empty()) {
    harness::check(path.has_value(), "no path: " + (path ? std::string() : path.error()));
    harness::check(path->is_absolute(), "not absolute: " + path->string());
    harness::check_eq(path->string(), (tree / row.found).string());
  } else {
    harness::check(!path.has_value(), "a path where an error was expected: " +
                                          (path ? path->string() : std::string()));
    harness::check(path.error().find(row.error_text) != std::string::npos,
                   "the error does not say \"" + std::string(row.error_text) +
                       "\": " + path.error());
  }
  return {};
}

template <std::size_t... I>
constexpr std::array<harness::TestEntry, sizeof...(I)> entries_of(std::index_sequence<I...>) {
  return {harness::TestEntry{.name = rows[I].name, .body = &check_row<I>}...};
}

constexpr std::array entries = entries_of(std::make_index_sequence<rows.size()>());

template <std::size_t... I>
constexpr std::array<const harness::TestEntry*, sizeof...(I)> addresses_of(
    std::index_sequence<I...>) {
  return {&entries[I]...};
}

constexpr std::array registry = addresses_of(std::make_index_sequence<rows.size()>());

}  // namespace

int main(int argc, char** argv) {
  harness::run(argc, argv, registry);
  return 0;
}
