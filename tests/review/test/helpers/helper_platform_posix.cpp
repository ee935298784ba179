// POSIX: streams are binary and arguments are bytes already; /proc/self/fd lists descriptors.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>

#include "helpers/helper_platform.hpp"

namespace review::test {

void binary_stdio() {}

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string open_descriptors() {
  DIR* listing = ::opendir("/proc/self/fd");
  // A text that is no number, so a failed listing differs from an empty one.
  if (listing == nullptr) return "no listing";
  // Reading the directory takes a descriptor itself, which the listing shows too; it is left out
  // below.
  const int own = ::dirfd(listing);
  std::vector<int> numbers;
  while (const dirent* entry = ::readdir(listing)) {
    // Skips "." and "..", which atoi would turn into a false descriptor 0.
    if (entry->d_name[0] == '.') continue;
    const int number = std::atoi(entry->d_name);
    if (number != own) numbers.push_back(number);
  }
  ::closedir(listing);
  // readdir promises no order; sorted as numbers, 10 follows 9.
  std::ranges::sort(numbers);
  std::string lines;
  for (const int number : numbers) lines += std::to_string(number) + "\n";
  return lines;
}

bool handle_names_file(std::uint64_t, const std::string&) { return false; }

bool in_job() { return false; }

}  // namespace review::test
