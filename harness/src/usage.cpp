// The usage text of the harness.
#include "usage.hpp"

#include "settings.hpp"

namespace harness::internal {

std::string usage_text(std::string_view program, unsigned processors) {
  const std::string name = program.empty() ? std::string("PROGRAM") : std::string(program);
  const std::size_t workers = default_worker_count(processors);
  std::string text = "Usage: " + name + " [OPTIONS] [FILTER...]\n";
  text += R"(
Runs the tests built into this program, each on a thread of its own, and
reports each test as it ends. Exit status: 0 when no selected test failed
(also after --list and --help), 101 when a test failed or the run could not
be carried out.

Options:
  FILTER               select the tests whose names contain FILTER
  --exact              match FILTER and --skip texts against whole names
  --skip TEXT          leave out the tests whose names contain TEXT
                       (may be given several times)
  --ignored            run only the tests marked as ignored
  --include-ignored    run the tests marked as ignored with the others
  --list               print the names of the selected tests, run nothing
  --test-threads N     run at most N tests at the same time (N > 0)
  --nocapture          let tests print straight to the console instead of
                       capturing their output
  --show-output        also show the captured output of passed tests
  -q, --quiet          print one character per test instead of a line
  --color WHEN         colour the report: auto (the default: on a terminal,
                       unless NO_COLOR is set), always or never
  -h, --help           print this text and run nothing

  Options that take a value accept it as the next argument or after '='
  (--test-threads=4). Each option may be given once, --skip as often as
  needed. After "--" every argument is a FILTER, even one starting with '-'.

Selection:
  With no FILTER every test is selected; otherwise a test is selected when
  its name contains at least one FILTER, compared byte for byte and
  case-sensitively. Under --exact a FILTER selects only the test whose name
  equals it, and --skip leaves out only the test whose name equals its TEXT.
  Tests marked as ignored are reported as ignored and not run, unless
  --ignored or --include-ignored is given; the two cannot be combined.
  Tests left out by these rules are counted as filtered out. The selected
  tests start in the order in which the program lists them.

Settings (environment):
  TEST_THREADS         the worker count when --test-threads is not given
  TEST_NOCAPTURE       capture is off when set to anything but 0
  NO_COLOR             when set and not empty, --color auto gives no colour

)";
  text +=
      "The default worker count is the number of processors, or 1 when the system\n"
      "reports none; on this machine it is " +
      std::to_string(workers) + ".\n";
  return text;
}

}  // namespace harness::internal
