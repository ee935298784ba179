// Process groups: the stat line read from its last parenthesis, whatever a process is named; a
// group's members and what stopped them; and the graceful end, which reaches a stopped process
// and forces one that will not end.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/process_group.hpp"
#include "child_process.hpp"
#include "scratch_directory.hpp"

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(StatLine, IsReadFromTheLastParenthesisWhateverTheNameHolds) {
  const struct {
    const char* line;
    std::optional<ProcessFacts> facts;  // pid, name, state, group, stop signal
  } cases[] = {
      {"42 (sleep) S 1 42 42 0 -1", ProcessFacts{42, "sleep", 'S', 42, 0}},
      {"7 (a) b) R 1 9 9 0", ProcessFacts{7, "a) b", 'R', 9, 0}},
      {"7 (x) S 1 2) S 3 11 11 0", ProcessFacts{7, "x) S 1 2", 'S', 11, 0}},
      {"8 (with blank) Z 1 8 8", ProcessFacts{8, "with blank", 'Z', 8, 0}},
      {"9 () T 1 5 5", ProcessFacts{9, "", 'T', 5, 0}},
      {"9 (no end S 1 5 5", std::nullopt},
      {"(sleep) S 1 5 5", std::nullopt},
      {"9 (sleep) S 1", std::nullopt},
      {"9 (sleep) SS 1 5 5", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<ProcessFacts> got = parse_stat_line(c.line);
    ASSERT_EQ(got.has_value(), c.facts.has_value()) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->pid, c.facts->pid) << c.line;
    EXPECT_EQ(got->name, c.facts->name) << c.line;
    EXPECT_EQ(got->state, c.facts->state) << c.line;
    EXPECT_EQ(got->group, c.facts->group) << c.line;
    EXPECT_EQ(got->stop_signal, 0) << c.line;
  }
}

TEST(StatLine, AStoppedProcessTellsTheSignalThatStoppedIt) {
  std::string line = "5 (stty) T 1 5 5";
  // Fields 7 to 51 of a stat line, then the exit code field (52), which holds the stop signal.
  for (int field = 7; field <= 51; ++field) line += " 0";
  const auto stopped_by = [&](int signal) {
    return parse_stat_line(line + " " + std::to_string(signal) + "\n")->stop_signal;
  };
  EXPECT_EQ(stopped_by(SIGTTOU), SIGTTOU);
  EXPECT_EQ(stopped_by(SIGSTOP), SIGSTOP);
  EXPECT_EQ(stopped_by(0), 0) << "not stopped by a signal";
  EXPECT_EQ(stopped_by(SIGTERM), 0) << "no signal that stops";
}

// A child that leads a group of its own, started as `name` (a copy of sleep of that name, since a
// process takes its name from the file it runs).
class Group : public ::testing::Test {
 protected:
  testkit::Child start(const std::string& name, std::vector<std::string> args = {"900"}) {
    const std::filesystem::path program = scratch.path() / name;
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    testkit::ChildRequest request;
    request.program = program.string();
    request.args = std::move(args);
    request.own_group = true;
    request.stdout_stream = testkit::Stream::null_device;
    request.stderr_stream = testkit::Stream::null_device;
    std::expected<testkit::Child, base::Error> child = testkit::start_child(request);
    if (!child) ADD_FAILURE() << child.error().message();
    return std::move(*child);
  }

  // Waits for the member to be in `state`, for as long as the system takes to get it there.
  static std::optional<ProcessFacts> member_in_state(pid_t group, char state) {
    for (;;) {
      const std::optional<std::vector<ProcessFacts>> members = group_members(group);
      if (!members) return std::nullopt;
      for (const ProcessFacts& member : *members) {
        if (member.state == state) return member;
      }
      std::this_thread::sleep_for(5ms);
    }
  }

  testkit::ScratchDirectory scratch;
};

TEST_F(Group, AMemberWhoseNameHoldsAParenthesisIsFoundWithItsGroup) {
  testkit::Child child = start("x) S 1 2");
  const auto pid = static_cast<pid_t>(child.id());
  const std::optional<std::vector<ProcessFacts>> members = group_members(pid);
  ASSERT_TRUE(members.has_value()) << "this machine has /proc";
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ(members->front().pid, pid);
  EXPECT_EQ(members->front().name, "x) S 1 2");
  EXPECT_EQ(members->front().group, pid);
  EXPECT_TRUE(group_running(pid));
}

TEST_F(Group, AStoppedMemberTellsWhatStoppedIt) {
  testkit::Child child = start("stopped");
  const auto pid = static_cast<pid_t>(child.id());
  ASSERT_EQ(::kill(pid, SIGTTOU), 0);
  const std::optional<ProcessFacts> stopped = member_in_state(pid, 'T');
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->stop_signal, SIGTTOU);
  EXPECT_EQ(signal_name(stopped->stop_signal), "SIGTTOU");
  EXPECT_TRUE(is_terminal_stop_signal(stopped->stop_signal));
}

// A stopped process takes SIGTERM only once it is continued: the end sends both, so the group
// ends when asked. The grace is long enough that only a forced end could take it.
TEST_F(Group, AStoppedGroupEndsWhenAskedWithoutBeingForced) {
  testkit::Child child = start("stopped");
  const auto pid = static_cast<pid_t>(child.id());
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(member_in_state(pid, 'T').has_value());
  std::optional<std::chrono::steady_clock::time_point> none;
  const EndedGroup ended = end_gracefully(pid, std::chrono::minutes(10), 10s, none);
  EXPECT_FALSE(ended.forced);
  EXPECT_TRUE(ended.emptied);
  const std::expected<testkit::ChildRun, base::Error> run = child.wait();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->signal, SIGTERM);
}

// One that ignores SIGTERM is forced at the grace's end, or earlier where the caller says so.
TEST_F(Group, AMemberThatIgnoresTheRequestIsForced) {
  const std::filesystem::path ready = scratch.path() / "ready";
  testkit::ChildRequest request;
  request.program = "/bin/sh";
  request.args = {"-c", "trap '' TERM; : >\"$0\"; exec sleep 900", ready.string()};
  request.own_group = true;
  std::expected<testkit::Child, base::Error> child = testkit::start_child(request);
  ASSERT_TRUE(child.has_value()) << child.error().message();
  // SIGTERM is ignored from the moment the file exists.
  while (!std::filesystem::exists(ready)) std::this_thread::sleep_for(5ms);
  const auto pid = static_cast<pid_t>(child->id());
  const EndedGroup ended =
      end_gracefully(pid, std::chrono::minutes(10), 10s, std::chrono::steady_clock::now());
  EXPECT_TRUE(ended.forced);
  EXPECT_TRUE(ended.emptied);
  const std::expected<testkit::ChildRun, base::Error> run = child->wait();
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->signal, SIGKILL);
}

TEST(GroupWithoutMembers, IsNeitherThereNorRunning) {
  testkit::ChildRequest request;
  request.program = "/bin/true";
  request.own_group = true;
  std::expected<testkit::Child, base::Error> child = testkit::start_child(request);
  ASSERT_TRUE(child.has_value()) << child.error().message();
  const auto pid = static_cast<pid_t>(child->id());
  ASSERT_TRUE(child->wait().has_value());
  EXPECT_FALSE(group_exists(pid));
  EXPECT_FALSE(group_running(pid));
}

}  // namespace
}  // namespace base
