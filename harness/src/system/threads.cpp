// The platform-free part of the worker threads: std::thread, with a failed start reported as an
// error code so that the run can tell a temporary limit from other failures, and shortening a
// name to the system's limit.
#include "system/threads.hpp"

#include <system_error>

#include "base/utf8.hpp"

namespace harness::internal {
namespace {

class SystemThreadStarter final : public ThreadStarter {
 public:
  std::expected<std::thread, std::error_code> start(std::function<void()> work) override {
    try {
      return std::thread(std::move(work));
    } catch (const std::system_error& error) {
      return std::unexpected(error.code());
    }
  }
};

}  // namespace

ThreadStarter& system_thread_starter() {
  static SystemThreadStarter starter;
  return starter;
}

std::string shorten_thread_name(std::string_view name, std::size_t limit) {
  if (const auto nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
  return std::string(base::utf8_prefix(name, limit));
}

}  // namespace harness::internal
