// The same N trivial tests registered with GoogleTest, beside which the harness is measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// TestBody is pure virtual in testing::Test, so it needs a body, even an empty one, before the
// factory below can create the object.
class Trivial : public testing::Test {
 public:
  void TestBody() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: gtest_trivial_tests N [gtest options]\n", stderr);
    return 2;
  }
  const auto count = static_cast<int>(std::strtol(argv[1], nullptr, 10));
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%05d", i);
    testing::RegisterTest("Trivial", name, nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new Trivial; });
  }
  // Drops N from the arguments: "prog 1000 --gtest_brief=1" becomes "prog --gtest_brief=1" with a
  // count of 2, since GoogleTest expects the program name first.
  argv[1] = argv[0];
  int rest = argc - 1;
  testing::InitGoogleTest(&rest, argv + 1);
  return RUN_ALL_TESTS();
}
