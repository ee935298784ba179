// A stand-in for mossgate whose working directory vanishes under it: it removes the directory it
// was started in, with everything in it, and then does what the real tool does first, reading
// mossgate.toml there, which fails: "error: ..." on standard error and exit code 2.
// Exit code 3 means it could not remove the directory, so that a test can tell the two apart.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

int main() {
  std::error_code error;
  const std::filesystem::path start = std::filesystem::current_path(error);
  if (error) return 3;
  std::filesystem::remove_all(start, error);
  if (error) {
    // Windows will not remove a directory that is some process's working directory: step out.
    std::filesystem::current_path(start.parent_path(), error);
    if (!error) std::filesystem::remove_all(start, error);
  }
  if (error || std::filesystem::exists(start)) {
    std::fprintf(stderr, "could not remove the working directory: %s\n", error.message().c_str());
    return 3;
  }
  std::ifstream config("mossgate.toml");
  if (!config) {
    std::fprintf(stderr, "error: cannot read mossgate.toml: %s\n", std::strerror(errno));
    return 2;
  }
  return 0;
}
