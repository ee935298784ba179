// Changes to this process's environment, which the programs it starts inherit.
#pragma once

#include <filesystem>
#include <string>

namespace review::e2e {

void set_environment(const std::string& name, const std::string& value);

// Removes the variable, for a setting whose empty value would mean something.
void unset_environment(const std::string& name);

// Points the system's temporary directory (TMPDIR on POSIX; TMP and TEMP on Windows) at `dir`.
void set_temp_directory(const std::filesystem::path& dir);

}  // namespace review::e2e
