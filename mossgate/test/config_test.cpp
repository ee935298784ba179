// Configuration errors name the file and, for a fault inside it, its line and column.
#include <gtest/gtest.h>

#include "config.hpp"
#include "review_fixture.hpp"
#include "scratch_directory.hpp"

namespace mossgate {
namespace {

// Checks what callers see of configuration reading: the exact message for each broken text, the
// values read from a good one, and the error for an absent file. Each row of the table becomes its
// own run of the parameterized test, which feeds the text to parse_config. The last two tests
// stand apart, as one needs a successful result and the other goes through load_config and a real
// directory.
struct BadConfig {
  const char* text;
  const char* error;  // the whole message
};

class ConfigErrors : public ::testing::TestWithParam<BadConfig> {};

// Compares the whole message, so a change of wording or position in parse_config has to be made in
// the table as well.
TEST_P(ConfigErrors, NameTheFileLineAndColumn) {
  const auto result = parse_config(GetParam().text, "mossgate.toml");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, GetParam().error);
}

// Each text is valid up to the check it aims at, because parse_config stops at the first fault;
// hence the empty roots array in the rows about requirements. Columns count from 1: in `roots =
// ["src", 3]` the bracket stands at 9, the string at 10 and the 3 at 17. In the first row the
// words after the position come from toml++ itself, so an upgrade of that library can change them.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigErrors,
    ::testing::Values(
        BadConfig{"[scan\n", "mossgate.toml:1:6: Error while parsing table header: expected ']', saw '\\n'"},
        BadConfig{"title = 1\n", "mossgate.toml: missing [scan] table with roots"},
        BadConfig{"[scan]\nx = 1\n", "mossgate.toml:1:1: [scan] lacks roots"},
        BadConfig{"[scan]\nroots = \"src\"\n", "mossgate.toml:2:9: roots must be an array of strings"},
        BadConfig{"[scan]\nroots = [\"src\", 3]\n", "mossgate.toml:2:17: roots must hold non-empty strings only"},
        BadConfig{"[scan]\nroots = [\"/etc\"]\n", "mossgate.toml:2:10: scan root '/etc' must be relative to mossgate.toml"},
        BadConfig{"requirements = 1\n[scan]\nroots = []\n", "mossgate.toml:1:16: requirements must be an array of tables ([[requirements]])"},
        BadConfig{"[scan]\nroots = []\n[[requirements]]\ntitle = \"t\"\n", "mossgate.toml:3:1: requirement lacks id"},
        BadConfig{"[scan]\nroots = []\n[[requirements]]\nid = \"\"\n", "mossgate.toml:4:6: id must be a non-empty string"},
        BadConfig{"[scan]\nroots = []\n[[requirements]]\nid = \"R\"\nrequired_stages = []\n", "mossgate.toml:3:1: requirement lacks title"},
        BadConfig{"[scan]\nroots = []\n[[requirements]]\nid = \"R\"\ntitle = \"t\"\n", "mossgate.toml:3:1: requirement R lacks required_stages"},
        BadConfig{"[scan]\nroots = []\n[[requirements]]\nid = \"R\"\ntitle = \"t\"\nrequired_stages = [1]\n", "mossgate.toml:6:20: required_stages must hold strings only"},
        BadConfig{"[scan]\nroots = []\n[[requirements]]\nid = \"R\"\ntitle = \"t\"\nrequired_stages = []\n"
                  "[[requirements]]\nid = \"R\"\ntitle = \"u\"\nrequired_stages = []\n",
                  "mossgate.toml:7:1: requirement R is declared twice"}));

TEST(Config, ReadsTheReviewFixture) {
  const auto config = parse_config(test::fixture_config, "mossgate.toml");
  // An ASSERT, since the lines below dereference the result; the streamed error text is read only
  // when there is no value.
  ASSERT_TRUE(config.has_value()) << config.error().text;
  ASSERT_EQ(config->roots.size(), 1u);
  EXPECT_EQ(config->roots[0].path, "src");
  ASSERT_EQ(config->requirements.size(), 1u);
  const auto& requirement = config->requirements[0];
  EXPECT_EQ(requirement.id, "REQ-A-001");
  EXPECT_EQ(requirement.title, "Authenticate the user");
  EXPECT_EQ(requirement.required_stages, std::vector<std::string>{"impl"});
  // The [[requirements]] header is the third line of the fixture, after [scan] and roots.
  EXPECT_EQ(requirement.line, 3u);
}

TEST(Config, MissingFileIsAnErrorNamingIt) {
  // Nothing is written to this directory, so load_config finds no file to open.
  const testkit::ScratchDirectory project;
  const auto config = load_config(project.path());
  ASSERT_FALSE(config.has_value());
  // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
  // the rest of the message open.
  EXPECT_EQ(config.error().text.rfind("mossgate.toml: ", 0), 0u) << config.error().text;
}

}  // namespace
}  // namespace mossgate
