// The review program started the ways that shells, CI agents and containers start test runs: with
// SIGCHLD ignored, with a descriptor left open, with standard descriptors closed, with the
// interrupting signals ignored, and cancelled by a signal while its tools run, also tools that
// are wrapper scripts with children of their own; at a terminal, where its tools may touch it;
// without /proc; and with tools that stop or signal the program. The
// program is started with fork and exec, so that the child can take on what such a caller leaves
// it before it becomes the program.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/eintr.hpp"
#include "e2e_test_base.hpp"
#include "environment.hpp"
#include "leftover_processes.hpp"
#include "programs.hpp"
#include "wrapper_program.hpp"

namespace review::e2e {
namespace {

// What the caller leaves the program.
struct Caller {
  bool ignores_sigchld = false;
  int leaves_open = -1;             // a descriptor, open without close-on-exec
  bool new_pid_namespace = false;   // the program is process 1 of a namespace of its own
  std::vector<int> closes{};        // standard descriptors closed, as `<&- 2>&-` closes them
  std::vector<std::string> args{};  // the program's arguments
  std::vector<int> ignores{};       // signals set to be ignored, as `nohup` or `trap '' HUP` does
  // The program leads a process group of its own, as a shell's job does: a signal to this test's
  // group does not reach it, nor one to its group this test.
  bool own_group = false;
  // The program leads a session of its own whose controlling terminal is this one (a pseudo-
  // terminal's path), as it is when a user runs it at a terminal.
  const char* terminal = nullptr;
  // The program sees an empty /proc, as in a chroot or a minimal container (a mount namespace of
  // its own, with /proc covered).
  bool without_proc = false;
};

// What start's child ends with when it could not give the program the namespace it asked for.
constexpr int no_mount_namespace = 100 + 9;

class Callers : public ReviewProgram {
 protected:
  void SetUp() override {
    set_temp_directory(original_temp());
    ReviewProgram::SetUp();
  }

  std::filesystem::path out_file() const { return dir / "program-stdout"; }
  std::filesystem::path err_file() const { return dir / "program-stderr"; }

  // Starts the program in the test's directory, standard output and error into files. Everything
  // the child needs is made before the fork: after it, only async-signal-safe calls.
  pid_t start(const std::filesystem::path& program, const Caller& caller) {
    const std::string program_text = program.native();
    const std::string dir_text = dir.native();
    const std::string out_text = out_file().native();
    const std::string err_text = err_file().native();
    const std::string open_text = program.native();
    std::vector<char*> argv{const_cast<char*>(program_text.c_str())};
    for (const std::string& arg : caller.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto child_side = [&]() -> int {
      if (::chdir(dir_text.c_str()) != 0) return 1;
      // Close-on-exec, so that only the copies below reach the program.
      const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      const int out = ::open(out_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int err = ::open(err_text.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (in < 0 || out < 0 || err < 0) return 2;
      if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) return 3;
      if (caller.leaves_open >= 0) {
        const int file = ::open(open_text.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0 || ::dup2(file, caller.leaves_open) < 0) return 4;
      }
      for (const int fd : caller.closes) ::close(fd);
      // A caller that does not ignore the interrupting signals, whatever this test inherited.
      for (const int number : {SIGINT, SIGTERM, SIGHUP}) ::signal(number, SIG_DFL);
      for (const int number : caller.ignores) ::signal(number, SIG_IGN);
      if (caller.own_group && ::setpgid(0, 0) != 0) return 6;
      if (caller.terminal != nullptr) {
        // The first terminal that a session leader opens becomes its controlling terminal.
        if (::setsid() < 0) return 7;
        if (::open(caller.terminal, O_RDWR | O_CLOEXEC) < 0) return 8;
      }
      if (caller.without_proc &&
          (::unshare(CLONE_NEWNS) != 0 ||
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)) {
        return no_mount_namespace - 100;
      }
      ::signal(SIGCHLD, caller.ignores_sigchld ? SIG_IGN : SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execv(argv[0], argv.data());
      return 5;
    };
    pid_t child = -1;
    if (caller.new_pid_namespace) {
      // Like fork, but the child is process 1 of a new PID namespace.
      child = static_cast<pid_t>(::syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr,
                                           nullptr, nullptr));
    } else {
      child = ::fork();
    }
    if (child == 0) ::_exit(100 + child_side());
    return child;
  }

  // Runs the program against the wrapper in `mode`, in a group of its own with `threads` test
  // threads, to its end, which its failing test cases must not change: status 101 and nothing on
  // standard error. Gives back its report.
  std::string run_failing_wrapper(const char* mode, const char* threads) {
    set_wrapper_tool(mode);
    const pid_t program = start(review_against_wrapper_tool(),
                                Caller{.args = {"--test-threads", threads}, .own_group = true});
    EXPECT_GT(program, 0);
    if (program <= 0) return {};
    const int status = wait_status(program);
    const std::string report = read_file(out_file());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 101) << "status " << status << "\n"
                                                                 << report;
    EXPECT_EQ(read_file(err_file()), "");
    return report;
  }

  // Waits until the program's standard output shows `text`, or the program has ended without.
  bool output_shows(pid_t program, std::string_view text) const {
    for (;;) {
      if (read_file(out_file()).contains(text)) return true;
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid == program) {
        return read_file(out_file()).contains(text);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  static int wait_status(pid_t child) {
    int status = 0;
    base::retry_on_eintr([&] { return ::waitpid(child, &status, 0); });
    return status;
  }

  // The process ids of the fake tools that have started, as each recorded it.
  std::vector<pid_t> started_tools(std::size_t expected) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      std::vector<pid_t> pids;
      for (const auto& entry : std::filesystem::directory_iterator(dir / "started")) {
        pids.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
      }
      if (pids.size() >= expected || std::chrono::steady_clock::now() > give_up) return pids;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The fake tools record that they started, then wait long enough to be interrupted.
  void set_waiting_fake_tool(int wait_ms) {
    set_fake_tool("", 0);
    std::filesystem::create_directory(dir / "started");
    set_environment("MG_FAKE_TOOL_STARTED", path_to_utf8(dir / "started"));
    set_environment("MG_FAKE_TOOL_WAIT_MS", std::to_string(wait_ms));
  }

  // The wrapper tool in `mode` records that it started, in the same directory as the fake tool.
  void set_wrapper_tool(const char* mode) {
    std::filesystem::create_directory(dir / "started");
    set_environment("MG_WRAPPER_STARTED", path_to_utf8(dir / "started"));
    set_environment("MG_WRAPPER_MODE", mode);
    set_environment(std::string(wrapper_marker), wrapper_token);
  }
  // What the wrapper tools started that is still running.
  std::vector<pid_t> left_running() const {
    return processes_carrying(wrapper_marker, wrapper_token);
  }
  // The same, once it holds `count` processes (or a minute has passed without).
  std::vector<pid_t> left_running_once_at_least(std::size_t count) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      std::vector<pid_t> running = left_running();
      if (running.size() >= count || std::chrono::steady_clock::now() > give_up) return running;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void TearDown() override {
    set_environment("MG_FAKE_TOOL_WAIT_MS", "0");
    set_environment("MG_FAKE_TOOL_WAIT_FOR", "");
    // What a failed test left behind ends here, not with the machine.
    for (const pid_t leftover : left_running()) ::kill(leftover, SIGKILL);
    unset_environment("MG_WRAPPER_STARTED");
    unset_environment("MG_WRAPPER_MODE");
    unset_environment("MG_WRAPPER_TOOL");
    unset_environment("TEST_TIME_LIMITS");
    unset_environment(std::string(wrapper_marker));
    ReviewProgram::TearDown();
  }

 private:
  // Unique to the test: its own directory's path.
  std::string wrapper_token = path_to_utf8(dir);
};

std::string running_both() {
  return "interrupted by %s; tests still running: " + std::string(json_test_name) + ", " +
         std::string(text_test_name) + "\n";
}

std::string interruption_line(const char* signal_name) {
  std::string line = running_both();
  line.replace(line.find("%s"), 2, signal_name);
  return line;
}

// With SIGCHLD ignored the system would reap each tool itself and no wait could find it.
TEST_F(Callers, ProgramStartedWithSigchldIgnoredPasses) {
  const pid_t program = start(review_program(), Caller{.ignores_sigchld = true});
  ASSERT_GT(program, 0);
  const int status = wait_status(program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << "\n" << read_file(out_file());
  EXPECT_TRUE(read_file(out_file()).contains("2 passed, 0 failed")) << read_file(out_file());
}

// A descriptor that the caller left open stays with the program; the tools have their three.
TEST_F(Callers, DescriptorLeftOpenByTheCallerDoesNotReachTheTool) {
  set_fake_tool("", 0);
  set_environment("MG_FAKE_TOOL_FDS", path_to_utf8(dir / "tool-fds"));
  const pid_t program = start(review_against_fake_tool(), Caller{.leaves_open = 7});
  ASSERT_GT(program, 0);
  wait_status(program);
  set_environment("MG_FAKE_TOOL_FDS", "");
  EXPECT_EQ(read_file(dir / "tool-fds"), "0\n1\n2\n");
}

struct ClosedStreams {
  const char* name;
  std::vector<int> closed;
  bool tools_fail;          // the fake tool prints nothing, so both tests fail
  int status;
  std::string_view counts;  // in the closing line
};

void PrintTo(const ClosedStreams& streams, std::ostream* out) { *out << streams.name; }

class ClosedStandardStreams : public Callers,
                              public ::testing::WithParamInterface<ClosedStreams> {};

// A caller that closes standard input and error (`<&- 2>&-`), or standard output too: the program
// runs as with the null device there. Were the numbers left free, the pipe that watches for an
// interruption would take them, and what the program writes to standard error (under --nocapture
// a failure message) would be read back as a signal that ends it halfway through the report.
TEST_P(ClosedStandardStreams, RunAsWithTheNullDeviceAndTheReportIsWhole) {
  const ClosedStreams& streams = GetParam();
  std::filesystem::path program = review_program();
  if (streams.tools_fail) {
    set_fake_tool("", 0);
    program = review_against_fake_tool();
  }
  const pid_t child = start(program, Caller{.closes = streams.closed, .args = {"--nocapture"}});
  ASSERT_GT(child, 0);
  const int status = wait_status(child);
  const std::string out = read_file(out_file());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == streams.status)
      << "status " << status << "\n" << out;
  if (std::ranges::find(streams.closed, STDOUT_FILENO) != streams.closed.end()) {
    EXPECT_EQ(out, "");
    return;
  }
  EXPECT_TRUE(out.starts_with("running 2 tests\n")) << out;
  // The closing line comes last, whole: "result: <verdict> | <counts> | <seconds>s".
  const std::size_t last = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
  ASSERT_NE(last, std::string::npos) << out;
  const std::string closing = out.substr(last + 1);
  EXPECT_TRUE(closing.starts_with("result: " + std::string(streams.counts) + " | ")) << out;
  EXPECT_TRUE(closing.ends_with("s\n")) << out;
}

constexpr std::string_view both_passed =
    "ok | 2 passed, 0 failed, 0 ignored, 0 measured, 0 filtered out";

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ClosedStandardStreams,
    ::testing::Values(
        ClosedStreams{"InputAndError", {0, 2}, false, 0, both_passed},
        ClosedStreams{"InputAndErrorWithFailures", {0, 2}, true, 101,
                      "FAILED | 0 passed, 2 failed, 0 ignored, 0 measured, 0 filtered out"},
        ClosedStreams{"AllThree", {0, 1, 2}, false, 0, both_passed}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

struct Interruption {
  int number;
  const char* name;
};

void PrintTo(const Interruption& interruption, std::ostream* out) { *out << interruption.name; }

// The signals that the program takes over to end its run cleanly, unless its caller ignores them.
constexpr Interruption interrupting_signals[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

class InterruptedRun : public Callers, public ::testing::WithParamInterface<Interruption> {};
class IgnoredSignal : public Callers, public ::testing::WithParamInterface<Interruption> {};
class InterruptedWrapper : public Callers, public ::testing::WithParamInterface<const char*> {};

// Cancelled while both tools run (the way CI agents cancel a job, or Ctrl+C at a terminal), the
// program ends its tools, says what it was doing, and ends by the same signal. This test becomes
// the reaper of what the program leaves behind, so it can tell how each tool ended.
TEST_P(InterruptedRun, EndsItsToolsSaysWhichTestsRanAndEndsByTheSignal) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  set_waiting_fake_tool(60000);
  const pid_t program = start(review_against_fake_tool(), Caller{});
  ASSERT_GT(program, 0);
  const std::vector<pid_t> tools = started_tools(2);
  ASSERT_EQ(tools.size(), 2u) << "the tools did not start";
  ASSERT_EQ(::kill(program, GetParam().number), 0);
  const int status = wait_status(program);

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().number) << "status " << status;
  EXPECT_EQ(read_file(err_file()), interruption_line(GetParam().name));
  // No test case ended, so none was reported.
  EXPECT_EQ(read_file(out_file()), "running 2 tests\n");
  for (const pid_t tool : tools) {
    // The program has ended, so each tool is this test's child now; one that still runs is a
    // tool the program left behind. A tool that the program reaped itself before it ended is no
    // child of anyone's any more (ECHILD): it has ended.
    int tool_status = 0;
    const pid_t reaped = ::waitpid(tool, &tool_status, WNOHANG);
    EXPECT_TRUE(reaped == tool || (reaped < 0 && errno == ECHILD))
        << "tool " << tool << " outlived the program";
    if (reaped == tool) {
      EXPECT_TRUE(WIFSIGNALED(tool_status) && WTERMSIG(tool_status) == SIGTERM) << tool_status;
    } else if (reaped == 0) {
      ::kill(tool, SIGKILL);
      ::waitpid(tool, &tool_status, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::ValuesIn(interrupting_signals),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A signal that the caller set to be ignored (`nohup`, `trap '' HUP`) stays ignored: sent while
// the tools run, it changes nothing, and the run goes on to its closing line.
TEST_P(IgnoredSignal, IsNotTakenOverAndTheRunGoesOnToItsEnd) {
  // The tools run until the signal has been sent: they wait for this file, made after it.
  const std::filesystem::path sent = dir / "signal-sent";
  set_waiting_fake_tool(0);
  set_environment("MG_FAKE_TOOL_WAIT_FOR", path_to_utf8(sent));
  const pid_t program =
      start(review_against_fake_tool(), Caller{.ignores = {GetParam().number}, .own_group = true});
  ASSERT_GT(program, 0);
  const bool tools_started = started_tools(2).size() == 2u;
  const bool signal_sent = tools_started && ::kill(program, GetParam().number) == 0;
  // Made also when something failed, so that the tools end and the program with them.
  std::ofstream(sent) << "sent";
  ASSERT_TRUE(tools_started) << "the tools did not start";
  ASSERT_TRUE(signal_sent) << std::strerror(errno);
  const int status = wait_status(program);

  const std::string out = read_file(out_file());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 101) << "status " << status << "\n"
                                                               << out;
  EXPECT_EQ(read_file(err_file()), "");
  // The fake tool prints nothing, so both test cases fail.
  EXPECT_TRUE(out.contains("\nresult: FAILED | 0 passed, 2 failed, ")) << out;
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignal,
                         ::testing::ValuesIn(interrupting_signals),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Interrupted while its tools are wrapper scripts that wait with a child holding their pipes,
// have exited leaving such a child, or have closed their streams and run on, the program ends
// each tool's whole process group: nothing that the tools started is left running.
TEST_P(InterruptedWrapper, LeavesNothingThatTheToolsStartedRunning) {
  set_wrapper_tool(GetParam());
  const pid_t program = start(review_against_wrapper_tool(), Caller{.own_group = true});
  ASSERT_GT(program, 0);
  ASSERT_EQ(started_tools(2).size(), 2u) << "the tools did not start";
  // The check below can see them: each tool's child, and the tool itself where it runs on. A child
  // may be between its fork and its exec, where the system shows no environment for a moment.
  ASSERT_GE(left_running_once_at_least(2).size(), 2u);
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  const int status = wait_status(program);

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(read_file(err_file()), interruption_line("SIGTERM"));
  EXPECT_EQ(left_running(), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(Modes, InterruptedWrapper,
                         ::testing::Values("hang", "fork-and-exit", "close-and-run"),
                         [](const auto& case_info) {
                           std::string name = case_info.param;
                           std::erase(name, '-');
                           return name;
                         });

// The common `trap 'kill 0' EXIT` of a wrapper reaches its own process group only: the tool ends
// by SIGTERM and its test case fails with its transcript; the program is not interrupted and
// reports both test cases.
TEST_F(Callers, AToolThatEndsItsOwnGroupFailsItsTestCaseAndTheRunGoesOn) {
  const std::string report = run_failing_wrapper("kill-group", "2");
  EXPECT_TRUE(report.contains("test " + std::string(text_test_name) + " ... FAILED\n")) << report;
  EXPECT_TRUE(report.contains("test " + std::string(json_test_name) + " ... FAILED\n")) << report;
  EXPECT_EQ(count_of(report, "--- tool transcript ---\n"), 2u) << report;
  EXPECT_EQ(count_of(report, "no exit code (ended by signal " + std::to_string(SIGTERM) + ")"), 2u)
      << report;
  EXPECT_EQ(count_of(report, "| wrapper kill-group\n"), 2u) << report;
  EXPECT_TRUE(report.contains("\nresult: FAILED | 0 passed, 2 failed, ")) << report;
}

// Under --json and with a JUnit report, an interrupted run's stream ends with an event that names
// the signal and the tests still running, after its last whole line, and the report lists those
// tests as errors that name the signal.
TEST_F(Callers, AnInterruptedRunEndsItsStreamAndItsJunitReport) {
  set_waiting_fake_tool(60000);
  const std::filesystem::path report = dir / "report.xml";
  set_environment("XML_OUTPUT_FILE", path_to_utf8(report));
  const pid_t program = start(review_against_fake_tool(), Caller{.args = {"--json"}});
  set_environment("XML_OUTPUT_FILE", "");
  ASSERT_GT(program, 0);
  ASSERT_EQ(started_tools(2).size(), 2u) << "the tools did not start";
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  const int status = wait_status(program);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;

  const std::string out = read_file(out_file());
  EXPECT_TRUE(out.ends_with("{\"type\":\"run\",\"event\":\"interrupted\",\"signal\":\"SIGTERM\","
                            "\"running\":[\"" + std::string(json_test_name) + "\",\"" +
                            std::string(text_test_name) + "\"]}\n"))
      << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << "started, two tests started, interrupted\n"
                                                         << out;
  const std::string xml = read_file(report);
  EXPECT_TRUE(xml.contains("tests=\"2\" failures=\"0\" errors=\"2\"")) << xml;
  const std::string running =
      "<error message=\"the run stopped while this test was running: interrupted by SIGTERM\"";
  std::size_t errors = 0;
  for (auto at = xml.find(running); at != std::string::npos; at = xml.find(running, at + 1)) ++errors;
  EXPECT_EQ(errors, 2u) << xml;
}

// As process 1 of a container, where the system drops every signal whose action is the default,
// SIGTERM still ends the run the same way; the status is that of a process ended by SIGTERM.
TEST_F(Callers, AsProcessOneSigtermStillEndsTheRun) {
  set_waiting_fake_tool(20000);
  const pid_t program = start(review_against_fake_tool(), Caller{.new_pid_namespace = true});
  if (program < 0) GTEST_SKIP() << "no PID namespace can be made here: " << std::strerror(errno);
  const std::vector<pid_t> tools = started_tools(2);
  ASSERT_EQ(tools.size(), 2u) << "the tools did not start";
  ASSERT_EQ(::kill(program, SIGTERM), 0);
  const int status = wait_status(program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "status " << status;
  EXPECT_EQ(read_file(err_file()), interruption_line("SIGTERM"));
}

// At a terminal the program's tools run in process groups of their own, never the terminal's
// foreground group: a tool that sets the terminal's modes or reads it is stopped by the system for
// it (SIGTTOU, SIGTTIN) and could never go on. It is ended at once, and its test case fails saying
// so; the run ends and leaves nothing running. The end-after limit is only a net far beyond the
// run: were the stop not seen, the run would end there and fail on the message.
struct TerminalUse {
  const char* mode;
  const char* signal;
};

void PrintTo(const TerminalUse& use, std::ostream* out) { *out << use.mode; }

class ToolAtTerminal : public Callers, public ::testing::WithParamInterface<TerminalUse> {};

TEST_P(ToolAtTerminal, IsEndedAndItsTestCaseSaysItNeedsTheTerminal) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0) << std::strerror(errno);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string terminal_path = ::ptsname(terminal);
  set_wrapper_tool(GetParam().mode);
  set_environment("TEST_TIME_LIMITS", "integration=0:0:600000");
  const pid_t program = start(review_against_wrapper_tool(),
                              Caller{.args = {"--end-slow"}, .terminal = terminal_path.c_str()});
  ASSERT_GT(program, 0);
  const int status = wait_status(program);
  ::close(terminal);

  const std::string report = read_file(out_file());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 101) << "status " << status << "\n"
                                                               << report;
  // The signal stops the tool's whole group; whichever of its processes is seen stopped first is
  // named.
  EXPECT_EQ(count_of(report, "the tool was ended: its "), 2u) << report;
  EXPECT_EQ(count_of(report, " was stopped by " + std::string(GetParam().signal) + " for "), 2u)
      << report;
  EXPECT_EQ(count_of(report, "the tool needs a terminal, and the review program gives its tools "
                             "none: keep the tool off the terminal"),
            2u)
      << report;
  EXPECT_EQ(count_of(report, "past the end-after limit"), 0u) << report;
  EXPECT_TRUE(report.contains("\nresult: FAILED | 0 passed, 2 failed, ")) << report;
  EXPECT_EQ(left_running(), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(Uses, ToolAtTerminal,
                         ::testing::Values(TerminalUse{"set-terminal", "SIGTTOU"},
                                           TerminalUse{"read-terminal", "SIGTTIN"}),
                         [](const auto& case_info) {
                           std::string name = case_info.param.mode;
                           std::erase(name, '-');
                           return name;
                         });

// A tool that stops itself (SIGSTOP) may be continued: the run says so once, at once, as it tells
// of a slow test, and waits. Continued, the tool goes on, and its test case ends as its output
// says; its transcript tells of the stop.
TEST_F(Callers, AStoppedToolIsToldOnceAndWaitedForUntilItIsContinued) {
  set_wrapper_tool("stop");
  const pid_t program =
      start(review_against_wrapper_tool(),
            Caller{.args = {"--exact", std::string(text_test_name)}, .own_group = true});
  ASSERT_GT(program, 0);
  const std::vector<pid_t> tools = started_tools(1);
  ASSERT_EQ(tools.size(), 1u) << "the tool did not start";
  const std::string notice = "test " + std::string(text_test_name) +
                             ": its tool's wrapper_tool.sh (process " + std::to_string(tools[0]) +
                             ") is stopped by SIGSTOP; the test waits until it is continued";
  ASSERT_TRUE(output_shows(program, notice)) << read_file(out_file());
  ASSERT_EQ(::kill(tools[0], SIGCONT), 0);
  const int status = wait_status(program);

  const std::string report = read_file(out_file());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 101) << "status " << status << "\n"
                                                               << report;
  EXPECT_EQ(count_of(report, notice), 1u) << report;
  EXPECT_TRUE(report.contains("exit code: 0\nthe tool's wrapper_tool.sh (process " +
                              std::to_string(tools[0]) + ") was stopped by SIGSTOP\n"))
      << report;
  EXPECT_TRUE(report.contains("| wrapper stop\n| continued\n")) << report;
}

// A signal that the tool sends to the program is no interruption: the tool is ended, its test
// case fails naming the signal, and the run goes on to its end. One test at a time, since two
// signals of one kind that come at once are one to the system.
TEST_F(Callers, AToolThatSignalsTheProgramFailsItsTestCaseAndTheRunGoesOn) {
  const std::string report = run_failing_wrapper("signal-program", "1");
  EXPECT_EQ(count_of(report, "the tool sent SIGTERM to the review program (from process "), 4u)
      << "the failure and the transcript of each test case\n"
      << report;
  EXPECT_TRUE(report.contains("\nresult: FAILED | 0 passed, 2 failed, ")) << report;
  EXPECT_EQ(left_running(), std::vector<pid_t>{});
}

// Without /proc nothing tells what runs in a tool's group but whether the group has members at
// all, which an unreaped tool would count among them: the tool is reaped first, so a passing run
// says nothing of leftovers, and what a tool did leave is still ended and told.
TEST_F(Callers, WithoutProcARunFindsWhatAToolLeftAndNothingElse) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the leak checker in the built programs and tools reads /proc";
#endif
  const pid_t passing = start(review_program(), Caller{.args = {"--json"}, .without_proc = true});
  ASSERT_GT(passing, 0);
  const int passing_status = wait_status(passing);
  if (WIFEXITED(passing_status) && WEXITSTATUS(passing_status) == no_mount_namespace) {
    GTEST_SKIP() << "no mount namespace with its own /proc can be made here (needs root)";
  }
  const std::string events = read_file(out_file());
  EXPECT_TRUE(WIFEXITED(passing_status) && WEXITSTATUS(passing_status) == 0)
      << "status " << passing_status << "\n" << events;
  EXPECT_FALSE(events.contains("\"notice")) << events;

  set_wrapper_tool("pass-and-leave");
  set_environment("MG_WRAPPER_TOOL", built_mossgate().native());
  const pid_t leaving =
      start(review_against_wrapper_tool(), Caller{.args = {"--json"}, .without_proc = true});
  ASSERT_GT(leaving, 0);
  const int leaving_status = wait_status(leaving);
  const std::string told = read_file(out_file());
  EXPECT_TRUE(WIFEXITED(leaving_status) && WEXITSTATUS(leaving_status) == 0)
      << "status " << leaving_status << "\n" << told;
  EXPECT_EQ(count_of(told, "\"event\":\"notice\""), 2u) << told;
  // Without /proc a member that has ended but is not yet reaped (by process 1, which an orphan
  // goes to) cannot be told from one that runs, so whether the end had to be forced depends on
  // how soon process 1 reaps; either way the leftover is told, and nothing stays.
  EXPECT_EQ(count_of(told, "\"the tool left processes running; they were ended\"") +
                count_of(told, "\"the tool left processes running; they did not end when asked "
                               "and were killed after the grace\""),
            4u)
      << "each test's notice and its end\n" << told;
  EXPECT_EQ(left_running(), std::vector<pid_t>{});
}

}  // namespace
}  // namespace review::e2e
