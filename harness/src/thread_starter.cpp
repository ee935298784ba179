// Thread creation for the run: std::thread, with a failed start reported as an error code so
// that the run can tell a temporary limit from other failures.
#include <system_error>

#include "thread_starter.hpp"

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

}  // namespace harness::internal
