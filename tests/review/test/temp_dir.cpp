// Unit-test directories, named after the process and a counter so that parallel tests never meet.
#include "temp_dir.hpp"

#include <atomic>
#include <chrono>
#include <string>

#include "support/os/system_info.hpp"

namespace review::test {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = std::filesystem::temp_directory_path() /
          ("mg-review-unit-" + std::to_string(current_process_id()) + "-" + std::to_string(now) +
           "-" + std::to_string(counter.fetch_add(1)));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace review::test
