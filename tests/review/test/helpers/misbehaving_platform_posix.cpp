// POSIX: SIGKILL, and posix_spawn, whose copy inherits descriptors 0-2 or has the null device
// opened on them.
#include <fcntl.h>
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

bool start_background_copy(const std::string& self, const std::vector<std::string>& arguments,
                           Streams streams) {
  std::vector<std::string> texts{self};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (streams == Streams::null_device) {
    for (const int fd : {0, 1, 2}) {
      ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
  }
  pid_t child = -1;
  const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return failed == 0;
}

}  // namespace review::test
