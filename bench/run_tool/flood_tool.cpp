// The tool of the run_tool benchmark: writes OUT bytes to standard output and ERR bytes to
// standard error, interleaved in 128 KiB writes, the way a chatty tool writes both at once.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_process.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::size_t out = std::strtoull(argv[1], nullptr, 10);
  std::size_t err = std::strtoull(argv[2], nullptr, 10);
  constexpr std::size_t block = 128 * 1024;
  std::vector<char> bytes(block);
  for (std::size_t i = 0; i < block; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  // Standard error gets its share spread over the run instead of all at one end.
  const std::size_t out_blocks_per_err = err == 0 ? 0 : std::max<std::size_t>(1, out / err);
  std::size_t since_err = 0;
  while (out > 0 || err > 0) {
    if (out > 0) {
      const std::size_t n = std::min(out, block);
      if (!bench::write_all(1, bytes.data(), n)) return 1;
      out -= n;
      ++since_err;
    }
    if (err > 0 && (out == 0 || since_err >= out_blocks_per_err)) {
      const std::size_t n = std::min(err, block);
      if (!bench::write_all(2, bytes.data(), n)) return 1;
      err -= n;
      since_err = 0;
    }
  }
  return 0;
}
