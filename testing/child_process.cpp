// What the tests' launcher does the same way on every platform.
#include "child_process.hpp"

namespace testkit {

std::expected<ChildRun, base::Error> run_child(const ChildRequest& request) {
  std::expected<Child, base::Error> child = start_child(request);
  if (!child) return std::unexpected(child.error());
  return child->wait();
}

}  // namespace testkit
