// Reads mossgate.toml with toml++ and checks the shape of what the review needs from it.
#include "config.hpp"

#include <fstream>
#include <set>
#include <sstream>
#include <toml++/toml.h>

namespace mossgate {
namespace {

// Turns TOML text into a Config, or into one ConfigError for the first fault it meets. load_config
// reads the file's bytes and hands them to parse_config, which parses them, checks [scan] and its
// roots, and then passes each entry of requirements to parse_requirement. The helpers return
// std::expected, so a fault travels up through a check after each call; the exception from toml++
// is turned into the same error type. Faults with a known place start with file:line:column, which
// the first helper puts together.
std::string at(const std::string& file, const toml::source_region& where, std::string_view what) {
  std::ostringstream out;
  out << file << ':' << where.begin.line << ':' << where.begin.column << ": " << what;
  return out.str();
}

std::unexpected<ConfigError> error_at(const std::string& file, const toml::node& node,
                                      std::string_view what) {
  return std::unexpected(ConfigError{at(file, node.source(), what)});
}

// An empty array passes and gives an empty vector, so `required_stages = []` declares a
// requirement that asks for no stage.
std::expected<std::vector<std::string>, ConfigError> string_array(const std::string& file,
                                                                  const toml::node& node,
                                                                  std::string_view key) {
  const auto* array = node.as_array();
  if (array == nullptr) {
    return error_at(file, node, std::string(key) + " must be an array of strings");
  }
  std::vector<std::string> out;
  for (const auto& element : *array) {
    const auto* text = element.as_string();
    if (text == nullptr) {
      // The position is that of the element, so in `required_stages = [1]` the error names column
      // 20, where the 1 stands, and not the bracket before it.
      return error_at(file, element, std::string(key) + " must hold strings only");
    }
    out.push_back(text->get());
  }
  return out;
}

std::expected<std::string, ConfigError> required_string(const std::string& file,
                                                        const toml::table& table,
                                                        std::string_view key) {
  const auto* node = table.get(key);
  if (node == nullptr) {
    return std::unexpected(ConfigError{at(file, table.source(), "requirement lacks " + std::string(key))});
  }
  const auto* text = node->as_string();
  // A value of another type and an empty string share one message. The null test has to come
  // first, because as_string gives null for any other type.
  if (text == nullptr || text->get().empty()) {
    return error_at(file, *node, std::string(key) + " must be a non-empty string");
  }
  return text->get();
}

// Reads id, title and required_stages in that order and stops at the first fault, so an entry
// without id and title reports the id alone. With the id read first, the message about missing
// stages can name the requirement.
std::expected<Requirement, ConfigError> parse_requirement(const std::string& file,
                                                          const toml::node& node) {
  const auto* table = node.as_table();
  if (table == nullptr) {
    return error_at(file, node, "each [[requirements]] entry must be a table");
  }
  Requirement requirement;
  // The line of the table's header, not of its id; find_findings reports missing stages there.
  requirement.line = table->source().begin.line;
  auto id = required_string(file, *table, "id");
  if (!id) return std::unexpected(id.error());
  requirement.id = std::move(*id);
  auto title = required_string(file, *table, "title");
  if (!title) return std::unexpected(title.error());
  requirement.title = std::move(*title);
  const auto* stages = table->get("required_stages");
  if (stages == nullptr) {
    return std::unexpected(ConfigError{at(file, table->source(), "requirement " + requirement.id + " lacks required_stages")});
  }
  auto list = string_array(file, *stages, "required_stages");
  if (!list) return std::unexpected(list.error());
  requirement.required_stages = std::move(*list);
  return requirement;
}

}  // namespace

std::expected<Config, ConfigError> parse_config(std::string_view text, const std::string& file) {
  // Owns every node that the pointers below refer to, so the strings are copied into the Config
  // before this table goes away.
  toml::table root;
  // toml++ reports a syntax error by throwing. It is turned into a ConfigError here because
  // callers look only at the returned std::expected.
  try {
    root = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    return std::unexpected(ConfigError{at(file, e.source(), e.description())});
  }

  Config config;
  const auto* scan = root.get("scan");
  // An absent scan and a scan that is not a table end in the same message, which has no line or
  // column since an absent table has none.
  if (scan == nullptr || !scan->is_table()) {
    return std::unexpected(ConfigError{file + ": missing [scan] table with roots"});
  }
  const auto* roots = scan->as_table()->get("roots");
  if (roots == nullptr) {
    return std::unexpected(ConfigError{at(file, scan->source(), "[scan] lacks roots")});
  }
  const auto* root_array = roots->as_array();
  if (root_array == nullptr) {
    return error_at(file, *roots, "roots must be an array of strings");
  }
  // An empty array is accepted and gives a Config without roots, so a scan of it has nothing to
  // walk.
  for (const auto& element : *root_array) {
    const auto* path = element.as_string();
    if (path == nullptr || path->get().empty()) {
      return error_at(file, element, "roots must hold non-empty strings only");
    }
    // scan joins each root to the project directory with operator/, and a rooted right-hand side
    // would replace that directory instead of extending it. On Windows this also catches a path
    // with a drive name.
    if (std::filesystem::path(path->get()).has_root_path()) {
      return error_at(file, element, "scan root '" + path->get() + "' must be relative to " + file);
    }
    config.roots.push_back({path->get(), element.source().begin.line, element.source().begin.column});
  }

  // The key is optional: without it the Config holds no requirements and parsing still succeeds.
  if (const auto* requirements = root.get("requirements")) {
    const auto* array = requirements->as_array();
    if (array == nullptr) {
      return error_at(file, *requirements, "requirements must be an array of tables ([[requirements]])");
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& element : *array) {
      auto requirement = parse_requirement(file, element);
      if (!requirement) return std::unexpected(requirement.error());
      if (!seen.insert(requirement->id).second) {
        return error_at(file, element, "requirement " + requirement->id + " is declared twice");
      }
      config.requirements.push_back(std::move(*requirement));
    }
  }
  return config;
}

std::expected<Config, ConfigError> load_config(const std::filesystem::path& project_dir) {
  // Binary mode keeps the bytes as they are in the file, with no line-end translation on Windows.
  std::ifstream in(project_dir / config_file_name, std::ios::binary);
  if (!in) {
    return std::unexpected(ConfigError{std::string(config_file_name) + ": cannot be opened (no configuration in this directory?)"});
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    return std::unexpected(ConfigError{std::string(config_file_name) + ": cannot be read"});
  }
  // An empty file arrives as an empty view, parses to an empty table and ends in the error about
  // the missing [scan] table. The bare file name is passed on, so messages read the same in
  // whatever directory the project lies.
  return parse_config(text.view(), config_file_name);
}

}  // namespace mossgate
