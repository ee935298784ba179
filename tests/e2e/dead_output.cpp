// Running the program with a dead standard output through the tests' launcher: standard input
// from the null device, standard error captured, SIGPIPE at its default in the program, so that
// the test sees what a user's shell would.
#include "dead_output.hpp"

#include "child_process.hpp"
#include "support/text/path_text.hpp"

namespace review::e2e {

namespace {

testkit::Stream stream_for(DeadOutput output) {
  switch (output) {
    case DeadOutput::full_device:
      return testkit::Stream::full_device;
    case DeadOutput::pipe_without_reader:
      return testkit::Stream::pipe_without_reader;
    case DeadOutput::read_only_handle:
      return testkit::Stream::read_only;
  }
  return testkit::Stream::read_only;
}

}  // namespace

std::optional<std::string> unavailable(DeadOutput output) {
  if (output == DeadOutput::full_device && !testkit::full_device_available()) {
    return "Windows has no device that refuses every write for want of space";
  }
  return std::nullopt;
}

std::expected<DeadOutputRun, std::string> run_with_dead_stdout(
    const std::filesystem::path& program, const std::filesystem::path& working_directory,
    DeadOutput output) {
  testkit::ChildRequest request;
  request.program = path_to_utf8(program);
  request.working_directory = working_directory;
  request.stdout_stream = stream_for(output);
  request.default_sigpipe = true;
  const std::expected<testkit::ChildRun, base::Error> run = testkit::run_child(request);
  if (!run) return std::unexpected(run.error().message());
  DeadOutputRun result;
  result.exit_code = run->exit_code;
  result.ended = run->exit_code ? "exit " + std::to_string(*run->exit_code)
                                : "signal " + std::to_string(run->signal);
  result.stderr_bytes = run->err;
  return result;
}

}  // namespace review::e2e
