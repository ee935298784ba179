// Scratch directories: an exclusive creation under a fresh name, and a removal that first gives
// back the write permission that a test took away.
#include "scratch_directory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <system_error>

namespace testkit {
namespace {

namespace fs = std::filesystem;

// Long enough to tell the tests apart, short enough that what a test builds below the directory
// stays within Windows' limit of 260 characters for a working directory.
constexpr std::size_t max_test_name = 48;

// "<suite>.<test>" of the running GoogleTest test with '/' (of parameterised tests) taken out, or
// "outside-a-test".
std::string test_name() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (info == nullptr) return "outside-a-test";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  std::ranges::replace(name, '/', '-');
  if (name.size() > max_test_name) name.resize(max_test_name);
  return name;
}

// Parallel test processes may pick the same clock reading; the creation is exclusive, and a name
// that is taken is passed over for the next one.
fs::path make_fresh_directory() {
  static std::atomic<std::uint64_t> counter{0};
  const fs::path parent = fs::temp_directory_path();
  const std::string stem = "mg-test-" + test_name() + "-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  for (;;) {
    fs::path candidate = parent / (stem + "-" + std::to_string(counter.fetch_add(1)));
    if (fs::create_directory(candidate)) return candidate;
  }
}

// Gives the owner back the rights that removing needs: write and search on each directory (POSIX)
// and write on each file (Windows will not delete a read-only file). Links are not followed, so
// nothing outside the directory changes.
void make_removable(const fs::path& path) {
  std::error_code ignored;
  const fs::file_status status = fs::symlink_status(path, ignored);
  if (fs::is_symlink(status) || !fs::exists(status)) return;
  if (!fs::is_directory(status)) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
    return;
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (fs::directory_iterator it(path, ignored), end; it != end; it.increment(ignored)) {
    make_removable(it->path());
  }
}

}  // namespace

ScratchDirectory::ScratchDirectory(Keep keep) : path_(make_fresh_directory()), keep_(keep) {}

ScratchDirectory::~ScratchDirectory() {
  // A kept directory is still made removable, so that an ordinary `rm -r` clears it later.
  if (keep_ == Keep::on_failure && ::testing::Test::HasFailure()) {
    make_removable(path_);
    return;
  }
  std::error_code error;
  fs::remove_all(path_, error);
  if (!error) return;
  // Only when a plain removal fails, so that modes outside a blocked directory stay as they were.
  make_removable(path_);
  fs::remove_all(path_, error);
}

void ScratchDirectory::write(std::string_view relative, std::string_view contents) const {
  const fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  write_file(file, contents);
}

std::vector<std::string> ScratchDirectory::names() const {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(path_)) {
    found.push_back(entry.path().filename().string());
  }
  std::ranges::sort(found);
  return found;
}

// Read by blocks: istreambuf_iterator trips GCC 12's null-dereference warning at -O3.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  std::array<char, 4096> buffer{};
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace testkit
