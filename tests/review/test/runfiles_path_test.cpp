// Tests of the runfiles resolution of the Bazel build, themselves a program on the harness: one
// test case per row of the table, each against a runfiles tree made in the scratch directory.
#include <algorithm>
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
// directory without the runfile, "M" for a manifest that maps the runfile to a file outside the
// tree, "m" for one with only lines that nearly match it, "X" for one that maps it to a missing
// file; nothing means unset.
struct Variable {
  std::string_view name;
  std::string_view value;
};

struct Row {
  std::string_view name;
  std::array<Variable, 4> variables;
  std::string_view runfile;
  std::string_view working_directory;  // "@" for the scratch directory, which holds the tree
  std::string_view found;  // the expected path below the scratch directory, or empty for an error
  std::string_view error_text;  // a part of the expected error
};

constexpr std::string_view in_tree = "runfiles/ws/tools/tool";
constexpr std::string_view by_manifest = "elsewhere/tool";

constexpr std::array rows{
    Row{"a_relative_runfiles_dir_is_taken_from_the_working_directory",
        {{{"RUNFILES_DIR", "runfiles"}, {"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools/tool", "@", in_tree, ""},
    Row{"a_runfile_that_is_a_directory_is_an_error",
        {{{"RUNFILES_DIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools", "/", "", "the runfile 'tools' is not in the runfiles"},
    Row{"a_runfile_that_is_missing_is_an_error",
        {{{"RUNFILES_DIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools/no_such_tool", "/", "", "the runfile 'tools/no_such_tool' is not in the runfiles"},
    Row{"a_control_character_in_a_runfile_is_shown_escaped",
        {{{"RUNFILES_DIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools/\x1b[2Jtool", "/", "", "the runfile 'tools/\\x1b[2Jtool' is not in the runfiles"},
    Row{"an_empty_runfiles_dir_counts_as_unset",
        {{{"RUNFILES_DIR", ""}, {"TEST_SRCDIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/tool", "/", in_tree, ""},
    Row{"no_runfiles_source_is_an_error",
        {{{"TEST_WORKSPACE", "ws"}, {}, {}, {}}},
        "tools/tool", "/", "", "none of RUNFILES_DIR, RUNFILES_MANIFEST_FILE and TEST_SRCDIR is set"},
    Row{"no_workspace_is_an_error",
        {{{"RUNFILES_DIR", "@"}, {}, {}, {}}},
        "tools/tool", "/", "", "TEST_WORKSPACE is not set"},
    Row{"runfiles_dir_comes_before_the_manifest_and_test_srcdir",
        {{{"RUNFILES_DIR", "@"}, {"RUNFILES_MANIFEST_FILE", "M"}, {"TEST_SRCDIR", "!"},
          {"TEST_WORKSPACE", "ws"}}},
        "tools/tool", "/", in_tree, ""},
    Row{"test_srcdir_alone_finds_the_runfile",
        {{{"TEST_SRCDIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools/tool", "/", in_tree, ""},
    Row{"the_manifest_alone_finds_the_runfile",
        {{{"RUNFILES_MANIFEST_FILE", "M"}, {"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools/tool", "/", by_manifest, ""},
    Row{"a_relative_manifest_is_taken_from_the_working_directory",
        {{{"RUNFILES_MANIFEST_FILE", "MANIFEST"}, {"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools/tool", "@", by_manifest, ""},
    Row{"the_manifest_comes_before_test_srcdir",
        {{{"RUNFILES_MANIFEST_FILE", "M"}, {"TEST_SRCDIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/tool", "/", by_manifest, ""},
    Row{"a_runfiles_dir_without_the_runfile_falls_back_to_the_manifest",
        {{{"RUNFILES_DIR", "!"}, {"RUNFILES_MANIFEST_FILE", "M"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/tool", "/", by_manifest, ""},
    Row{"a_runfiles_dir_without_the_runfile_falls_back_to_test_srcdir",
        {{{"RUNFILES_DIR", "!"}, {"TEST_SRCDIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/tool", "/", in_tree, ""},
    Row{"a_manifest_without_the_runfile_falls_back_to_test_srcdir",
        {{{"RUNFILES_MANIFEST_FILE", "m"}, {"TEST_SRCDIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/tool", "/", in_tree, ""},
    Row{"a_manifest_that_is_not_a_file_is_passed_over_unopened",
        {{{"RUNFILES_MANIFEST_FILE", "!"}, {"TEST_SRCDIR", "@"}, {"TEST_WORKSPACE", "ws"}, {}}},
        "tools/tool", "/", in_tree, ""},
    Row{"a_manifest_line_naming_a_missing_file_is_an_error",
        {{{"RUNFILES_MANIFEST_FILE", "X"}, {"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools/tool", "/", "", "/nothing/tool', which is not a file"},
    Row{"the_error_names_each_source_that_was_looked_at",
        {{{"RUNFILES_DIR", "!"}, {"RUNFILES_MANIFEST_FILE", "m"}, {"TEST_SRCDIR", "!"},
          {"TEST_WORKSPACE", "ws"}}},
        "tools/tool", "/", "",
        "empty/ws/tools/tool' is not a file; the manifest '"},
    Row{"a_line_that_only_begins_with_the_runfile_is_not_its_line",
        {{{"RUNFILES_MANIFEST_FILE", "m"}, {"TEST_WORKSPACE", "ws"}, {}, {}}},
        "tools/tool", "/", "", "has no line for 'ws/tools/tool'"},
};

// <scratch>/runfiles/ws/tools/tool, a file, <scratch>/empty, a directory without it, and the
// manifests: <scratch>/MANIFEST ("M"), <scratch>/near-MANIFEST ("m"), <scratch>/lost-MANIFEST
// ("X"). Each row has a scratch directory of its own, since the harness may run the rows at the
// same time.
fs::path make_tree(std::string_view row) {
  const char* base = std::getenv("TEST_TMPDIR");
  const fs::path scratch =
      fs::path(base != nullptr && *base != '\0' ? base : fs::temp_directory_path().string()) /
      "runfiles_path_test" / row;
  std::error_code error;
  fs::remove_all(scratch, error);
  fs::create_directories(scratch / "runfiles" / "ws" / "tools", error);
  fs::create_directories(scratch / "elsewhere", error);
  fs::create_directories(scratch / "empty", error);
  harness::check(!error, "cannot make the runfiles tree in " + scratch.string());
  std::ofstream(scratch / in_tree) << "#!/bin/sh\n";
  std::ofstream(scratch / by_manifest) << "#!/bin/sh\n";
  const std::string other = (scratch / "elsewhere" / "other").string();
  std::ofstream(scratch / "MANIFEST") << "ws/empty\nws/other " << other << "\nws/tools/tool "
                                      << (scratch / by_manifest).string() << "\n";
  std::ofstream(scratch / "near-MANIFEST") << "ws/tools/toolbox " << other << "\nws/tools/tool\n"
                                           << "xws/tools/tool " << other << "\n";
  std::ofstream(scratch / "lost-MANIFEST")
      << "ws/tools/tool " << (scratch / "nothing" / "tool").string() << "\n";
  harness::check(fs::is_regular_file(scratch / in_tree) && fs::is_regular_file(scratch / by_manifest) &&
                     fs::is_regular_file(scratch / "lost-MANIFEST"),
                 "cannot write the runfiles in " + scratch.string());
  return scratch;
}

template <std::size_t I>
harness::Outcome check_row() {
  const Row& row = rows[I];
  const fs::path scratch = make_tree(row.name);
  const fs::path tree = scratch / "runfiles";
  const std::map<std::string_view, fs::path> places{{"@", tree},
                                                    {"!", scratch / "empty"},
                                                    {"M", scratch / "MANIFEST"},
                                                    {"m", scratch / "near-MANIFEST"},
                                                    {"X", scratch / "lost-MANIFEST"}};
  std::map<std::string, std::string, std::less<>> values;
  for (const Variable& variable : row.variables) {
    if (variable.name.empty()) continue;
    const auto place = places.find(variable.value);
    std::string value = place == places.end() ? std::string(variable.value) : place->second.string();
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
    harness::check_eq(path->string(), (scratch / row.found).string());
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

// In ascending byte order of the names, as the harness takes a registry; the rows above stay in
// the order that reads best.
constexpr std::array registry = [] {
  std::array sorted = addresses_of(std::make_index_sequence<rows.size()>());
  std::ranges::sort(sorted, {}, &harness::TestEntry::name);
  return sorted;
}();

}  // namespace

int main(int argc, char** argv) {
  harness::run(argc, argv, registry);
  return 0;
}
