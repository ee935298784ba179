// A harness program of N trivial tests (N, at most 100,000, from the first argument; the rest is
// passed on to the harness), for timing what the harness itself costs per test: names t00000,
// t00001, ... in ascending order, each body returning success at once.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.hpp"

namespace {

harness::Outcome trivial() { return {}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: harness_trivial_tests N [harness options]\n", stderr);
    return 2;
  }
  const auto count = static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10));
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "t00000";
    for (std::size_t digit = name.size() - 1, rest = i; rest > 0 && digit > 0;
         --digit, rest /= 10) {
      name[digit] = static_cast<char>('0' + rest % 10);
    }
    names.push_back(std::move(name));
  }
  std::vector<harness::TestEntry> entries(count);
  std::vector<const harness::TestEntry*> registry(count);
  for (std::size_t i = 0; i < count; ++i) {
    entries[i].name = names[i];
    entries[i].body = trivial;
    registry[i] = &entries[i];
  }
  std::vector<std::string> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
  harness::run(args, registry);
  return 0;
}
