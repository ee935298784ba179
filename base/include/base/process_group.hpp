// POSIX only: a process group as one thing to signal, to look into and to end. A child that leads
// a group of its own (posix_spawn's POSIX_SPAWN_SETPGROUP) takes everything it starts there along,
// so that one signal reaches all of it. While any process of a group lives, ended-and-unreaped
// ones included, the system gives its number to no other process or group; once the group is
// empty the number is free, so a group is signalled only while it is known to have members.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// One process as the system's process table shows it (Linux: /proc/PID/stat).
struct ProcessFacts {
  pid_t pid = 0;
  std::string name;  // the command name as the system keeps it (Linux: at most 15 bytes)
  char state = '?';  // 'R' running, 'S' sleeping, 'T' stopped, 'Z' ended and not yet reaped, ...
  pid_t group = 0;
  // For a stopped process, the signal that stopped it, where the system tells (0 where not).
  int stop_signal = 0;
};

// Reads one stat line ("PID (NAME) STATE PPID PGRP ..."). The name may itself hold blanks and
// parentheses, ") " too, so the fields after it are counted from the last closing parenthesis.
std::optional<ProcessFacts> parse_stat_line(std::string_view line);

// The processes of `group` that have not ended (those waiting to be reaped left out), from the
// system's process table; nothing where the table cannot be read (no /proc: a chroot, a minimal
// container).
std::optional<std::vector<ProcessFacts>> group_members(pid_t group);

// Whether `group` has any process at all, ended-and-unreaped ones included. Needs no /proc.
bool group_exists(pid_t group) noexcept;

// Whether anything of `group` is still running: a member that has not ended. Without /proc an
// unreaped member counts as running, since it cannot be told apart.
bool group_running(pid_t group);

// Sends `signal` to every process of `group`.
void signal_group(pid_t group, int signal) noexcept;

// Sends `signal` to the group that the caller's child `leader` leads, and to the leader itself
// where it has moved to another group and has not yet ended: until it is reaped its number is its
// own, and once it is, the group's number stays reserved while the group has members.
void signal_led_group(pid_t leader, int signal) noexcept;

// Asks every process of `group` to end (SIGTERM, with SIGCONT so that a stopped one takes it),
// forces what is still running `grace` later (SIGKILL) and waits until nothing runs there, at most
// `limit` after the force: a process stuck in the system may never end. `force_by`, where given,
// brings the force forward to then when it comes before the grace is over.
struct EndedGroup {
  bool forced = false;   // something still ran when the grace was over, and was killed
  bool emptied = false;  // nothing runs there any longer
};
EndedGroup end_gracefully(pid_t group, std::chrono::milliseconds grace,
                          std::chrono::milliseconds limit,
                          std::optional<std::chrono::steady_clock::time_point> force_by = {});

// The signal's name, "SIGTERM"; "signal N" for one without a name.
std::string signal_name(int signal);

// Whether `signal` stops a process (SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU), and whether it is one of
// those that a background process gets for touching its terminal (SIGTTIN, SIGTTOU).
bool is_stop_signal(int signal) noexcept;
bool is_terminal_stop_signal(int signal) noexcept;

}  // namespace base
