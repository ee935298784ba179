// The usage text: the program's path, each option, the selection rules, the settings and the
// default worker count.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "options/option_table.hpp"
#include "options/setting_table.hpp"
#include "options/usage.hpp"

namespace {

TEST(UsageText, NamesEverythingAUserCanSet) {
  const std::string text = harness::internal::usage_text("/opt/tests/review", 6);
  EXPECT_TRUE(text.starts_with("Usage: /opt/tests/review [OPTIONS] [FILTER...]\n")) << text;
  for (const char* part : {"--exact",
                           "--skip TEXT",
                           "--ignored ",
                           "--include-ignored",
                           "--list",
                           "--test-threads N",
                           "--nocapture",
                           "--show-output",
                           "-q, --quiet",
                           "--color WHEN",
                           "--end-slow",
                           "KIND=WARNING:CRITICAL[:END_AFTER]",
                           "END_AFTER has no default",
                           "-h, --help",
                           "Selection:",
                           "contains at least one FILTER",
                           "whose name equals it",
                           "filtered out",
                           "cannot be combined",
                           "TEST_THREADS",
                           "TEST_NOCAPTURE",
                           "NO_COLOR",
                           "on this machine it is 6.",
                           "Exit status: 0",
                           "101"}) {
    EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part;
  }
}

// The options are explained from the same rows the parser reads, so a new option cannot be left out.
TEST(UsageText, ExplainsEveryOptionThatTheParserKnows) {
  const std::string text = harness::internal::usage_text("p", 2);
  for (const harness::internal::OptionRow& row : harness::internal::option_rows()) {
    std::string spelling(row.long_name);
    if (!row.value_name.empty()) {
      spelling += ' ';
      spelling += row.value_name;
    }
    const std::string first_help_line(row.help.substr(0, row.help.find('\n')));
    // The option's own line: the spelling in the left column, the help's first line after it.
    bool found = false;
    std::size_t start = 0;
    while (start < text.size() && !found) {
      const std::size_t end = text.find('\n', start);
      const std::string_view line = std::string_view(text).substr(start, end - start);
      found = line.starts_with("  ") && line.contains(spelling + " ") &&
              line.ends_with(first_help_line);
      start = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_TRUE(found) << spelling << "\n" << text;
  }
}

// The settings are explained from their rows too: each name starts a line of the settings section.
TEST(UsageText, ExplainsEverySettingThatTheHarnessReads) {
  const std::string text = harness::internal::usage_text("p", 2);
  const std::size_t section = text.find("\nSettings (environment):\n");
  ASSERT_NE(section, std::string::npos) << text;
  for (const harness::internal::SettingRow& row : harness::internal::setting_rows()) {
    const std::string line_start = "\n  " + std::string(row.name) + "  ";
    EXPECT_NE(text.find(line_start, section), std::string::npos) << row.name << "\n" << text;
  }
}

// A program's epilogue comes last, after an empty line, and ends its line; none adds nothing.
TEST(UsageText, EndsWithTheProgramsEpilogue) {
  const std::string plain = harness::internal::usage_text("p", 2);
  const std::pair<std::string_view, std::string> cases[] = {
      {"", plain},
      {"Tests the widget.\n", plain + "\nTests the widget.\n"},
      {"Tests the widget.", plain + "\nTests the widget.\n"},
      {"One paragraph.\n\nAnother one.\n", plain + "\nOne paragraph.\n\nAnother one.\n"},
  };
  for (const auto& [epilogue, text] : cases) {
    EXPECT_EQ(harness::internal::usage_text("p", 2, epilogue), text) << epilogue;
  }
}

TEST(UsageText, DefaultWorkerCountIsOneWithoutProcessors) {
  const std::string text = harness::internal::usage_text("p", 0);
  EXPECT_NE(text.find("on this machine it is 1."), std::string::npos);
}

// The largest limit the setting takes is said with the setting, as the number it is.
TEST(UsageText, SaysTheLongestTimeLimitUnderItsSetting) {
  const std::string text = harness::internal::usage_text("p", 2);
  const std::size_t setting = text.find("  TEST_TIME_LIMITS ");
  const std::size_t longest = text.find(" each limit is at most 9223372036854\n");
  const std::size_t defaults = text.find(" defaults: unit=");
  ASSERT_NE(setting, std::string::npos) << text;
  ASSERT_NE(longest, std::string::npos) << text;
  EXPECT_LT(setting, longest) << text;
  EXPECT_LT(longest, defaults) << text;
}

TEST(UsageText, EveryLineFitsAnEightyColumnTerminal) {
  const std::string text = harness::internal::usage_text("p", 2);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
    EXPECT_LE(length, 80U) << text.substr(start, length);
    start = end == std::string::npos ? text.size() : end + 1;
  }
}

}  // namespace
