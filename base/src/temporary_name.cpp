// The name of the temporary file that a report is written to before it is renamed over its
// target: random, so that nobody can plant a file or link there beforehand, and of one length.
#include <array>

#include "base/escape.hpp"
#include "base/files.hpp"

namespace base {

std::expected<std::string, Error> temporary_file_name() {
  std::array<unsigned char, 8> random{};
  if (auto drawn = random_bytes(random); !drawn) return std::unexpected(std::move(drawn.error()));
  std::string name = ".";
  for (const unsigned char byte : random) append_hex_byte(name, byte);
  return name + ".tmp";
}

}  // namespace base
