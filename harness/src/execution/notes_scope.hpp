// Per-thread collection of failure notes and notices: while a scope lives, the notes that the
// calling thread attaches go into the list it was given; notices go into theirs, and to the
// forward that the scheduler set up for the thread, which tells them at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "execution/result.hpp"

namespace harness::internal {

class NotesScope {
 public:
  NotesScope(std::vector<FailureNote>& notes, std::vector<std::string>& notices);
  NotesScope(const NotesScope&) = delete;
  NotesScope& operator=(const NotesScope&) = delete;
  ~NotesScope();

 private:
  std::vector<FailureNote>* previous_;
  std::vector<std::string>* previous_notices_;
};

// Where the notices of the tests run on the calling thread are told while the scope lives.
using NoticeForward = std::function<void(const std::string&)>;
class NoticeForwardScope {
 public:
  explicit NoticeForwardScope(const NoticeForward& forward);
  NoticeForwardScope(const NoticeForwardScope&) = delete;
  NoticeForwardScope& operator=(const NoticeForwardScope&) = delete;
  ~NoticeForwardScope();

 private:
  const NoticeForward* previous_;
};

}  // namespace harness::internal
