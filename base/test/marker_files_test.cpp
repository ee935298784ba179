// The files of a build system's protocol on both platforms: a file touched as `touch` does, a
// marker file created only where nothing or an empty file is and removed only while it is still
// the one created, and the seam through which a test makes the file layer's closes fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "files_test_support.hpp"
#include "scratch_directory.hpp"

namespace {

using namespace std::chrono_literals;
using base::test::described;
using base::test::quoted;
using testkit::read_file;
using testkit::ScratchDirectory;
using testkit::write_file;

std::string described_error(const base::Error& error) {
  return error.operation + ": " + error.description;
}

TEST(TouchFile, MakesAnEmptyFileWhereNothingIsAndOnlySetsTheTimesOfWhatIsThere) {
  const ScratchDirectory dir;
  EXPECT_EQ(described(base::touch_file(dir.file("new"))), "written");
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "new"), 0U);

  write_file(dir.path() / "kept", "keep");
  const std::filesystem::path kept = dir.path() / "kept";
  const auto long_ago = std::filesystem::last_write_time(kept) - 24h;
  std::filesystem::last_write_time(kept, long_ago);
  EXPECT_TRUE(base::check_touch_place(kept.string()));
  EXPECT_EQ(described(base::touch_file(kept.string())), "written");
  EXPECT_GT(std::filesystem::last_write_time(kept), long_ago);
  EXPECT_EQ(read_file(kept), "keep");
  // A directory too, as `touch` takes one.
  std::filesystem::create_directory(dir.path() / "a-dir");
  EXPECT_TRUE(base::check_touch_place(dir.file("a-dir")));
  EXPECT_EQ(described(base::touch_file(dir.file("a-dir"))), "written");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "a-dir"));

  // A missing directory is not made: the check and the touch say so alike.
  const std::string below = (dir.path() / "missing" / "status").string();
  const auto checked = base::check_touch_place(below);
  ASSERT_FALSE(checked);
  EXPECT_TRUE(checked.error().operation.starts_with("create '"))
      << described_error(checked.error());
  EXPECT_FALSE(base::touch_file(below));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a-dir", "kept", "new"}));
}

TEST(MarkerFile, IsMadeWhereNothingIsAndRemovedWhileItIsTheOneMade) {
  const ScratchDirectory dir;
  const std::string path = dir.file("marker");
  for (const bool existed : {false, true}) {
    if (existed) write_file(path, "");
    EXPECT_TRUE(base::check_marker_place(path)) << existed;
    auto made = base::create_marker_file(path);
    ASSERT_TRUE(made) << described_error(made.error());
    EXPECT_EQ(std::filesystem::file_size(path), 0U);
    EXPECT_EQ(described(base::remove_marker_file(path, *made)), "written") << existed;
    EXPECT_FALSE(std::filesystem::exists(path)) << existed;
    // A marker that someone else removed counts as removed.
    EXPECT_EQ(described(base::remove_marker_file(path, *made)), "written") << existed;
  }
}

TEST(MarkerFile, WhatHoldsSomethingIsRefusedAndLeftAsItIs) {
  const ScratchDirectory dir;
  write_file(dir.path() / "full", "important");
  std::filesystem::create_directory(dir.path() / "a-dir");
  struct Case {
    const char* name;
    const char* description;
  };
  const Case cases[] = {
      {"full", "it is a file that is not empty"},
      {"a-dir", "it is a directory"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    const auto checked = base::check_marker_place(path);
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().description, c.description);
    auto made = base::create_marker_file(path);
    ASSERT_FALSE(made) << c.name;
    EXPECT_EQ(described_error(made.error()), "create " + quoted(path) + ": " + c.description);
  }
  EXPECT_EQ(read_file(dir.path() / "full"), "important");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "a-dir"));
}

// At the end the path may name something else, or the marker may have gained data (a console
// log that the run's output was appended to): either stays.
TEST(MarkerFile, WhatIsNoLongerTheEmptyMarkerMadeStays) {
  const ScratchDirectory dir;
  const std::string path = dir.file("marker");
  {
    auto made = base::create_marker_file(path);
    ASSERT_TRUE(made);
    write_file(path, "the run's log");
    EXPECT_EQ(described(base::remove_marker_file(path, *made)),
              "remove " + quoted(path) +
                  ": the file that this run created holds data now; it is left as it is");
    // On Windows the lock keeps readers away while the run lives.
    made->release();
    EXPECT_EQ(read_file(path), "the run's log");
    std::filesystem::remove(path);
  }
  {
    auto made = base::create_marker_file(path);
    ASSERT_TRUE(made);
    // Made while the marker is still there, so that it cannot have the marker's identity; the
    // lock let go first, as Windows renames nothing over an open file.
    write_file(dir.path() / "other", "");
    made->release();
    std::filesystem::rename(dir.path() / "other", path);
    EXPECT_EQ(described(base::remove_marker_file(path, *made)),
              "remove " + quoted(path) +
                  ": it is now another file, not the file that this run created; it is left as "
                  "it is");
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
  }
  {
    auto made = base::create_marker_file(path);
    ASSERT_TRUE(made);
    made->release();
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(described(base::remove_marker_file(path, *made)),
              "remove " + quoted(path) +
                  ": it is now a directory, not the file that this run created; it is left as it "
                  "is");
    EXPECT_TRUE(std::filesystem::is_directory(path));
  }
}

// A marker that a live run holds is not taken over by a second run with the same path: the
// second is refused and leaves it; once the first has removed it, or has ended without removing
// it (a crash, which takes the lock with it), the path is free again.
TEST(MarkerFile, AMarkerThatAnotherRunHoldsIsNotTakenOver) {
  const ScratchDirectory dir;
  const std::string path = dir.file("marker");
  const std::string held = "create " + quoted(path) + ": another run holds it";
  {
    auto first = base::create_marker_file(path);
    ASSERT_TRUE(first) << described_error(first.error());
    const auto checked = base::check_marker_place(path);
    ASSERT_FALSE(checked);
    EXPECT_EQ(described_error(checked.error()), held);
    const auto second = base::create_marker_file(path);
    ASSERT_FALSE(second);
    EXPECT_EQ(described_error(second.error()), held);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(described(base::remove_marker_file(path, *first)), "written");
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  {
    auto crashed = base::create_marker_file(path);
    ASSERT_TRUE(crashed);
    EXPECT_FALSE(base::create_marker_file(path));
    crashed->release();
    EXPECT_TRUE(base::check_marker_place(path)) << "an empty marker that nobody holds";
    auto next = base::create_marker_file(path);
    ASSERT_TRUE(next) << described_error(next.error());
    EXPECT_EQ(next->identity(), crashed->identity()) << "taken over where it stands";
    EXPECT_EQ(described(base::remove_marker_file(path, *next)), "written");
  }
  EXPECT_TRUE(dir.names().empty());
}

// The run asks before its last words whether its marker would go, so that they can say so; the
// question changes nothing.
TEST(MarkerFile, CheckingTheRemovalChangesNothing) {
  const ScratchDirectory dir;
  const std::string path = dir.file("marker");
  auto made = base::create_marker_file(path);
  ASSERT_TRUE(made);
  EXPECT_EQ(described(base::check_marker_removal(path, *made)), "written");
  EXPECT_TRUE(std::filesystem::exists(path));
  write_file(path, "the run's log");
  EXPECT_EQ(described(base::check_marker_removal(path, *made)),
            "remove " + quoted(path) +
                ": the file that this run created holds data now; it is left as it is");
  made->release();
  EXPECT_EQ(read_file(path), "the run's log");
}

// --- The close that fails ---------------------------------------------------------------------

// A close fault for the length of a test: every close of the file layer reports `code`.
class FailingClose {
 public:
  explicit FailingClose(std::int64_t code) {
    base::set_close_fault([this, code](const std::string& path) {
      closed.push_back(path);
      return code;
    });
  }
  FailingClose(const FailingClose&) = delete;
  FailingClose& operator=(const FailingClose&) = delete;
  ~FailingClose() { base::set_close_fault({}); }

  std::vector<std::string> closed;
};

// 5 is EIO on POSIX and ERROR_ACCESS_DENIED on Windows: a code that each system can describe.
constexpr std::int64_t close_error = 5;

TEST(CloseFault, AFailingCloseOfEveryFileWrittenIsAnErrorAndLeavesNothingHalfDone) {
  const ScratchDirectory dir;
  write_file(dir.path() / "old.xml", "the old report");
  const std::string report = dir.file("report.xml");
  const std::string old_report = dir.file("old.xml");
  const std::string marker = dir.file("marker");
  const std::string status = dir.file("status");
  const FailingClose failing(close_error);
  const std::vector<std::pair<std::string, std::expected<void, base::Error>>> results = {
      {"a new report", base::write_output_file(report, "new")},
      {"a replaced report", base::write_output_file(old_report, "new")},
      {"a marker", [&]() -> std::expected<void, base::Error> {
         auto made = base::create_marker_file(marker);
         if (!made) return std::unexpected(made.error());
         return {};
       }()},
      {"a touched file", base::touch_file(status)},
  };
  for (const auto& [what, result] : results) {
    ASSERT_FALSE(result) << what;
    EXPECT_EQ(result.error().code, close_error) << what;
    EXPECT_EQ(result.error().description, base::system_error("", close_error).description) << what;
  }
  EXPECT_EQ(failing.closed.size(), 4U);
  // The reports stay as they were, and the marker, which this run made, goes again. The touched
  // file was made by the open, as `touch` makes it; its close fails only the run.
  EXPECT_EQ(read_file(old_report), "the old report");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"old.xml", "status"}));
}

}  // namespace
