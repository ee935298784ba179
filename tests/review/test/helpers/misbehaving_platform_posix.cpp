// POSIX: SIGKILL, and posix_spawn with no file actions so the copy inherits descriptors 0-2.
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "helpers/misbehaving_platform.hpp"

extern char** environ;

namespace review::test {

void end_abruptly() {
  ::kill(::getpid(), SIGKILL);
  // SIGKILL cannot be caught; this only satisfies [[noreturn]].
  ::_exit(99);
}

bool start_background_copy(const std::string& self, const std::vector<std::string>& arguments) {
  std::vector<std::string> texts{self};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  return ::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace review::test
