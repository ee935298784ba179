// The same N trivial tests registered with doctest, beside which the harness is measured. doctest
// has no public call that registers a test at run time; its registration macro's own call is
// used, with a line of its own for each test (doctest keeps its tests in a set ordered by file and
// line).
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void trivial() {}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: doctest_trivial_tests N [doctest options]\n", stderr);
    return 2;
  }
  const auto count = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  std::vector<std::string> names;
  names.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%05u", i);
    names.emplace_back(name);
  }
  for (unsigned i = 0; i < count; ++i) {
    doctest::detail::regTest(
        doctest::detail::TestCase(trivial, __FILE__, i + 1,
                                  doctest_detail_test_suite_ns::getCurrentTestSuite()) *
        names[i].c_str());
  }
  doctest::Context context;
  context.applyCommandLine(argc - 1, argv + 1);
  return context.run();
}
