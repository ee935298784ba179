// A throw-away project directory for the tool's tests, removed when the test ends.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace mossgate::test {

// Creates a directory under the system's temporary path and deletes it with its contents when the
// object goes away. The name joins a counter, which separates objects within one process, with a
// clock value, which makes a clash between processes unlikely. write fills the directory, and the
// two constants after the class hold a small project whose one tag meets its one requirement.
class ProjectDir {
 public:
  ProjectDir() {
    static std::atomic<unsigned> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("mossgate-test-" + std::to_string(counter++) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(path_);
  }
  ~ProjectDir() {
    // The error_code overload keeps a failed removal from throwing, which would terminate the
    // program in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would make two objects delete the same directory.
  ProjectDir(const ProjectDir&) = delete;
  ProjectDir& operator=(const ProjectDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void write(const std::string& relative, std::string_view contents) const {
    const auto file = path_ / relative;
    // Makes the parent directories first, so "src/auth.rs" can be written into an empty project.
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps '\n' as one byte everywhere; an existing file is replaced.
    std::ofstream out(file, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  }

 private:
  std::filesystem::path path_;
};

inline constexpr std::string_view fixture_config =
    "[scan]\nroots = [\"src\"]\n[[requirements]]\nid = \"REQ-A-001\"\n"
    "title = \"Authenticate the user\"\nrequired_stages = [\"impl\"]\n";
inline constexpr std::string_view fixture_source = "// [impl->REQ-A-001]\nfn ok() {}\n";

}  // namespace mossgate::test
