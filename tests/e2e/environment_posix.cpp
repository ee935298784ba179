// POSIX: setenv and unsetenv. The tests change the environment before they start anything.
#include <stdlib.h>

#include "environment.hpp"

namespace review::e2e {

void set_environment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void unset_environment(const std::string& name) { ::unsetenv(name.c_str()); }

void set_temp_directory(const std::filesystem::path& dir) { set_environment("TMPDIR", dir.native()); }

}  // namespace review::e2e
