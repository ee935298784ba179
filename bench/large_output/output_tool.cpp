// The tool of the large-output benchmark: writes the file that MG_BENCH_OUTPUT names to standard
// output, unchanged, in 1 MiB writes, and exits 0 whatever its arguments. The same program feeds
// both the review program and `wc -l`, so that the two measures differ only in the reader.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/eintr.hpp"
#include "bench_process.hpp"

int main() {
  const char* path = std::getenv("MG_BENCH_OUTPUT");
  if (path == nullptr) return 2;
  const int in = ::open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 2;
  std::vector<char> block(std::size_t{1} << 20);
  for (;;) {
    const ssize_t n = base::retry_on_eintr([&] { return ::read(in, block.data(), block.size()); });
    if (n < 0) return 1;
    if (n == 0) return 0;
    if (!bench::write_all(1, block.data(), static_cast<std::size_t>(n))) return 1;
  }
}
