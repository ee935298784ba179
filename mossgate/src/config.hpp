// Reads a project's mossgate.toml.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "model.hpp"

namespace mossgate {

inline constexpr const char* config_file_name = "mossgate.toml";

// A configuration that cannot be used. The text names the file and, for a fault inside it, the
// line and column ("mossgate.toml:3:7: ...").
struct ConfigError {
  std::string text;
};

std::expected<Config, ConfigError> parse_config(std::string_view text, const std::string& file_name);
std::expected<Config, ConfigError> load_config(const std::filesystem::path& project_dir);

}  // namespace mossgate
